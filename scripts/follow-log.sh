#!/usr/bin/env bash
# follow-log.sh COMMAND...: runs COMMAND (the program under test) and waits
# for it to end for as long as it makes progress: it is stopped, with status
# 124, only when none of its logs (the files in $rt_follow_files, by default
# tarnwick.log and out.txt in the working folder) has grown for $rt_stall
# seconds (300 unless set), or when it still runs at the test's time bound
# however its logs grow (rt_deadline in run-test-common.sh). A slow or loaded
# machine makes a run slower, never a failure; a program that hangs still
# ends: stopped with SIGTERM, and with SIGKILL when it makes no progress on
# its way out either, or outlasts the bound and a grace (a hung program may
# never act on the signal it caught). A program whose logs say it
# cannot run (no install: rt_fatal_line) is stopped at once, with status 125
# and the line on the test's own error output.
set -u
. "${BASH_SOURCE[0]%/*}/run-test-common.sh"
# The trap is in place before the program starts, so that a stop that comes
# at once still reaches the program instead of leaving it running alone.
pid= stopped=0
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; stopped=1' TERM INT
"$@" &
pid=$!
[ "$stopped" = 0 ] || kill "$pid" 2>/dev/null
rt_follow "$pid"
st=$?
# The way out is bounded too: SIGTERM, then SIGKILL when the program has
# not ended by rt_stop_deadline.
leave() {
  kill "$pid" 2>/dev/null
  rt_watch_fatal=0 rt_until "$pid" false "$(rt_stop_deadline)"
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
case $st in
  0) ;;
  2)
    echo "follow-log: the program cannot run: stopped" >&2
    leave
    exit 125
    ;;
  *)
    if [ "$rt_gave_up" = bound ]; then
      echo "follow-log: still running at the test's time bound: stopped" >&2
    else
      echo "follow-log: no progress in ${rt_stall:-300} s: stopped" >&2
    fi
    leave
    exit 124
    ;;
esac
wait "$pid"
