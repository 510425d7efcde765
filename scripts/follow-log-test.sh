#!/usr/bin/env bash
# The run tests' wait on the program (follow-log.sh, run-test-common.sh): a
# program that ends is waited for and its status kept, however long it runs
# while its log grows; a program whose log says the install is not found, and
# that goes on retrying with its log growing, is stopped at once with status
# 125 and the line reported, through follow-log.sh and through a wait for
# lines that will never come; a program whose log stops is stopped with
# status 124, also one that spins without a word where only the log counts
# (rt_stall_busy=1) and one that ignores the stop; a program whose log grows
# for ever is stopped at the time bound, also one that ignores the stop, and
# a wait for lines (rt_wait_for) ends at the bound and stops its program,
# failing the test when the program ignores the stop.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/run-test-common.sh"
rt_scratch
cd "$dir" || exit 1
# The stand-in program: `retry` logs the program's line for a missing
# install again and again, as the program does while it retries; `done N`
# logs its progress and ends with status N; `steady N` logs a line every
# fifth of a second, N times, and ends; `spin` logs once and loops without a
# word; `deaf` logs once, ignores SIGTERM and sleeps; `chatter` logs a
# line every twentieth of a second for ever; `loud` does too and ignores
# SIGTERM.
cat > program.sh <<'PROGRAM'
case $1 in
  steady)
    for ((i = 0; i < $2; i++)); do
      echo "match: frame $i" >> tarnwick.log
      sleep 0.2
    done
    ;;
  spin)
    echo "match: ready" >> tarnwick.log
    while :; do :; done
    ;;
  deaf)
    trap '' TERM
    echo "match: ready" >> tarnwick.log
    while :; do sleep 1; done
    ;;
  chatter | loud)
    [ "$1" = loud ] && trap '' TERM
    while :; do
      echo "match: frame" >> tarnwick.log
      sleep 0.05
    done
    ;;
  retry)
    while :; do
      echo "world: Harnak install not found (set HARNAK_PATH): no such folder" >> tarnwick.log
      echo "ui: can't load the menus; starting a match instead" >> tarnwick.log
      sleep 0.01
    done
    ;;
  done)
    echo "match: ready" >> tarnwick.log
    exit "$2"
    ;;
esac
PROGRAM
failures=0
bad() { echo "follow-log-test: $1"; failures=$((failures + 1)); }
# Each case: the program's words, the status follow-log.sh ends with, what
# is reported (the install line, the time bound or nothing), the stall
# (seconds), rt_stall_busy and the time bound (seconds from the case's start).
bound_line="the wait reached its time bound with the program's logs still growing: given up"
while read -r words status reported stall busy bound; do
  rm -f tarnwick.log out.txt report.txt
  (rt_started=$EPOCHSECONDS rt_time_bound=$bound rt_stop_grace=2 rt_report_fd=3 rt_stall=$stall rt_stall_busy=$busy \
    bash "$here/follow-log.sh" bash program.sh ${words//%/ } 3>report.txt >out.txt 2>&1)
  got=$?
  [ "$got" = "$status" ] || bad "'$words' ended with $got, not $status"
  case $reported in
    install)
      grep -qF "the program cannot run, stopped at once: world: Harnak install not found (set HARNAK_PATH)" report.txt ||
        bad "'$words': the install line was not reported: $(cat report.txt)"
      ;;
    bound)
      grep -qF "$bound_line" report.txt || bad "'$words': the time bound was not reported: $(cat report.txt)"
      grep -qF "follow-log: still running at the test's time bound: stopped" out.txt ||
        bad "'$words': follow-log did not say why it stopped: $(cat out.txt)"
      ;;
    *) [ ! -s report.txt ] || bad "'$words' reported: $(cat report.txt)" ;;
  esac
done <<'CASES'
retry 125 install 300 0 1000
done%0 0 no 300 0 1000
done%3 3 no 300 0 1000
steady%40 0 no 3 1 1000
spin 124 no 3 1 1000
deaf 124 no 3 0 1000
chatter 124 bound 300 0 3
loud 124 bound 300 0 3
CASES
# A wait for lines of a program that cannot run ends at once, failed.
rm -f tarnwick.log report.txt
bash program.sh retry &
pid=$!
exec 4>report.txt
rt_report_fd=4
if rt_wait_for "$pid" tarnwick.log "match: ready"; then bad "the wait for a line that never comes held"; fi
exec 4>&-
kill -0 "$pid" 2>/dev/null && bad "the program that cannot run was left running"
grep -qF "the program cannot run, stopped at once: " report.txt || bad "the wait did not report the install line"
# A wait for lines ends at the time bound however the log grows, and stops
# the program; one that ignores the stop is killed and fails the test. Each
# case: the program, the line waited for, the time bound (seconds from the
# case's start), the wait's status and what it says.
while read -r words line bound status says; do
  rm -f tarnwick.log report.txt
  bash program.sh "$words" &
  pid=$!
  (rt_started=$EPOCHSECONDS rt_time_bound=$bound rt_stop_grace=2 rt_stall=3 rt_report_fd=4 \
    rt_wait_for "$pid" tarnwick.log "${line//%/ }" 4>report.txt >out.txt 2>&1)
  got=$?
  kill -0 "$pid" 2>/dev/null && { bad "'$words': the wait left the program running"; kill -9 "$pid"; }
  wait "$pid" 2>/dev/null
  [ "$got" = "$status" ] || bad "'$words': the wait ended with $got, not $status"
  grep -qF -- "${says//%/ }" report.txt out.txt || bad "'$words': the wait did not say '${says//%/ }': $(cat report.txt out.txt)"
done <<'CASES'
chatter never%comes 3 1 given%up
loud never%comes 3 1 did%not%end%after%SIGTERM%(its%logs%kept%growing)
deaf match:%ready 1000 1 did%not%end%after%SIGTERM%(its%logs%stopped%growing)
CASES
[ "$failures" = 0 ] || exit 1
echo "follow-log-test: ok"
