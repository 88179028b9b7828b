#!/usr/bin/env python3
"""Assembles the browser build's static site from emscripten's output.

The game's JavaScript, WebAssembly and data files get names with their content's hash in them
(grubtide.0123456789.wasm), so a server may let browsers cache them for good; the page names
them, with their sizes for its progress bar, and is the one file a visit always revalidates.
Every file also gets a gzip twin (name.gz) when that is smaller, which grubtide-server --web
sends to browsers that accept it. Files of earlier builds are removed. The output is the same
bytes for the same input.

  make_site.py --js grubtide.js --wasm grubtide.wasm --data grubtide.data \
               --page engine/web/page/index.html --out build-web/site
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import sys

HASHED = re.compile(r"^grubtide\.[0-9a-f]{10}\.(js|wasm|data)(\.gz)?$")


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for kind in ("js", "wasm", "data"):
        parser.add_argument("--" + kind, required=True)
    parser.add_argument("--page", required=True, help="the page template")
    parser.add_argument("--out", required=True, help="the site folder")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    for name in os.listdir(args.out):
        if HASHED.match(name):
            os.remove(os.path.join(args.out, name))

    files = {}
    sizes = []
    for kind in ("js", "wasm", "data"):
        source = getattr(args, kind)
        with open(source, "rb") as f:
            content = f.read()
        digest = hashlib.sha256(content).hexdigest()[:10]
        name = "grubtide.%s.%s" % (digest, kind)
        target = os.path.join(args.out, name)
        shutil.copyfile(source, target)
        files[kind] = {"name": name, "plain": os.path.basename(source), "size": len(content)}
        sizes.append((name, len(content), write_gzip_twin(target)))

    with open(args.page, encoding="utf-8") as f:
        page = f.read()
    if "@GRUBTIDE_FILES@" not in page:
        sys.exit("make_site.py: %s has no @GRUBTIDE_FILES@ to fill in" % args.page)
    page = page.replace("@GRUBTIDE_FILES@", json.dumps(files, sort_keys=True))
    index = os.path.join(args.out, "index.html")
    with open(index, "w", encoding="utf-8") as f:
        f.write(page)
    sizes.insert(0, ("index.html", len(page.encode("utf-8")), write_gzip_twin(index)))

    width = max(len(name) for name, _, _ in sizes)
    for name, raw, sent in sizes:
        print("  %-*s %10d bytes, %10d gzip" % (width, name, raw, sent))
    print("  %-*s %10d bytes, %10d gzip" % (width, "first visit", sum(s[1] for s in sizes),
                                           sum(s[2] for s in sizes)))


if __name__ == "__main__":
    main()
