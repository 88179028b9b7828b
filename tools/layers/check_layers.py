#!/usr/bin/env python3
"""The layers check: every include line and every target's links against the arrows.

    app -> game -> engine -> base;  game -> services -> base;
    services -> server only through grubtide_services_inprocess;  server -> base;
    base/cli (the programs' command line) under every program and no library.
    The transports (grubtide_services_http, grubtide_services_inprocess) are the program's
    choice: the game includes and links neither.

Every C and C++ file of the tree belongs to a unit by its folder (UNITS), tests, tools, samples
and benchmarks included; a file in no unit's folder is a fault of its own. Includes are rooted
at a layer ("engine/core/Engine.h") and named by a literal: each file may include only what its
unit may use, and an include through a macro is refused, since the check cannot see what it
names. Links come from the build's link graph (cmake/Layers.cmake writes it). Every library and
program belongs to the unit its sources are in; what it links, privately too, and what its links
pass on publicly must stay inside its unit's arrows, and so must the source folders on its
include path (a flat include of another layer's folder). No target puts the repository root on an
include path.

Prints one line per fault and exits 1 when there is any; with --expect, exits 0 only when the
faults are exactly the expected ones (one per --expect text), so the check's own tests can show
it catches each kind of fault (tests/layers/).
"""
import argparse
import json
import os
import re
import sys

# Where a file, a target's sources or an include folder belongs: the first matching prefix wins.
UNITS = [
    ("engine/sdl/", "engine-sdl"),
    ("engine/web/", "engine-web"),
    ("engine/", "engine"),
    ("services/inprocess/", "services-inprocess"),
    ("services/HttpTransport", "services-transport"),
    ("services/BrowserTransport", "services-transport"),
    ("services/", "services"),
    ("server/", "server"),
    ("base/cli/", "cli"),
    ("base/", "base"),
    ("game/", "game"),
    ("app/grubtide-server/", "server-app"),
    ("app/", "app"),
    ("tools/", "tools"),
    ("samples/", "samples"),
    ("bench/", "bench"),
    ("tests/support/", "test-support"),
    ("tests/base/", "base-tests"),
    ("tests/engine/", "engine-tests"),
    ("tests/server/", "server-tests"),
    ("tests/services/", "services-tests"),
    ("tests/tools/", "tools-tests"),
    # The whole game's tests: a run of the program, its screens, the fuzz targets.
    ("tests/game/", "game-tests"),
    ("tests/app/", "game-tests"),
    ("tests/screens/", "game-tests"),
    ("tests/fuzz/", "game-tests"),
]
# Not part of the tree's code: build trees, the check's own fixtures (each a tree of its own,
# against the arrows on purpose), the browser build's copies of Debian's sources, npm packages.
SKIPPED = ("tests/layers/",)
SKIPPED_NAMES = ("node_modules", ".git")
SOURCES = (".h", ".hpp", ".c", ".cpp", ".cc", ".inl")

# Rooted includes ("<prefix>...") each unit may use.
_GAME_AND_BELOW = ["game/", "engine/", "services/", "base/"]
ALLOWED_INCLUDES = {
    "base": ["base/"],
    "cli": ["base/"],
    "engine": ["engine/", "base/"],
    "engine-sdl": ["engine/", "base/"],
    # The browser front end is the SDL front end in a page.
    "engine-web": ["engine/", "base/"],
    "services": ["services/", "base/"],
    "services-transport": ["services/", "base/"],
    "services-inprocess": ["services/", "server/", "base/"],
    "server": ["server/", "base/"],
    "game": _GAME_AND_BELOW,
    "app": _GAME_AND_BELOW,
    "server-app": ["server/", "base/"],
    "tools": _GAME_AND_BELOW,
    "samples": ["engine/", "base/"],
    "bench": _GAME_AND_BELOW + ["server/"],
    "test-support": ["engine/", "base/"],
    "base-tests": ["base/"],
    "engine-tests": ["engine/", "base/"],
    "server-tests": ["server/", "base/"],
    "services-tests": ["services/", "server/", "base/"],
    "tools-tests": _GAME_AND_BELOW,
    "game-tests": _GAME_AND_BELOW + ["server/"],
}
# Inside an allowed layer, folders that are still out of reach.
_LIBRARY_REFUSALS = ["base/cli/"]
REFUSED_INCLUDES = {
    "base": ["base/cli/"],
    "engine": ["engine/sdl/", "engine/web/"] + _LIBRARY_REFUSALS,
    "engine-sdl": ["engine/web/"] + _LIBRARY_REFUSALS,
    "engine-web": _LIBRARY_REFUSALS,
    "services": ["services/inprocess/", "services/HttpTransport.h",
                 "services/BrowserTransport.h"] + _LIBRARY_REFUSALS,
    "services-transport": _LIBRARY_REFUSALS,
    "services-inprocess": _LIBRARY_REFUSALS,
    "server": _LIBRARY_REFUSALS,
    "game": ["engine/sdl/", "engine/web/", "services/inprocess/", "services/HttpTransport.h",
             "services/BrowserTransport.h"] + _LIBRARY_REFUSALS,
    "test-support": _LIBRARY_REFUSALS,
}
# Rooted includes of these folders are checked; anything else ("CommandLine.h", <vector>) is a
# file of the unit's own folders or of a library outside the tree.
LAYER_ROOTS = ("base/", "engine/", "services/", "server/", "game/", "app/", "tools/", "samples/",
               "bench/", "tests/")

