#!/usr/bin/env bash
# The sample map loads and a short match runs under an address-space limit
# of 1.5 GB and of 768 MB (ulimit -v), as in capped shells and containers:
# the zones' inflations reserve by what their files can hold, not by the
# inflation cap.
# Under a limit too small for the game, it ends with its out-of-memory line.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_show_output=1
(
  ulimit -v $((1536 * 1024)) || exit 2
  rt_headless -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" TARNWICK_SIM=8 --map mp_drillyard --bots 2
  exit "$rc"
)
rc=$?
[ "$rc" != 2 ] || { echo "no address-space limit to be had: skipped"; exit 77; }
[ "$rc" = 0 ] || fail "the run under the limit ended with status $rc"
grep -q "load: zones ready" out.txt tarnwick.log || fail "the map's zones did not load"
if grep -q "could not reserve memory\|could not get memory" out.txt tarnwick.log; then fail "an inflation ran out of address space"; fi

# Under 768 MB the match plays too, however many cores the machine has: the
# symbol table for system names maps only its sections (not the whole
# program with its debug information), and under the limit the task pools
# take fewer threads, each of which takes address space for its stack and
# its heap's first segment.
(
  ulimit -v $((768 * 1024)) || exit 2
  rt_headless -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" TARNWICK_SIM=8 --map mp_drillyard --bots 2
  exit "$rc"
)
rc=$?
[ "$rc" = 0 ] || fail "the run under 768 MB ended with status $rc"
grep -q "load: zones ready" out.txt tarnwick.log || fail "under 768 MB the map's zones did not load"
if grep -q "out of memory" tarnwick.log; then fail "the run under 768 MB ran out of memory"; fi

# Under 500 MB the map loads, or the program ends with its out-of-memory
# line and status 1: never an abort, a crash entry or another signal.
(
  ulimit -v 512000 || exit 2
  rt_headless -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" TARNWICK_SIM=8 --map mp_drillyard --bots 2
  exit "$rc"
)
rc=$?
if grep -q "CRASH" tarnwick.log; then fail "the run under 500 MB crashed (status $rc)"; fi
case $rc in
  0) grep -q "load: zones ready" out.txt tarnwick.log || fail "the run under 500 MB ended well without its zones" ;;
  1) grep -q "startup: out of memory: a memory request was refused" tarnwick.log ||
       fail "the run under 500 MB ended with status 1 and no out-of-memory line" ;;
  *) fail "the run under 500 MB ended with status $rc" ;;
esac
echo "address limit run: ok"
