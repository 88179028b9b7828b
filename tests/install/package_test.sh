#!/usr/bin/env bash
# Builds the Debian package from the build folder into a fresh folder and reads it back: the
# programs, data, launcher, metadata, icons, man pages, unit and license under /usr, and the
# library dependencies dpkg-shlibdeps found.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/grubtide-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' > "$tmp/contents"
for f in ./usr/bin/grubtide ./usr/bin/grubtide-server ./usr/share/grubtide/content/project.json \
         ./usr/share/grubtide/assets/manifest.json \
         ./usr/share/applications/org.grubtide.Grubtide.desktop \
         ./usr/share/metainfo/org.grubtide.Grubtide.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/grubtide.png \
         ./usr/share/man/man6/grubtide.6 ./usr/share/man/man8/grubtide-server.8 \
         ./usr/lib/systemd/system/grubtide-server.service ./usr/share/doc/grubtide/copyright; do
  grep -qxF "$f" "$tmp/contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libbox2d2 libsqlite3-0 libsodium23 libcurl4 \
           fonts-dejavu-core; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
echo "$(basename "$deb"): $(wc -l < "$tmp/contents") entries; Depends: $depends"
