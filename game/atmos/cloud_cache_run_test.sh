#!/usr/bin/env bash
# The clouds' noise textures are built once and kept: a first start on a
# fresh per-user folder builds them and keeps them in the cache folder, a
# second start on the same folder logs that it read them (and builds
# nothing), and a start that finds the file damaged builds them again and
# keeps a sound file for the next.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
cache="$dir/data/tarnwick/cache/cloud_noise.bin"

# start: the program headless on the sample map in the background ($pid),
# its log and output fresh.
start() {
  rm -f tarnwick.log out.txt
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" ./tarnwick --headless --map mp_drillyard --bots 0 \
    >out.txt 2>&1 &
  pid=$!
}
# until_logged TEXT: waits for TEXT in the log; fails when it does not come.
until_logged() {
  rt_until "$pid" "grep -qF \"$1\" tarnwick.log 2>/dev/null" || fail "no \"$1\" in the log"
  grep -qF "$1" tarnwick.log || fail "the program ended before logging \"$1\""
}
# stop: SIGTERM to $pid and its end waited for.
stop() {
  kill -s TERM "$pid" 2>/dev/null
  rt_until "$pid" false
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    fail "the program did not end after SIGTERM (its logs stopped growing)"
  fi
  wait "$pid" 2>/dev/null
}

start
until_logged "atmos: cloud noise made in"
# The file is renamed into place once written whole: it is there or not.
rt_until "$pid" '[ -f "$cache" ]' || fail "the cloud noise was not kept in $cache"
stop
[ -f "$cache" ] || fail "the cloud noise was not kept in $cache"

start
until_logged "atmos: cloud noise read from $cache"
stop
grep -qF "atmos: cloud noise made in" tarnwick.log && fail "the second start built the cloud noise again"

# A damaged file: one byte of the textures changed.
printf '\xff' | dd of="$cache" bs=1 seek=5000 conv=notrunc status=none
start
until_logged "atmos: cloud noise cache $cache is not a whole file of these textures; making them again"
until_logged "atmos: cloud noise made in"
stop
grep -qF "atmos: cloud noise read from" tarnwick.log && fail "a damaged cache file was used"

start
until_logged "atmos: cloud noise read from $cache"
stop
echo "cloud cache run: ok"
