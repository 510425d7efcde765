#!/usr/bin/env bash
# The movement test on the sample install's open field, headless: it ends by
# itself with success and ten phase lines, every phase measuring the speed
# the movement model gives its input on flat ground (the jump its height),
# and a second run logs the very same phase lines, since the test's frames
# are fixed slices of game time whatever the machine's frame times.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_show_output=1

phase_lines() { grep -oE "movetest .*" tarnwick.log; }

rt_run TARNWICK_MOVETEST=1 --map mp_openfield --bots 0
rt_no_class_menu
phase_lines >first.txt
[ "$(wc -l <first.txt)" = 10 ] || fail "not ten phase lines: $(cat first.txt)"
# Name, top speed (u/s), jump peak (u), eye height (u) of each phase:
# 190 u/s walking, 0.7 of it backwards, 0.8 sideways, 1.5 times sprinting,
# 0.65 crouched, 0.15 prone; the jump rises to within 0.1 u of 39 u, where
# the jump cap stops it.
want="settle 0.0 0.0 60.0
strafe left 152.0 0.0 60.0
diagonal 190.0 0.0 60.0
run forward 190.0 0.0 60.0
sprint 285.0 0.0 60.0
backpedal 133.0 0.0 60.0
strafe 152.0 0.0 60.0
crouch walk 123.5 0.0 40.0
prone crawl 28.5 0.0 11.0
jump 0.0 PEAK 60.0"
got=$(sed -E 's/^movetest (.{12}) speed +([-0-9.]+) u\/s  peak +([-0-9.]+) u  eye +([0-9.]+) u .*/\1 \2 \3 \4/; s/ +([-0-9])/ \1/g' first.txt)
peak=$(sed -n '10s/^jump [^ ]* \([^ ]*\) .*/\1/p' <<<"$got")
awk -v p="$peak" 'BEGIN { exit !(p >= 38.9 && p <= 39.0) }' && got=$(sed "10s/^jump \([^ ]*\) [^ ]* /jump \1 PEAK /" <<<"$got")
[ "$got" = "$want" ] || fail "the phases measured
$got
where the movement model gives
$want"
grep -q " ground false " first.txt && fail "a phase ended in the air: $(cat first.txt)"

rt_run TARNWICK_MOVETEST=1 --map mp_openfield --bots 0
rt_no_class_menu
phase_lines >second.txt
diff first.txt second.txt >/dev/null || fail "a second run logged other phase lines:
$(diff first.txt second.txt)"
echo "movetest open run: ok"
