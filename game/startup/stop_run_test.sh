#!/usr/bin/env bash
# Stopping a match from outside, headless on the sample map in ordinary play
# (the per-user folder is the run's own): SIGTERM and SIGINT end the match as
# leaving it does, so its recording is put in place and the stats are saved,
# and the program exits with 128 + the signal. A run killed outright leaves
# its recording's temporary file; the next start removes it.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
data="$dir/data/tarnwick"
rt_log_lines=all

# start: a match in ordinary play, in the background ($pid).
start() {
  rm -f tarnwick.log
  env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
    ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1 &
  pid=$!
}
# until_logged TEXT: waits for the log line while the run makes progress,
# failing when the run ends first or its logs stall.
until_logged() {
  local text=$1
  rt_until "$pid" 'grep -qF -- "$text" tarnwick.log 2>/dev/null' && return 0
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    fail "no '$text' in the log (its logs stopped growing)"
  fi
  fail "the run ended before logging '$text'"
}
# ended: waits for the run to end after a signal (the program logs as it
# leaves the match); its status in $rc.
ended() {
  rt_until "$pid" false
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "the run did not end after the signal (its logs stopped growing)"
  fi
  wait "$pid"
  rc=$?
}

for signal in TERM INT; do
  start
  until_logged "recording You to "
  recording=$(grep -o "recording You to .*" tarnwick.log | head -1 | sed 's/^recording You to //')
  kill -s "$signal" "$pid"
  ended
  want=$((128 + $(kill -l "$signal")))
  [ "$rc" = "$want" ] || fail "SIG$signal: the run ended with status $rc, not $want"
  grep -q "startup: SIG$signal received: ending the program" tarnwick.log || fail "SIG$signal: not logged"
  [ -s "$recording" ] || fail "SIG$signal: the recording $recording is not in place"
  head -1 "$recording" | grep -q , || fail "SIG$signal: the recording has no header row"
  [ -s "$data/stats.txt" ] || fail "SIG$signal: the stats were not saved"
  leftovers=$(find "$dir/data" -name '*.tmp' | wc -l)
  [ "$leftovers" = 0 ] || fail "SIG$signal: temporary files left: $(find "$dir/data" -name '*.tmp')"
done

# Killed outright: the temporary file stays, and the next start removes it.
start
until_logged "recording You to "
kill -9 "$pid"
wait "$pid" 2>/dev/null
left=$(find "$data/recordings" -name "*.$pid-*.tmp")
[ -n "$left" ] || fail "a killed run left no temporary recording (the check would show nothing)"
start
until_logged "startup: removed $left, left by a run that ended while writing it"
kill -s TERM "$pid"
ended
[ ! -e "$left" ] || fail "the killed run's temporary file is still there"
echo "stop run: ok"
