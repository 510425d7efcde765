#!/usr/bin/env bash
# The ragdoll test in a headless match on the sample map with one bot: the
# bot is put in front of the player and shot dead, its body goes limp and
# falls as a ragdoll (the solver's timing line counts it awake), and the
# program exits by itself; without a window no screenshot is taken. Then
# the same with the grenade blast, and a start on "stairs", which the yard
# has none of.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=80

run() {
  rt_headless -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" TARNWICK_RAGDOLLTEST="$dir/shots" TARNWICK_PERF=1 "$@" \
    --map mp_drillyard --bots 1
}

run
[ "$rc" = 0 ] || fail "the shot run ended with status $rc"
rt_no_class_menu
grep -Eq "ragdoll test: killed [0-9]+v[0-9]+ at \[[-0-9.e]+, [-0-9.e]+, [-0-9.e]+\]$" tarnwick.log ||
  fail "no line 'ragdoll test: killed ...'"
# The bot may kill the player before the test's own kill: the player's body
# then falls too, so the line may count two.
grep -Eq "ragdoll: [0-9]+\.[0-9]{3} ms a frame \([0-9]+ frames\), at most [12] awake of [12]$" tarnwick.log ||
  fail "no timing line with a ragdoll awake"
[ -d "$dir/shots" ] || fail "the screenshot folder was not made"
[ -z "$(ls -A "$dir/shots")" ] || fail "screenshots without a window"

mv tarnwick.log shot.log
run TARNWICK_RAGDOLLTEST_BLAST=1
[ "$rc" = 0 ] || fail "the blast run ended with status $rc"
rt_no_class_menu
grep -q "ragdoll test: killed " tarnwick.log || fail "no kill in the blast run"
grep -Eq "ragdoll: .* at most [12] awake of [12]$" tarnwick.log || fail "no ragdoll awake in the blast run"

mv tarnwick.log blast.log
run TARNWICK_RAGDOLLTEST_AT=stairs
[ "$rc" = 0 ] || fail "the stairs run ended with status $rc"
rt_no_class_menu
grep -q "ragdoll test: no stairs in sight" tarnwick.log || fail "no line 'ragdoll test: no stairs in sight'"
echo "ragdoll run: ok"
