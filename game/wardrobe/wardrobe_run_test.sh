#!/usr/bin/env bash
# A headless match on the sample map with bots on both sides, both teams
# drawing from the sample install's second map (TARNWICK_CAST): every bot is
# named with its character, the local player wears the map's own soldier it
# collected in the supply file, the second map is read in the background
# and the bots wearing its one-model characters get those bodies (a team's
# default body has two models). A second match wearing a character of the
# second map shows that character's first-person arms.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
printf 'character marine_yard_assault\nwear marine_yard_assault\n' >supply.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  TARNWICK_CAST=MP_Kestrel TARNWICK_SUPPLYFILE="$dir/supply.txt" \
  ./tarnwick --map mp_drillyard --bots 8 >out.txt 2>&1 &
pid=$!
# Until the second map is in and every pawn has a body.
rt_until "$pid" 'pawns=$(($(grep -c " wears " tarnwick.log 2>/dev/null) + 0)); grep -q "wardrobe: characters from mp_kestrel ready in " tarnwick.log 2>/dev/null && [ "$(grep -c "thirdperson: body for " tarnwick.log 2>/dev/null)" -gt "$pawns" ]'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
wears=$(grep -Ec "wardrobe: .+ wears .+ \(HARNAK\)$" tarnwick.log)
[ "$wears" -ge 8 ] || fail "expected every bot with a Harnak character, found $wears"
grep -q 'wardrobe: you wear Marine Yard Assault (HARNAK), arms Some(\["viewhands_usmc"\])$' tarnwick.log ||
  fail "the player does not wear the collected character"
grep -q 'wardrobe: loading \["mp_kestrel"\]$' tarnwick.log || fail "the second map is not read"
grep -Eq "wardrobe: [1-9][0-9]* characters ready in [0-9]+\.[0-9]{2}s \([0-9]+\.[0-9]{2}s waiting for zones\), arms \(the team's\); 1 zones still loading$" tarnwick.log ||
  fail "the match start did not report the map's characters"
grep -Eq "wardrobe: characters from mp_kestrel ready in [0-9]+\.[0-9]{2}s$" tarnwick.log || fail "the second map was not collected"
grep -q "has no models in" tarnwick.log && fail "a character had no models"
# Bodies of the second map's one-model characters (a swapped provisional body
# is built twice, so there may be more bodies than pawns).
bodies=$(grep -c "thirdperson: body for " tarnwick.log)
[ "$bodies" -ge $((wears + 1)) ] || fail "expected a body for every pawn, found $bodies for $((wears + 1))"
grep -Eq "thirdperson: body for .+ \(22 bones, 1 meshes\)$" tarnwick.log || fail "no bot wears a one-model character"
# A character of the second map: its own first-person arms are read with it
# and the view model shows them.
mv tarnwick.log first.log
printf 'character woodland_recon\nwear woodland_recon\n' >supply.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  TARNWICK_SUPPLYFILE="$dir/supply.txt" ./tarnwick --map mp_drillyard --bots 2 >out.txt 2>&1 &
pid=$!
rt_until "$pid" 'grep -q "viewmodel: " tarnwick.log 2>/dev/null'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q 'wardrobe: you wear Woodland Recon (HARNAK), arms Some(\["viewhands_dez_woodland"\])$' tarnwick.log ||
  fail "the player does not wear the second map's character"
grep -Eq "wardrobe: [0-9]+ characters ready in .*, arms viewhands_dez_woodland; " tarnwick.log || fail "the worn arms were not built"
grep -q "viewmodel: viewhands_dez_woodland + " tarnwick.log || fail "the view model does not show the worn arms"
echo "wardrobe run: ok"
