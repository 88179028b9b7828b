#!/usr/bin/env python3
"""The layers check: every include line and every library's links against the arrows.

    app -> game -> engine -> base;  game -> services -> base;
    services -> server only through grubtide_services_inprocess;  server -> base.
    The transports (grubtide_services_http, grubtide_services_inprocess) are the program's
    choice: the game includes and links neither.

Includes are rooted at a layer ("engine/core/Engine.h"); each file may include only the layers
its own may use. Links come from the build's link graph (cmake/Layers.cmake writes it): what a
target compiles against, its links and their public links, must stay inside its layer's
arrows, and no library puts the repository root on an include path. Prints one line per fault
and exits 1 when there is any; with --expect, exits 0 only when the faults are exactly the
expected ones (one per --expect text), so the check's own test can show it catches them.
"""
import argparse
import json
import os
import re
import sys

# Where a file or target belongs: the first matching folder prefix wins.
UNITS = [
    ("engine/sdl/", "engine-sdl"),
    ("engine/web/", "engine-web"),
    ("engine/", "engine"),
    ("services/inprocess/", "services-inprocess"),
    ("services/", "services"),
    ("server/", "server"),
    ("base/", "base"),
    ("game/", "game"),
    ("app/grubtide-server/", "server-app"),
    ("app/", "app"),
    ("tests/engine/", "engine-tests"),
    ("tests/server/", "server"),
    ("tests/base/", "base"),
]

# Which rooted includes ("<prefix>...") each unit may use, and why the others are refused.
ALLOWED_INCLUDES = {
    "base": ["base/"],
    "engine": ["engine/", "base/"],
    "engine-sdl": ["engine/", "base/"],
    # The browser front end is the SDL front end in a page.
    "engine-web": ["engine/", "base/"],
    "engine-tests": ["engine/", "base/"],
    "services": ["services/", "base/"],
    "services-inprocess": ["services/", "server/", "base/"],
    "server": ["server/", "base/"],
    "server-app": ["server/", "base/"],
    "game": ["game/", "engine/", "services/", "base/"],
    "app": ["game/", "engine/", "services/", "base/"],
}
# Inside an allowed layer, folders that are still out of reach.
REFUSED_INCLUDES = {
    "engine": ["engine/sdl/", "engine/web/"],
    "engine-sdl": ["engine/web/"],
    "services": ["services/inprocess/"],
    "game": ["engine/sdl/", "engine/web/", "services/inprocess/", "services/HttpTransport.h",
             "services/BrowserTransport.h"],
}
LAYER_ROOTS = ("base/", "engine/", "services/", "server/", "game/", "app/", "tests/")

WHY = {
    ("engine", "game/"): "the engine knows no game",
    ("engine", "services/"): "the engine knows no services",
    ("engine", "server/"): "the engine knows no server",
    ("engine", "engine/sdl/"): "the engine's core does not know its SDL front end",
    ("engine", "engine/web/"): "the engine's core does not know its browser front end",
    ("services", "game/"): "services know no game",
    ("services", "engine/"): "services know no engine",
    ("services", "server/"): "services reach the server only through services/inprocess/",
    ("services", "services/inprocess/"): "services reach the server only through services/inprocess/",
    ("server", "engine/"): "the server knows no engine",
    ("server", "game/"): "the server knows no game",
    ("server", "services/"): "the server knows no services",
    ("game", "server/"): "the game knows no server",
    ("game", "services/inprocess/"): "the program picks the transport; the game takes it",
    ("game", "services/HttpTransport.h"): "the program picks the transport; the game takes it",
    ("game", "services/BrowserTransport.h"): "the program picks the transport; the game takes it",
    ("base", ""): "base depends on nothing",
}

