#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere (an install finds its
# files relative to its own programs), checks that every installed part is there, and runs the
# installed game headless with the source and build trees hidden, so nothing can come from them.
#   install_test.sh BUILD_DIR SOURCE_DIR BINDIR DATADIR MANDIR UNITDIR
set -euo pipefail
build=$1 src=$2 bindir=$3 datadir=$4 mandir=$5 unitdir=$6
tmp=$(mktemp -d "${TMPDIR:-/tmp}/grubtide-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
mv "$tmp/prefix" "$tmp/moved"
p=$tmp/moved

fail() { echo "install test: $*" >&2; exit 1; }
for f in "$bindir/grubtide" "$bindir/grubtide-server" \
         "$datadir/grubtide/content/project.json" "$datadir/grubtide/assets/manifest.json" \
         "$datadir/applications/org.grubtide.Grubtide.desktop" \
         "$datadir/metainfo/org.grubtide.Grubtide.metainfo.xml" \
         "$mandir/man6/grubtide.6" "$mandir/man8/grubtide-server.8" \
         "$unitdir/grubtide-server.service" "$datadir/doc/grubtide/LICENSE"; do
  [ -f "$p/$f" ] || fail "missing $f"
done
for size in 16 24 32 48 64 128 256 512; do
  f=$datadir/icons/hicolor/${size}x${size}/apps/grubtide.png
  [ -f "$p/$f" ] || fail "missing $f"
done
[ ! -e "$p/$datadir/grubtide/assets/icons" ] || fail "the app icons went into the game's assets"
# Every generated sprite and sound the manifest lists (the icons aside) is installed.
manifest=$p/$datadir/grubtide/assets/manifest.json
listed=$(grep -o '"\(sprites\|sounds\)/[^"]*"' "$manifest" | tr -d '"')
[ -n "$listed" ] || fail "the manifest lists no sprites or sounds"
for f in $listed; do
  [ -f "$p/$datadir/grubtide/assets/$f" ] || fail "missing asset $f"
done
# Every content file of the source tree is installed.
(cd "$src/content" && find scenes templates project.json -type f) | while read -r f; do
  [ -f "$p/$datadir/grubtide/content/$f" ] || fail "missing content $f"
done

# The unit, as systemd reads it, with the installed program in place of the bare name.
if command -v systemd-analyze > /dev/null; then
  sed "s|^ExecStart=grubtide-server|ExecStart=$p/$bindir/grubtide-server|" \
    "$p/$unitdir/grubtide-server.service" > "$tmp/grubtide-server.service"
  # Unknown keys only warn, so any word from it counts as a fault.
  said=$(systemd-analyze verify --man=no "$tmp/grubtide-server.service" 2>&1) ||
    fail "the systemd unit: $said"
  [ -z "$said" ] || fail "the systemd unit: $said"
  echo "systemd unit verified"
else
  echo "systemd unit not verified (no systemd-analyze here)"
fi

"$p/$bindir/grubtide" --version | grep -q '^grubtide ' || fail "grubtide --version"
"$p/$bindir/grubtide-server" --version | grep -q '^grubtide-server ' || fail "server --version"

run=("$p/$bindir/grubtide" --headless --scene TestScene --frames 120 --seed 3
     --dump "$tmp/dump.json" --log "$tmp/log.txt" --pref-dir "$tmp/pref")
# A mount namespace of our own (no privileges needed where user namespaces are allowed) puts
# empty folders over both trees; elsewhere the game still may not read them, since it only
# falls back to them when it runs from the build tree.
if unshare --user --map-root-user --mount true 2>/dev/null; then
  unshare --user --map-root-user --mount bash -c '
    for d in "$1" "$2"; do [ -d "$d" ] && mount -t tmpfs none "$d"; done
    [ ! -e "$1/CMakeLists.txt" ] || exit 3
    shift 2; exec "$@"' hide "$src" "$build" "${run[@]}" || fail "the installed game failed ($?)"
  echo "source and build trees hidden for the run"
else
  "${run[@]}" || fail "the installed game failed"
  echo "source and build trees visible (no user namespaces here); the game only reads them from the build tree"
fi
grep -q '"scene": "TestScene"' "$tmp/dump.json" || fail "the dump is not of TestScene"
grep -q '"frame": 120' "$tmp/dump.json" || fail "the run did not reach frame 120"
! grep -q '^error:' "$tmp/log.txt" || fail "the run logged errors: $(grep '^error:' "$tmp/log.txt")"
echo "installed game ran: $(grep -c . "$tmp/log.txt") log lines"
