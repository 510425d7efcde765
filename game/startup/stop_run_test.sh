#!/usr/bin/env bash
# Stopping a match from outside, headless on the sample map in ordinary play
# (the per-user folder is the run's own): SIGTERM and SIGINT end the match as
# leaving it does, so its recording is put in place and the stats are saved,
# and the program exits with 128 + the signal, also with its console a pipe
# whose reader has gone and under a file size limit. A run killed outright
# leaves its recording's temporary file; the next start removes it.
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

# stopped_soundly CASE SIGNAL: the match under way is stopped by SIGSIGNAL;
# it ends with 128 + the signal, its recording in place and the stats saved.
stopped_soundly() {
  local what=$1 signal=$2
  until_logged "recording You to "
  recording=$(grep -o "recording You to .*" tarnwick.log | head -1 | sed 's/^recording You to //')
  kill -s "$signal" "$pid"
  ended
  want=$((128 + $(kill -l "$signal")))
  [ "$rc" = "$want" ] || fail "$what: the run ended with status $rc, not $want"
  grep -q "startup: SIG$signal received: ending the program" tarnwick.log || fail "$what: not logged"
  [ -s "$recording" ] || fail "$what: the recording $recording is not in place"
  head -1 "$recording" | grep -q , || fail "$what: the recording has no header row"
  [ -s "$data/stats.txt" ] || fail "$what: the stats were not saved"
  leftovers=$(find "$dir/data" -name '*.tmp' | wc -l)
  [ "$leftovers" = 0 ] || fail "$what: temporary files left: $(find "$dir/data" -name '*.tmp')"
}

for signal in TERM INT; do
  start
  stopped_soundly "SIG$signal" "$signal"
done

# A console whose reader has gone (`tarnwick | head`, a launcher that stops
# reading): the writes to it fail, as to a full disk, and the match plays on
# until it is stopped.
rm -rf tarnwick.log console "$dir/data"
mkfifo console
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  ./tarnwick --map mp_drillyard --bots 1 >console 2>&1 &
pid=$!
# One byte read, then the reader is gone: every later write meets a closed pipe.
head -c 1 console >/dev/null
rm -f console
stopped_soundly "a closed console" TERM

# Under a file size limit (ulimit -f 64, 64 KiB): a write past it fails, as
# to a full disk, instead of ending the program (the sound library's set-up
# alone makes a larger shared-memory file); the start says what the limit is.
rm -rf tarnwick.log "$dir/data"
(
  ulimit -f 64
  exec env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
    ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1
) &
pid=$!
stopped_soundly "a file size limit" TERM
grep -qF "startup: files are limited to 65536 bytes (ulimit -f)" tarnwick.log || fail "the file size limit was not said"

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