# Targets of each unit; targets not listed (tests, tools, benchmarks) are not held.
TARGETS = {
    "grubtide_base": "base",
    "grubtide_engine": "engine",
    "grubtide_engine_sdl": "engine-sdl",
    "grubtide_engine_web": "engine-web",
    "grubtide_services": "services",
    "grubtide_ads": "services",
    "grubtide_services_http": "services-transport",
    "grubtide_services_inprocess": "services-inprocess",
    "grubtide_server": "server",
    "grubtide_game": "game",
    "grubtide_app": "app",
    "grubtide": "app",
    "grubtide-server": "server-app",
}
# Which units' targets each unit may compile against.
ALLOWED_LINKS = {
    "base": {"base"},
    "engine": {"engine", "base"},
    "engine-sdl": {"engine", "base"},
    "engine-web": {"engine-sdl", "engine", "base"},
    "services": {"services", "base"},
    "services-transport": {"services", "base"},
    "services-inprocess": {"services", "server", "base"},
    "server": {"server", "base"},
    "server-app": {"server", "base"},
    "game": {"game", "engine", "services", "base"},
    "app": {"app", "game", "engine", "engine-sdl", "engine-web", "services", "services-transport",
            "services-inprocess", "base"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def unit_of(path):
    for prefix, unit in UNITS:
        if path.startswith(prefix):
            return unit
    return None


def why(unit, included):
    base_unit = unit.replace("-tests", "").replace("-sdl", "").replace("-web", "")
    base_unit = base_unit.replace("-app", "")
    base_unit = "services" if base_unit.startswith("services") else base_unit
    for (u, prefix), text in WHY.items():
        if u == base_unit and included.startswith(prefix):
            return text
    return "against the arrows"


def check_includes(root):
    faults = []
    for top in ("base", "engine", "services", "server", "game", "app", "tests"):
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                unit = unit_of(path)
                if unit is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        included = m.group(1)
                        if included.startswith("../") or "/../" in included:
                            faults.append(f"{path}:{number}: includes \"{included}\": an include "
                                          "climbs out of its folder; name it from its layer")
                            continue
                        if not included.startswith(LAYER_ROOTS):
                            continue
                        allowed = any(included.startswith(p) for p in ALLOWED_INCLUDES[unit])
                        refused = any(included.startswith(p)
                                      for p in REFUSED_INCLUDES.get(unit, []))
                        if not allowed or refused:
                            faults.append(f"{path}:{number}: includes \"{included}\": "
                                          f"{why(unit, included)}")
    return faults


def strip_link_only(entries):
    """Usage requirements a target passes on: its public links, not $<LINK_ONLY:...> ones."""
    return [e for e in entries if not e.startswith("$<LINK_ONLY:")]


def check_links(graph):
    faults = []
    targets = {t["name"]: t for t in graph["targets"]}
    root = graph["sourceRoot"].rstrip("/")

    def usage_closure(name, seen):
        """Targets whose headers `name` sees: its own links, then their public links."""
        reached = []
        stack = [(dep, [name]) for dep in targets[name]["LINK_LIBRARIES"] if dep in targets]
        while stack:
            dep, path = stack.pop()
            if dep in seen:
                continue
            seen.add(dep)
            reached.append((dep, path + [dep]))
            stack.extend((d, path + [dep]) for d in
                         strip_link_only(targets[dep]["INTERFACE_LINK_LIBRARIES"])
                         if d in targets)
        return reached

    for name in sorted(targets):
        unit = TARGETS.get(name)
        if unit is None:
            continue
        target = targets[name]
        for folder in target["INCLUDE_DIRECTORIES"] + target["INTERFACE_INCLUDE_DIRECTORIES"]:
            if folder.rstrip("/") == root:
                faults.append(f"{name} has the repository root on its include path: every "
                              "layer includes through its own root (grubtide_include_root)")
        for dep, path in usage_closure(name, {name}):
            dep_unit = TARGETS.get(dep)
            if dep_unit is not None and dep_unit not in ALLOWED_LINKS[unit]:
                route = " -> ".join(path)
                note = (" (link it PRIVATE: what a library links publicly reaches everyone who "
                        "links the library)" if len(path) > 2 else "")
                hint = (", but the game links no transport and no server: the program "
                        "hands it a transport" if unit == "game" and dep in
                        ("grubtide_server", "grubtide_services_inprocess",
                         "grubtide_services_http") else "")
                faults.append(f"{name} reaches {dep} ({route}){hint}{note}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--targets", required=True, help="the link graph (targets.json)")
    parser.add_argument("--expect", action="append", default=[],
                        help="a fault the tree must show (text it contains); repeatable")
    args = parser.parse_args()
    with open(args.targets, encoding="utf-8") as f:
        graph = json.load(f)
    faults = check_includes(args.source) + check_links(graph)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} against the arrows")
    if args.expect:
        unmatched = [e for e in args.expect if not any(e in fault for fault in faults)]
        extra = [f for f in faults if not any(e in f for e in args.expect)]
        for e in unmatched:
            print(f"expected and not found: {e}")
        for f in extra:
            print(f"found and not expected: {f}")
        return 0 if not unmatched and not extra else 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
