#!/usr/bin/env bash
# The shipped logrotate rule on a running server's logs, in a temporary folder: the rule moves
# the files aside and signals the server (here by its process id, where the rule names the
# systemd unit); the server reopens its logs, so the lines before are in the moved files and
# the lines after in new ones, none lost.
#   logrotate_test.sh SERVER RULE LOGROTATE
set -euo pipefail
server=$1 rule=$2 logrotate=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/grubtide-logrotate-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "logrotate test: $*" >&2; exit 1; }

mkdir -m 0755 "$tmp/log"
GRUBTIDE_SERVER_SECRET='the logrotate test secret' "$server" --port 0 --db "$tmp/test.db" \
  --verifier off --access-log "$tmp/log/access.log" --error-log "$tmp/log/error.log" \
  > "$tmp/out" 2> "$tmp/err" &
pid=$!
for _ in $(seq 200); do
  grep -q 'listening on' "$tmp/out" 2>/dev/null && break
  sleep 0.05
done
port=$(sed -n 's|.*listening on http://[^ ]*:\([0-9]*\) .*|\1|p' "$tmp/out")
[ -n "$port" ] || fail "the server did not start: $(cat "$tmp/err")"

get() {  # get PATH: one request, its answer read whole
  exec 3<> "/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' "$1" >&3
  cat <&3 > /dev/null
  exec 3>&-
}
get /v1/before-rotation
grep -q ' GET /v1/before-rotation ' "$tmp/log/access.log" || fail "no access line before"

sed -e "s|/var/log/grubtide-server/|$tmp/log/|" \
    -e "s|systemctl kill .*|kill -HUP $pid|" "$rule" > "$tmp/rule"
grep -q "kill -HUP $pid" "$tmp/rule" || fail "the rule has no postrotate command to replace"
"$logrotate" --state "$tmp/state" --force "$tmp/rule" || fail "logrotate refused the rule"
[ -f "$tmp/log/access.log.1" ] || fail "the access log was not rotated: $(ls "$tmp/log")"

# The server says in its error log, reopened, that it has reopened them.
for _ in $(seq 200); do
  grep -q 'logs reopened' "$tmp/log/error.log" 2>/dev/null && break
  sleep 0.05
done
grep -q 'logs reopened' "$tmp/log/error.log" || fail "the server did not reopen its logs"
get /v1/after-rotation
grep -q ' GET /v1/before-rotation ' "$tmp/log/access.log.1" || fail "the old lines are gone"
grep -q ' GET /v1/after-rotation ' "$tmp/log/access.log" || fail "no line in the new log"
! grep -q ' GET /v1/after-rotation ' "$tmp/log/access.log.1" ||
  fail "the server wrote on into the rotated file"
echo "logs rotated and reopened"