# Why an include is refused: the first (units, prefix) entry that matches.
WHY = [
    (("engine", "engine-sdl", "engine-web", "engine-tests", "test-support"), "game/",
     "the engine knows no game"),
    (("engine", "engine-sdl", "engine-web", "engine-tests", "test-support"), "services/",
     "the engine knows no services"),
    (("engine", "engine-sdl", "engine-web", "engine-tests", "test-support"), "server/",
     "the engine knows no server"),
    (("engine",), "engine/sdl/", "the engine's core does not know its SDL front end"),
    (("engine", "engine-sdl"), "engine/web/",
     "the engine's core does not know its browser front end"),
    (("game",), "engine/sdl/", "the game does not choose its platform: the program hands it in"),
    (("game",), "engine/web/", "the game does not choose its platform: the program hands it in"),
    (("base",), "base/cli/", "base's helpers depend on nothing, not even the command line"),
    (("engine", "engine-sdl", "engine-web", "services", "services-transport",
      "services-inprocess", "server", "game", "test-support"), "base/cli/",
     "a library reads no command line: the program parses it and hands the settings in"),
    (("services", "services-tests"), "game/", "services know no game"),
    (("services", "services-tests"), "engine/", "services know no engine"),
    (("services",), "server/", "services reach the server only through services/inprocess/"),
    (("services",), "services/inprocess/",
     "services reach the server only through services/inprocess/"),
    (("server", "server-app", "server-tests"), "engine/", "the server knows no engine"),
    (("server", "server-app", "server-tests"), "game/", "the server knows no game"),
    (("server", "server-app", "server-tests"), "services/", "the server knows no services"),
    (("game",), "server/", "the game knows no server"),
    (("game",), "services/inprocess/", "the program picks the transport; the game takes it"),
    (("game",), "services/HttpTransport.h", "the program picks the transport; the game takes it"),
    (("game",), "services/BrowserTransport.h",
     "the program picks the transport; the game takes it"),
    (("services",), "services/HttpTransport.h", "a transport is the program's choice"),
    (("services",), "services/BrowserTransport.h", "a transport is the program's choice"),
    (("app", "tools", "tools-tests"), "server/",
     "only services/inprocess/ reaches the server, and only for the offline default"),
    (("samples",), "", "the samples use the engine alone"),
    (("cli",), "", "the command line sits at the bottom: it knows base alone"),
    (("base", "base-tests"), "", "base depends on nothing"),
    (("tools", "tools-tests", "bench", "game-tests"), "app/",
     "a program's own folder is its own: what others need of it belongs in a library"),
    (("tools", "tools-tests", "bench", "game-tests"), "tools/",
     "a tool's code is its own: what others need of it belongs in a library"),
    (("tools", "tools-tests", "bench", "game-tests"), "samples/",
     "a sample's code is its own: what others need of it belongs in a library"),
]

# Units of the targets each unit may compile against (link, or see through a public link).
_PROGRAM = {"game", "engine", "engine-sdl", "engine-web", "services", "services-transport",
            "services-inprocess", "base", "cli"}
