#!/usr/bin/env bash
# follow-log.sh COMMAND...: runs COMMAND (the program under test) and waits
# for it to end for as long as it makes progress: it is stopped, with status
# 124, only when none of its logs (the files in $rt_follow_files, by default
# tarnwick.log and out.txt in the working folder) has grown for $rt_stall
# seconds (300 unless set). A slow or loaded machine makes a run slower, never
# a failure; a program that hangs still ends: stopped with SIGTERM, and with
# SIGKILL when it makes no progress on its way out either (a hung program may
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
case $? in
  0) ;;
  2)
    echo "follow-log: the program cannot run: stopped" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 125
    ;;
  *)
    echo "follow-log: no progress in ${rt_stall:-300} s: stopped" >&2
    kill "$pid" 2>/dev/null
    rt_follow "$pid" || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
    ;;
esac
wait "$pid"
