#!/usr/bin/env bash
# Builds the Debian packages from the build folder into a fresh folder and reads them back: the
# game's package holds the game in /usr/games with its data, launcher, metadata, icons and
# manual; the server's holds the server, its verifier and the verifier's content, the unit and
# their manuals, and needs no SDL. lintian must find no error and no warning in either. Prints
# each package's size and dependencies.
#   package_test.sh BUILD_DIR LINTIAN
set -euo pipefail
build=$1 lintian=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/grubtide-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# The packages are made of what the build made. Told the build's Makefile generator, cpack first
# builds its "preinstall" target, which would build the tree anew in the middle of a test run
# (the version header follows the working tree's git state), and programs other tests run would
# be half written; told Ninja, which has no such target, it only installs.
printf 'include("%s/CPackConfig.cmake")\nset(CPACK_CMAKE_GENERATOR Ninja)\n' "$build" \
  > "$tmp/CPackConfig.cmake"
cpack --config "$tmp/CPackConfig.cmake" -G DEB -B "$tmp" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
game=$(ls "$tmp"/grubtide_*.deb 2>/dev/null || true)
server=$(ls "$tmp"/grubtide-server_*.deb 2>/dev/null || true)
[ -n "$game" ] && [ -n "$server" ] ||
  fail "expected grubtide_*.deb and grubtide-server_*.deb, made: $(ls "$tmp")"

holds() {  # holds DEB FILE...: the package has each file
  local deb=$1 f
  shift
  dpkg-deb -c "$deb" | awk '{print $6}' > "$tmp/contents"
  for f in "$@"; do
    grep -qxF ".$f" "$tmp/contents" || fail "$(basename "$deb") lacks $f"
  done
}
holds "$game" /usr/games/grubtide /usr/share/games/grubtide/content/project.json \
  /usr/share/games/grubtide/assets/manifest.json \
  /usr/share/applications/org.grubtide.Grubtide.desktop \
  /usr/share/metainfo/org.grubtide.Grubtide.metainfo.xml \
  /usr/share/icons/hicolor/256x256/apps/grubtide.png /usr/share/man/man6/grubtide.6.gz \
  /usr/share/doc/grubtide/copyright /usr/share/doc/grubtide/changelog.gz
! grep -q '^\./usr/bin/' "$tmp/contents" || fail "the game's package holds programs in /usr/bin"
holds "$server" /usr/bin/grubtide-server /usr/bin/grubtide-verify \
  /usr/share/grubtide-server/content/project.json /usr/share/man/man8/grubtide-server.8.gz \
  /usr/share/man/man1/grubtide-verify.1.gz /usr/lib/systemd/system/grubtide-server.service \
  /etc/logrotate.d/grubtide-server \
  /usr/share/doc/grubtide-server/copyright /usr/share/doc/grubtide-server/changelog.gz
dpkg-deb --fsys-tarfile "$server" | tar -xO ./usr/lib/systemd/system/grubtide-server.service |
  grep -qxF "ExecStart=/usr/bin/grubtide-server" || fail "the unit's ExecStart is not /usr/bin/grubtide-server"

dpkg-deb --ctrl-tarfile "$server" | tar -xO ./conffiles | grep -qxF /etc/logrotate.d/grubtide-server ||
  fail "the logrotate rule is not a conffile"

game_depends=$(dpkg-deb -f "$game" Depends)
for lib in libsdl2-2.0-0 libbox2d2 libcurl4 fonts-dejavu-core; do
  [[ $game_depends == *"$lib"* ]] || fail "the game's Depends lacks $lib: $game_depends"
done
server_depends=$(dpkg-deb -f "$server" Depends)
for lib in libsqlite3-0 libsodium23 libpq5; do
  [[ $server_depends == *"$lib"* ]] || fail "the server's Depends lacks $lib: $server_depends"
done
[[ $server_depends != *sdl* ]] || fail "the server's package needs SDL: $server_depends"

# lintian as a distribution runs it on what it takes in: no error, no warning (information and
# pedantic notes are printed, not held against the packages).
"$lintian" --display-info --pedantic --tag-display-limit 0 "$game" "$server" \
  > "$tmp/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$tmp/lintian.txt" || true
errors=$(grep -c '^E: ' "$tmp/lintian.txt" || true)
warnings=$(grep -c '^W: ' "$tmp/lintian.txt" || true)
echo "lintian: $errors errors, $warnings warnings"
[ "$errors" -eq 0 ] && [ "$warnings" -eq 0 ] || fail "lintian found errors or warnings"

for deb in "$game" "$server"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" \
    Installed-Size) KiB, section $(dpkg-deb -f "$deb" Section); Depends: $(dpkg-deb -f "$deb" Depends)"
done
