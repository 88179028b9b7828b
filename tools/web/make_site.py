#!/usr/bin/env python3
"""Assembles the browser build's static site from emscripten's output and the prepared data.

The game's JavaScript, WebAssembly and data packs get names with their content's hash in them
(grubtide.0123456789.wasm), so a server may let browsers cache them for good; the page names
them, with their sizes for its progress bar, and is, with the service worker, a file a visit
always revalidates. Every file also gets a gzip twin (name.gz) when that is smaller, which
grubtide-server --web sends to browsers that accept it. Files of earlier builds are removed.
The output is the same bytes for the same input.

The data (tools/web/make_data.py's folder) travels in packs of at most MAX_PACK bytes, so a
lost connection costs little: the start packs hold what the first scene needs (the content,
the fonts, the pictures the start scene names and those no scene names); the page
starts the game with them and fetches the other packs while it runs, and the play scenes wait
for those (Engine::SetSceneLoadGate). A pack is a little-endian 32-bit length, that many bytes
of JSON ({"files": [[path, size], ...], "links": [[path, target], ...]}), then the files' bytes
in that order. A picture that make_data.py found to be a copy of another (assets/sprites/
copies.txt) becomes a link beside its original.

Beside them: the web app manifest with the art generator's icons, and the service worker
(engine/web/page/sw.js) with this build's version and its list of files, which keeps the game
for offline visits and moves to a new version as a whole.

  make_site.py --js grubtide.js --wasm grubtide.wasm --data build-web/data \
               --page engine/web/page --icons build/assets/icons/hicolor --out build-web/site
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_data  # noqa: E402  (the same picture squeezing for the icons)

HASHED = re.compile(r"^grubtide\.[0-9a-f]{10}\.(js|wasm|data|pack|png)(\.gz)?$")
MAX_PACK = 900 * 1000
START_SCENE = "content/scenes/MenuScene.json"
ICON_SIZES = (192, 512)
THEME = "#1c1f29"


def write_gzip_twin(path):
    """Writes path.gz when it is smaller than path; returns the size sent to gzip clients."""
    with open(path, "rb") as f:
        raw = f.read()
    packed = gzip.compress(raw, compresslevel=9, mtime=0)
    twin = path + ".gz"
    if len(packed) < len(raw):
        with open(twin, "wb") as f:
            f.write(packed)
        return len(packed)
    if os.path.exists(twin):
        os.remove(twin)
    return len(raw)


def hashed_name(content, kind):
    return "grubtide.%s.%s" % (hashlib.sha256(content).hexdigest()[:10], kind)


def data_files(root):
    """Every file under root as (path from root, bytes), sorted by path."""
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                out.append((os.path.relpath(full, root).replace(os.sep, "/"), f.read()))
    return sorted(out)


def plan_packs(files, copies):
    """Splits the files into start packs and later packs, each at most MAX_PACK bytes."""
    texts = {}
    for path, content in files:
        if path.startswith("content/scenes/") and path.endswith(".json"):
            texts[path] = content.decode("utf-8")
    start_text = texts.get(START_SCENE, "")
    named_elsewhere = "".join(t for p, t in texts.items() if p != START_SCENE)
    named_elsewhere += "".join(c.decode("utf-8") for p, c in files
                               if p.startswith("content/templates/"))

    def stem(path):
        return os.path.splitext(os.path.basename(path))[0]

    def named(text, path):
        names = [stem(path)] + [copy for copy, original in copies if original == stem(path)]
        return any('"%s"' % n in text for n in names)

    start, later = [], []
    for path, content in files:
        media = path.startswith("assets/")
        # Sound waits for the packs that come later: the page plays it once it is there.
        sound = path.startswith(("assets/sounds/", "assets/music/"))
        if not media or (not sound and (named(start_text, path) or
                                        not named(named_elsewhere, path))):
            start.append((path, content))
        else:
            later.append((path, content))

    def split(group):
        packs, current, size = [], [], 0
        for path, content in group:
            if current and size + len(content) > MAX_PACK:
                packs.append(current)
                current, size = [], 0
            current.append((path, content))
            size += len(content)
        if current:
            packs.append(current)
        return packs

    return split(start), split(later)


def pack_bytes(files, copies):
    paths = {path for path, _ in files}
    links = [["assets/sprites/" + copy, original + ".png"] for copy, original in copies
             if "assets/sprites/" + original + ".png" in paths]
    index = json.dumps({"files": [[p, len(c)] for p, c in files], "links": links},
                       sort_keys=True, separators=(",", ":")).encode("utf-8")
    return struct.pack("<I", len(index)) + index + b"".join(c for _, c in files)


def read_copies(data):
    path = os.path.join(data, "assets", "sprites", "copies.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [tuple(line.rstrip("\n").split("\t")[:2]) for line in f if "\t" in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--js", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--data", required=True, help="make_data.py's folder")
    parser.add_argument("--page", required=True, help="the folder with index.html and sw.js")
    parser.add_argument("--icons", required=True, help="the art generator's hicolor folder")
    parser.add_argument("--out", required=True, help="the site folder")
    parser.add_argument("--cache", help="where squeezed pictures are kept (make_data.py's)")
    args = parser.parse_args()
    cache = args.cache if args.cache and make_data.optipng_available() else None
    if cache:
        os.makedirs(cache, exist_ok=True)

    os.makedirs(args.out, exist_ok=True)
    for name in os.listdir(args.out):
        if HASHED.match(name):
            os.remove(os.path.join(args.out, name))

    files = {}
    sizes = []

    def add(content, kind, entry):
        name = hashed_name(content, kind)
        target = os.path.join(args.out, name)
        with open(target, "wb") as f:
            f.write(content)
        sizes.append((name, len(content), write_gzip_twin(target)))
        entry.update({"name": name, "size": len(content)})
        return entry

    for kind in ("js", "wasm"):
        with open(getattr(args, kind), "rb") as f:
            content = f.read()
        files[kind] = add(content, kind, {"plain": os.path.basename(getattr(args, kind))})

    copies = read_copies(args.data)
    everything = [(p, c) for p, c in data_files(args.data) if p != "assets/sprites/copies.txt"]
    start, later = plan_packs(everything, copies)
    files["packs"] = [add(pack_bytes(p, copies), "pack", {"start": True}) for p in start]
    files["packs"] += [add(pack_bytes(p, copies), "pack", {"start": False}) for p in later]

    icons = []
    for size in ICON_SIZES:
        source = os.path.join(args.icons, "%dx%d" % (size, size), "apps", "grubtide.png")
        if not os.path.exists(source):
            sys.exit("make_site.py: the art generator drew no %d px icon (%s)" % (size, source))
        squeezed = os.path.join(args.out, "icon.tmp")
        make_data.recompress(source, squeezed, cache)
        with open(squeezed, "rb") as f:
            entry = add(f.read(), "png", {})
        os.remove(squeezed)
        icons.append({"src": entry["name"], "sizes": "%dx%d" % (size, size), "type": "image/png",
                      "purpose": "any"})
    files["icon"] = icons[0]["src"]

    manifest = {
        "name": "Grubtide",
        "short_name": "Grubtide",
        "description": "Drop foods, merge them, keep the pile in the box.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME,
        "background_color": THEME,
        "icons": icons,
    }
    manifest_text = json.dumps(manifest, indent=2, sort_keys=True) + "\n"
    manifest_path = os.path.join(args.out, "manifest.webmanifest")
    with open(manifest_path, "w", encoding="utf-8") as f:
        f.write(manifest_text)
    sizes.append(("manifest.webmanifest", len(manifest_text), write_gzip_twin(manifest_path)))

    with open(os.path.join(args.page, "index.html"), encoding="utf-8") as f:
        page = f.read()
    if "@GRUBTIDE_FILES@" not in page:
        sys.exit("make_site.py: %s has no @GRUBTIDE_FILES@ to fill in" % args.page)
    # The version is what the page and everything it loads are made of.
    cached = sorted([e["name"] for e in (files["js"], files["wasm"])] +
                    [p["name"] for p in files["packs"]] + [i["src"] for i in icons])
    version = hashlib.sha256((page + json.dumps(files, sort_keys=True) + manifest_text)
                             .encode("utf-8")).hexdigest()[:10]
    files["version"] = version
    page = page.replace("@GRUBTIDE_FILES@", json.dumps(files, sort_keys=True))
    index = os.path.join(args.out, "index.html")
    with open(index, "w", encoding="utf-8") as f:
        f.write(page)
    sizes.insert(0, ("index.html", len(page.encode("utf-8")), write_gzip_twin(index)))

    with open(os.path.join(args.page, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    for key, value in (("@GRUBTIDE_VERSION@", json.dumps(version)),
                       ("@GRUBTIDE_CACHED@", json.dumps(["./", "manifest.webmanifest"] + cached))):
        if key not in worker:
            sys.exit("make_site.py: sw.js has no %s to fill in" % key)
        worker = worker.replace(key, value)
    worker_path = os.path.join(args.out, "sw.js")
    with open(worker_path, "w", encoding="utf-8") as f:
        f.write(worker)
    sizes.append(("sw.js", len(worker.encode("utf-8")), write_gzip_twin(worker_path)))

    width = max(len(name) for name, _, _ in sizes)
    for name, raw, sent in sizes:
        print("  %-*s %10d bytes, %10d gzip" % (width, name, raw, sent))
    print("  %-*s %10d bytes, %10d gzip" % (width, "all", sum(s[1] for s in sizes),
                                           sum(s[2] for s in sizes)))


if __name__ == "__main__":
    main()
