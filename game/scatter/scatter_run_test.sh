#!/usr/bin/env bash
# A headless match on the sample install's showcase yard: its climate preset
# comes on by itself, puddles are laid in the yard's sunk tiles and nothing
# else, and the time-of-day lighting names the keyframe bake it lacks; with
# TARNWICK_NOSCATTER the yard is left bare.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

rt_run -u TARNWICK_NOSCATTER TARNWICK_SIM=3 --map mp_ironyard
grep -qF "climate: showcase on" tarnwick.log || fail "no showcase preset on the yard"
grep -Eq "scatter: 0 debris in corners, 0 grime and rust strips, [1-9][0-9]* puddles, 0 strays \(0 kinds\) in [0-9]+\.[0-9] ms$" tarnwick.log ||
  fail "no line 'scatter: 0 debris in corners, 0 grime and rust strips, some puddles, 0 strays (0 kinds) in ... ms'"
[ "$(grep -c "scatter: " tarnwick.log)" = 1 ] || fail "the yard was dressed more than once"
grep -qF "showcase lighting: no h06 bake of mp_ironyard (rebake --showcase mp_ironyard makes them)" tarnwick.log ||
  fail "no line naming the missing keyframe bake"
if grep -E "error|panic" tarnwick.log | grep -qiE "scatter|showcase lighting|render"; then
  fail "an error of the scatter, the showcase lighting or the renderer"
fi

rt_run TARNWICK_SIM=3 TARNWICK_NOSCATTER= --map mp_ironyard
if grep -qF "scatter: " tarnwick.log; then fail "the yard was dressed with TARNWICK_NOSCATTER set"; fi
echo "scatter run: ok"
