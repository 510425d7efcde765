#!/usr/bin/env bash
# Runs the program from a folder of its own with a bad command-line value:
# the last run's log must survive as tarnwick.old.log, the refused start must
# be logged as an error (no crash entry, no backtrace), and a log file that
# cannot be opened must be said on standard error.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
rt_enter "$exe"
run() { env -u DISPLAY -u WAYLAND_DISPLAY bash "$rt_follow" ./tarnwick --bots 99999999999999 >out.txt 2>&1; }
fail() { echo "$1"; echo "--- standard output and error:"; cat out.txt; exit 1; }

printf 'CRASH: from the last run\n' >tarnwick.log
run
rc=$?
[ "$rc" -eq 1 ] || fail "expected exit status 1, got $rc"
grep -q -- "--bots needs a number" out.txt || fail "the message is missing from standard error"
grep -q "CRASH: from the last run" tarnwick.old.log 2>/dev/null || fail "the last run's log was not kept as tarnwick.old.log"
grep -q " error --bots needs a number$" tarnwick.log || fail "the refused start is not logged as an error: $(cat tarnwick.log)"
if grep -q "CRASH" tarnwick.log; then fail "the refused start was logged as a crash: $(cat tarnwick.log)"; fi

# A second refused start keeps the first one's log.
run
grep -q " error --bots needs a number$" tarnwick.old.log || fail "the second start did not keep the first one's log"

# A log that cannot be opened (a folder stands at its name and the old name
# is taken by a folder that is not empty, so it cannot be moved aside either).
rm -f tarnwick.log tarnwick.old.log
mkdir -p tarnwick.log tarnwick.old.log/kept
run
grep -q "tarnwick: can't open the log file .*tarnwick.log" out.txt || fail "no word on standard error about the log file"
echo "log run: ok"
