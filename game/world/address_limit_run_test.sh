#!/usr/bin/env bash
# The sample map loads and a short match runs under an address-space limit
# of 1.5 GB (ulimit -v), as in capped shells and containers: the zones'
# inflations reserve by what their files can hold, not by the inflation cap.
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
echo "address limit run: ok"
