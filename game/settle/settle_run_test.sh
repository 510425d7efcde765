#!/usr/bin/env bash
# A headless match on the sample map (no renderer, so no pipeline is ever
# made): the settle gate opens on the calm frame rate within a second of
# settle time after the map is ready, not at the five-second limit, and its
# line gives the span from the map's being ready (bench/headless_start.sh
# times that span on pinned cores; a loaded machine stretches it, so no
# bound is put on it here). The seconds are the program's own (its settle
# line), not a clock of the test.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$1" "$2"
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1 &
pid=$!
rt_wait_for "$pid" tarnwick.log "settle: match shown after " || fail "the match was never shown"
ready=$(grep -n "map ready in " tarnwick.log | head -n 1 | cut -d: -f1)
shown=$(grep -n "settle: match shown after " tarnwick.log | head -n 1 | cut -d: -f1)
[ -n "$ready" ] || fail "no map ready line"
[ "$ready" -lt "$shown" ] || fail "the match was shown before the map was ready"
line=$(sed -n "${shown}p" tarnwick.log)
case $line in
  *"(the most;"*) fail "the gate waited for its limit: ${line#*settle: }" ;;
esac
seconds=$(sed -E 's/.*settle: match shown after ([0-9]+\.[0-9]+) s.*/\1/' <<<"$line")
[[ $seconds =~ ^[0-9]+\.[0-9]+$ ]] || fail "no seconds in: $line"
awk -v s="$seconds" 'BEGIN { exit !(s < 1.0) }' || fail "the match was shown after $seconds s of settling (a second at most)"
# The span: the settle time counts at most 0.05 s of the frame the map was
# ready in, so it is never more than that (and the rounding) above the span.
case $line in
  *", "*" s after the map was ready") ;;
  *) fail "no span from the map's being ready in: ${line#*settle: }" ;;
esac
span=$(sed -E 's/.*, ([0-9]+\.[0-9]+) s after the map was ready$/\1/' <<<"$line")
[[ $span =~ ^[0-9]+\.[0-9]+$ ]] || fail "no span's seconds in: $line"
awk -v s="$seconds" -v t="$span" 'BEGIN { exit !(t >= s - 0.06) }' ||
  fail "the span ($span s) is shorter than the settle time ($seconds s)"
echo "settle run: shown after $seconds s, $span s after the map was ready"
