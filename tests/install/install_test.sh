#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the prefix elsewhere (an install finds its
# files relative to its own programs), checks that every installed part is there, and runs the
# installed game headless and a run record through the installed verifier with the source and
# build trees hidden, so nothing can come from them.
#   install_test.sh BUILD_DIR SOURCE_DIR BINDIR GAME_BINDIR GAME_DATADIR SERVER_DATADIR DATADIR
#                   MANDIR UNITDIR
set -euo pipefail
build=$1 src=$2 bindir=$3 gamebindir=$4 gamedata=$5 serverdata=$6 datadir=$7 mandir=$8 unitdir=$9
tmp=$(mktemp -d "${TMPDIR:-/tmp}/grubtide-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
mv "$tmp/prefix" "$tmp/moved"
p=$tmp/moved

fail() { echo "install test: $*" >&2; exit 1; }
for f in "$gamebindir/grubtide" "$bindir/grubtide-server" "$bindir/grubtide-verify" \
         "$gamedata/content/project.json" "$gamedata/assets/manifest.json" \
         "$serverdata/content/project.json" \
         "$datadir/applications/org.grubtide.Grubtide.desktop" \
         "$datadir/metainfo/org.grubtide.Grubtide.metainfo.xml" \
         "$mandir/man6/grubtide.6.gz" "$mandir/man8/grubtide-server.8.gz" \
         "$mandir/man1/grubtide-verify.1.gz" "$unitdir/grubtide-server.service" \
         "$datadir/doc/grubtide/copyright" "$datadir/doc/grubtide-server/copyright" \
         etc/logrotate.d/grubtide-server; do
  [ -f "$p/$f" ] || fail "missing $f"
done
for size in 16 24 32 48 64 128 192 256 512; do
  f=$datadir/icons/hicolor/${size}x${size}/apps/grubtide.png
  [ -f "$p/$f" ] || fail "missing $f"
done
[ ! -e "$p/$gamedata/assets/icons" ] || fail "the app icons went into the game's assets"
# Every generated sprite and sound the manifest lists (the icons aside) is installed.
manifest=$p/$gamedata/assets/manifest.json
listed=$(grep -o '"\(sprites\|sounds\)/[^"]*"' "$manifest" | tr -d '"')
[ -n "$listed" ] || fail "the manifest lists no sprites or sounds"
for f in $listed; do
  [ -f "$p/$gamedata/assets/$f" ] || fail "missing asset $f"
done
# Every content file of the source tree is installed, for the game and for the verifier.
(cd "$src/content" && find scenes templates project.json -type f) | while read -r f; do
  [ -f "$p/$gamedata/content/$f" ] || fail "missing content $f"
  [ -f "$p/$serverdata/content/$f" ] || fail "missing the verifier's content $f"
done

# The unit names the program it was installed with, by its absolute path; as systemd reads it,
# with the moved prefix in place of the first.
unit=$p/$unitdir/grubtide-server.service
grep -qxF "ExecStart=$tmp/prefix/$bindir/grubtide-server" "$unit" ||
  fail "the unit's ExecStart is not the installed program: $(grep ExecStart "$unit")"
if command -v systemd-analyze > /dev/null; then
  sed "s|$tmp/prefix/|$p/|" "$unit" > "$tmp/grubtide-server.service"
  # Unknown keys only warn, so any word from it counts as a fault.
  said=$(systemd-analyze verify --man=no "$tmp/grubtide-server.service" 2>&1) ||
    fail "the systemd unit: $said"
  [ -z "$said" ] || fail "the systemd unit: $said"
  echo "systemd unit verified"
else
  echo "systemd unit not verified (no systemd-analyze here)"
fi

"$p/$gamebindir/grubtide" --version | grep -q '^grubtide ' || fail "grubtide --version"
"$p/$bindir/grubtide-server" --version | grep -q '^grubtide-server ' || fail "server --version"
build_version=$("$p/$bindir/grubtide-verify" --version | sed -n 's/^grubtide-verify //p')
[ -n "$build_version" ] || fail "grubtide-verify --version"
# A record of this build: the verifier replays all of its frames only when it finds its content.
sed "s/\"version\": \"[^\"]*\"/\"version\": \"$build_version\"/" \
  "$src/tests/fuzz/corpus/runrecord/play.json" > "$tmp/record.json"

game=("$p/$gamebindir/grubtide" --headless --scene TestScene --frames 120 --seed 3
      --dump "$tmp/dump.json" --log "$tmp/log.txt" --pref-dir "$tmp/pref")
verify=("$p/$bindir/grubtide-verify" "$tmp/record.json")
# A mount namespace of our own (no privileges needed where user namespaces are allowed) puts
# empty folders over both trees; elsewhere the programs still may not read them, since they only
# fall back to them when they run from the build tree.
if unshare --user --map-root-user --mount true 2>/dev/null; then
  hidden() {
    unshare --user --map-root-user --mount bash -c '
      for d in "$1" "$2"; do [ -d "$d" ] && mount -t tmpfs none "$d"; done
      [ ! -e "$1/CMakeLists.txt" ] || exit 3
      shift 2; exec "$@"' hide "$src" "$build" "$@"
  }
  hidden "${game[@]}" || fail "the installed game failed ($?)"
  hidden "${verify[@]}" > "$tmp/verdict.json" || fail "the installed verifier failed ($?)"
  echo "source and build trees hidden for the runs"
else
  "${game[@]}" || fail "the installed game failed"
  "${verify[@]}" > "$tmp/verdict.json" || fail "the installed verifier failed"
  echo "source and build trees visible (no user namespaces here); the programs only read them from the build tree"
fi
grep -q '"scene": "TestScene"' "$tmp/dump.json" || fail "the dump is not of TestScene"
grep -q '"frame": 120' "$tmp/dump.json" || fail "the run did not reach frame 120"
! grep -q '^error:' "$tmp/log.txt" || fail "the run logged errors: $(grep '^error:' "$tmp/log.txt")"
echo "installed game ran: $(grep -c . "$tmp/log.txt") log lines"
grep -q '"frames":240' "$tmp/verdict.json" ||
  fail "the installed verifier did not replay the record: $(cat "$tmp/verdict.json")"
echo "installed verifier replayed a record: $(cat "$tmp/verdict.json")"
