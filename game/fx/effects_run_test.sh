#!/usr/bin/env bash
# Effects in a headless match on the sample yard with bots: the yard's
# placed fire is registered and plays for ever, and the shots' dust impacts
# leave marks on the yard's surfaces (the effects log's marks count).
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=20 TARNWICK_FXLOG=1 \
  timeout 150 ./tarnwick --map mp_drillyard --bots 3 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
grep -qF "map fx: 1 effects placed" tarnwick.log || fail "the yard's fire was not placed"
lines=$(grep -E "fx: [0-9]+ particles \(" tarnwick.log)
[ -n "$lines" ] || fail "no effects log line"
# The fire plays from the start to the end of the match.
playing=$(echo "$lines" | tail -n 1 | sed -nE 's/.* ([0-9]+) effects playing.*/\1/p')
[ "${playing:-0}" -ge 1 ] || fail "no effect playing at the end: the fire went out"
marks=$(echo "$lines" | sed -nE 's/.*drawing, ([0-9]+) marks,.*/\1/p' | sort -n | tail -n 1)
[ "${marks:-0}" -ge 1 ] || fail "no mark was left by the shots"
[ "$marks" -le 512 ] || fail "$marks marks: more than the 512 kept"
echo "effects run: ok ($marks marks)"