ALLOWED_LINKS = {
    "base": {"base"},
    "cli": {"cli", "base"},
    "engine": {"engine", "base"},
    "engine-sdl": {"engine-sdl", "engine", "base"},
    "engine-web": {"engine-web", "engine-sdl", "engine", "base"},
    "services": {"services", "base"},
    "services-transport": {"services-transport", "services", "base"},
    "services-inprocess": {"services-inprocess", "services", "server", "base"},
    "server": {"server", "base"},
    "game": {"game", "engine", "services", "base"},
    "app": _PROGRAM | {"app"},
    "server-app": {"server-app", "server", "base", "cli"},
    "tools": _PROGRAM | {"tools"},
    "samples": {"samples", "engine", "engine-sdl", "engine-web", "base", "cli"},
    "bench": _PROGRAM | {"bench", "server", "test-support", "server-tests"},
    "test-support": {"test-support", "engine", "base"},
    "base-tests": {"base-tests", "base"},
    "engine-tests": {"engine-tests", "engine", "engine-sdl", "base", "samples", "test-support"},
    "server-tests": {"server-tests", "server", "base"},
    "services-tests": {"services-tests", "services", "services-transport", "services-inprocess",
                       "server", "server-tests", "base"},
    "tools-tests": _PROGRAM | {"tools-tests", "tools"},
    "game-tests": _PROGRAM | {"game-tests", "app", "server", "server-tests", "test-support"},
}
# Source folders a unit may hold on its include path besides those of what it links:
# tests/support's header-only helpers (a killed writer, the sanitizer switches) serve every test.
EXTRA_INCLUDE_FOLDERS = {
    "server-tests": {"test-support"},
    "services-tests": {"test-support"},
    "bench": {"engine-tests"},  # the engine tests' fixtures feed its benchmarks
}

INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\b\s*(.*)$')
LITERAL = re.compile(r'^[<"]([^>"]+)[>"]')
GENEX_FILE = re.compile(r'[\w./+-]+\.(?:c|cc|cpp|cxx|h|hpp)\b')


def unit_of(path):
    for prefix, unit in UNITS:
        if path.startswith(prefix):
            return unit
    return None


def why(unit, included):
    for units, prefix, text in WHY:
        if unit in units and included.startswith(prefix):
            return text
    return f"against the arrows ({unit} includes {', '.join(ALLOWED_INCLUDES[unit])})"


def tree_files(root):
    """The tree's C and C++ files, as paths relative to `root`, in a fixed order."""
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        rel = "" if rel == "." else rel + "/"
        # Build trees (build/, build-asan/, ...) hold generated and downloaded code.
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_NAMES
                         and not (rel == "" and d.startswith("build"))
                         and not (rel + d + "/").startswith(SKIPPED)
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield rel + name


def check_includes(root):
    faults = []
    for path in tree_files(root):
        unit = unit_of(path)
        if unit is None:
            faults.append(f"{path}: is in no layer's folder: put it in one, or give its folder "
                          "a unit in tools/layers/check_layers.py")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                literal = LITERAL.match(m.group(1))
                if not literal:
                    faults.append(f"{path}:{number}: includes {m.group(1).strip()}: an include "
                                  "through a macro hides what it includes; name the header")
                    continue
                included = literal.group(1)
                if included.startswith("../") or "/../" in included:
                    faults.append(f"{path}:{number}: includes \"{included}\": an include "
                                  "climbs out of its folder; name it from its layer")
                    continue
                if not included.startswith(LAYER_ROOTS):
                    continue
                allowed = any(included.startswith(p) for p in ALLOWED_INCLUDES[unit])
                refused = any(included.startswith(p) for p in REFUSED_INCLUDES.get(unit, []))
                if not allowed or refused:
                    faults.append(f"{path}:{number}: includes \"{included}\": "
                                  f"{why(unit, included)}")
    return faults


def unwrap_link_only(entry):
    """A private link of a static library shows in its interface as $<LINK_ONLY:name>."""
    m = re.fullmatch(r"\$<LINK_ONLY:(.+)>", entry)
    return m.group(1) if m else entry


def public_links(target):
    """Usage requirements a target passes on: its public links, not $<LINK_ONLY:...> ones."""
    return [e for e in target.get("INTERFACE_LINK_LIBRARIES", []) if not e.startswith("$<LINK_ONLY:")]


def tree_path(folder, root, binary_roots):
    """`folder` relative to the source tree ("engine/core/"), or None when it lies outside it.
    An include root of the build tree (include-roots/<folder>) stands for <folder>."""
    folder = os.path.normpath(folder)
    for binary in binary_roots:
        roots = os.path.join(binary, "include-roots") + os.sep
        if folder.startswith(roots):
            return folder[len(roots):] + "/"
        if folder == binary or folder.startswith(binary + os.sep):
            return None
    if folder.startswith(root + os.sep):
        return folder[len(root) + 1:] + "/"
    return None


