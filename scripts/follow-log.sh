#!/usr/bin/env bash
# follow-log.sh COMMAND...: runs COMMAND (the program under test) and waits
# for it to end for as long as it makes progress: it is stopped, with status
# 124, only when none of its logs (the files in $rt_follow_files, by default
# tarnwick.log and out.txt in the working folder) has grown for $rt_stall
# seconds (300 unless set). A slow or loaded machine makes a run slower, never
# a failure; a program that hangs still ends.
set -u
. "${BASH_SOURCE[0]%/*}/run-test-common.sh"
"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null' TERM INT
rt_follow "$pid" || {
  echo "follow-log: no progress in ${rt_stall:-300} s: stopped" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 124
}
wait "$pid"
