#!/usr/bin/env bash
# Effects in a headless match on the sample yard with bots: the yard's
# placed fire is registered and plays for ever, and the shots' dust impacts
# leave marks on the yard's surfaces (the effects log's marks count). Two
# more starts without bots (so that nothing kills the local player) run the
# weapon-effects scene, whose captures follow the local player's shots, and
# the rifle-burst scene with the sprite batches in pull mode; each ends the
# program by itself, and the install's class menu holds the player in neither.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -80 tarnwick.log 2>/dev/null; exit 1; }
# in_order PREFIX NAMES...: the log's capture lines of PREFIX, kept to those
# naming one of NAMES, name NAMES in that order first.
in_order() {
  local prefix=$1
  shift
  local got want="$* " name
  got=$(sed -nE "s/.* $prefix: ([A-Za-z0-9_.]+) .*/\1/p" tarnwick.log | while read -r name; do
    case " $* " in *" $name "*) printf '%s ' "$name" ;; esac
  done)
  case "$got" in "$want"*) ;; *) fail "$prefix captures: got '$got', want '$want' first" ;; esac
}

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=20 TARNWICK_FXLOG=1 \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 3 >out.txt 2>&1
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

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_FXTEST=shots \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the weapon-effects run ended with status $rc (it ends itself after 13.5 s)"
rt_no_class_menu
# The first- and third-person phases photograph their shot at fixed frames and
# delays: the delays in their order, and the frames in theirs (on a loaded
# machine two frames can take longer than 80 ms, so the two kinds interleave).
in_order "fx test" view_flash view_shell_80ms impact_150ms impact_600ms world_flash world_flash_100ms world_shell_600ms
in_order "fx test" view_flash view_flash_2f world_flash world_flash_1f
grep -qE "fx test: view_flash_2f \([0-9.]+ s, 2 frames after the shot\)" tarnwick.log ||
  fail "view_flash_2f was not taken two frames after the shot"
grep -qE "fx test: (blood_burst_end|kill_250ms) " tarnwick.log || fail "the target phases took no capture"

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_FXBURST=shots TARNWICK_FXPULL=1 \
  bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the burst run ended with status $rc (it ends itself after its second burst)"
rt_no_class_menu
in_order "fx burst" burst_mid wisp_0.3s wisp_1s_moved floor_2s third_floor
echo "effects run: ok ($marks marks)"