def target_units(graph, root):
    """Each target's unit, from the folders its sources are in (else the folder it is defined
    in), and the faults of targets whose sources lie in no unit or in several. A target whose
    sources span units belongs to its own folder's unit when that unit may use all the others
    (a test that compiles a variant of the code it tests)."""
    units, faults = {}, []
    for target in graph["targets"]:
        name = target["name"]
        found = set()
        for entry in target.get("SOURCES", []):
            # A generator expression ($<IF:...,A.cpp,B.cpp>) picks among the files it names.
            sources = GENEX_FILE.findall(entry) if entry.startswith("$<") else [entry]
            for source in sources:
                path = source if os.path.isabs(source) else os.path.join(
                    root, target["SOURCE_DIR"], source)
                rel = os.path.relpath(os.path.normpath(path), root)
                if rel.startswith(".."):
                    continue  # generated into the build tree
                found.add(unit_of(rel))
        home = unit_of(target["SOURCE_DIR"].rstrip("/") + "/")
        if not found:
            found.add(home)
        if len(found) > 1 and home in found and None not in found and \
                found <= ALLOWED_LINKS[home]:
            found = {home}
        if None in found:
            faults.append(f"{name} is built from sources in no layer's folder: give its folder a "
                          "unit in tools/layers/check_layers.py")
        elif len(found) > 1:
            faults.append(f"{name} is built from sources of several layers "
                          f"({', '.join(sorted(found))}): one library per layer")
        else:
            units[name] = found.pop()
    return units, faults


def check_links(graph):
    targets = {t["name"]: t for t in graph["targets"]}
    root = os.path.normpath(graph["sourceRoot"])
    binary_roots = [os.path.normpath(b) for b in graph.get("binaryRoots", [])]
    units, faults = target_units(graph, root)

    def usage_closure(name):
        """Targets whose headers `name` sees: all of its own links, private ones too (a private
        link of a static library still ends up in every program that links it), then what each
        passes on publicly."""
        reached, seen = [], {name}
        stack = [(unwrap_link_only(dep), [name]) for dep in reversed(targets[name].get("LINK_LIBRARIES", []))]
        while stack:
            dep, path = stack.pop()
            if dep in seen or dep not in targets:
                continue
            seen.add(dep)
            reached.append((dep, path + [dep]))
            stack.extend((d, path + [dep]) for d in reversed(public_links(targets[dep])))
        return reached

    for name in sorted(targets):
        unit = units.get(name)
        if unit is None:
            continue
        target = targets[name]
        allowed = ALLOWED_LINKS[unit]
        for folder in target.get("INCLUDE_DIRECTORIES", []) + target.get("INTERFACE_INCLUDE_DIRECTORIES", []):
            if folder.startswith("$<"):
                continue
            if os.path.normpath(folder) == root:
                faults.append(f"{name} has the repository root on its include path: every "
                              "layer includes through its own root (grubtide_include_root)")
                continue
            rel = tree_path(folder, root, binary_roots)
            if rel is None:
                continue
            folder_unit = unit_of(rel)
            if folder_unit is None or not (folder_unit in allowed or
                                           folder_unit in EXTRA_INCLUDE_FOLDERS.get(unit, ())):
                faults.append(f"{name} has {rel} on its include path: a folder of "
                              f"{folder_unit or 'no layer'}, which {unit} may not use")
        for dep, path in usage_closure(name):
            dep_unit = units.get(dep)
            if dep_unit is not None and dep_unit not in allowed:
                route = " -> ".join(path)
                note = (" (link it PRIVATE: what a library links publicly reaches everyone who "
                        "links the library)" if len(path) > 2 else "")
                hint = (", but the game links no transport and no server: the program "
                        "hands it a transport" if unit == "game" and dep in
                        ("grubtide_server", "grubtide_services_inprocess",
                         "grubtide_services_http") else "")
                faults.append(f"{name} reaches {dep} ({route}): {unit} may not use "
                              f"{dep_unit}{hint}{note}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--targets", required=True, help="the link graph (targets.json)")
    parser.add_argument("--expect", action="append", default=[],
                        help="a fault the tree must show (text it contains); repeatable")
    parser.add_argument("--expect-file",
                        help="a file of expected faults, one a line (as --expect)")
    args = parser.parse_args()
    if args.expect_file:
        with open(args.expect_file, encoding="utf-8") as f:
            args.expect += [line.rstrip("\n") for line in f if line.strip()]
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
