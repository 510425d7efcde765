#!/usr/bin/env bash
# The sample campaign mission in a headless run: TARNWICK_CAMPAIGN starts
# "sp_outpost", the level start compiles the common zone's and the level's
# scripts, the level script spawns its guard (a pawn in the game, dressed in
# its spawner's model), puts up
# a banner, blurs and shocks the screen (the view's grade softens it), arms
# the player (his class is rebuilt from the scripts' guns), lights a looped
# fire (traced), makes the radio operator (a staged model, traced) wave and
# asks where his hand is (the animated skeleton's answer, a second later),
# raises the gate (a script brush model, traced) and sends the guard
# walking to it, puts up the mission's objective (clear the outpost of its
# guard), waits a second and reports; the developer driver follows the
# guard from then on and, next to him, finishes him; the script hears him
# fall, tells the player, sets the progress it reached and wins the
# mission; the developer driver presses use, melee, next weapon and
# aim on its schedules (the scripts hear them by their command names, the
# next-weapon press turns the player's guns round), and the scripts see the
# aim button held and the stance the test switch gives; the progress goes to the
# file TARNWICK_CAMPAIGN_PROGRESS names (never to the per-user folder), and
# the automatic run ends the program after the end. A second run follows
# the guard from where the driver places the player, and a third fires from
# there on the driver's schedule, the scripts' launcher included; in each
# the mission is won only once the guard has fallen. A fourth
# plays the mission without scripts, whose placed soldiers the level's
# character script dresses.
# A fifth plays the relay, whose script changes the level to the yard: the
# yard's loading movie plays while its zone is read ahead, the run goes on
# when the movie ends, and the world loader takes the zone read ahead.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_scratch
# A hard link where the file system allows (the log goes beside the program), else a copy.
rt_program "$exe"
cd "$dir"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" LSC_PRINTLN=1 TARNWICK_FX_TRACE=1 TARNWICK_STAGE_TRACE=sample_dummy TARNWICK_BRUSH_TRACE=1 \
  TARNWICK_CAMPAIGN=sp_outpost TARNWICK_CAMPAIGN_SHOTS="$dir/shots" TARNWICK_CAMPAIGN_MAXTIME=60 \
  TARNWICK_CAMPAIGN_USE_AT=0.3 TARNWICK_CAMPAIGN_COMMAND="+melee@0.4,weapnext@0.5" TARNWICK_CAMPAIGN_ADS=0.6-0.9 \
  TARNWICK_CAMPAIGN_STANCE=crouch@0.5 TARNWICK_CAMPAIGN_FOLLOW=axis@1.5 TARNWICK_CAMPAIGN_PROGRESS="$dir/progress/campaign.txt" bash "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
for line in "campaign: Outpost (sp_outpost)" \
    "campaign: 2 scripts (0 unreadable) compiled and linked in " \
    "script: lsc: sp_outpost start" \
    "campaign: actor 100000 (actor_axis_rifle, axis) spawned" \
    "script: lsc: guard axis (256, 0, 0)" \
    "script loop fx: fire/sample_barrel_fire at (128, 64, 0) facing (1, 0, 0)" \
    'campaign: the player'"'"'s guns ["beretta", "m16"]' \
    "script: lsc: radio hand at rest (128, -96, 0)" \
    'stage: sample_dummy level [128, -96, 0] drawn Some([128, -96, 0]) joints [("j_hand", Some([148, -96, 70]))]' \
    "script: lsc: radio hand (148, -96, 70)" \
    'brush *1: level Some(origin (0, 0, 64), angles (0, 0, 0), shown, solid), parts 2, ents [("script_brushmodel", 3, (0, 0, 0), false)]' \
    "script: lsc: gate at (0, 0, 64)" \
    "campaign: mission complete (MissionSuccess)" \
    "campaign: progress saved to $dir/progress/campaign.txt" \
    "script: lsc: sp_outpost end" \
    "script: lsc: command outpost_use" \
    "script: lsc: command outpost_swing" \
    "script: lsc: command outpost_next" \
    "script: lsc: command outpost_aim" \
    "script: lsc: holding aim crouch" \
    'campaign: the player'"'"'s guns ["m16", "beretta"]' \
    "campaign: the view blurs (amount "; do
  grep -qF -- "$line" tarnwick.log || fail "no line '$line'"
done
grep -qF "script: lsc: holding fire" tarnwick.log && fail "the scripts saw a fire button no one held"
# The mission is won once its guard has fallen to the driver, after the
# script's report of a second in, never before.
at() { grep -n -F -- "$1" tarnwick.log | head -n 1 | cut -d: -f1; }
outpost_order() {
  local start report down clear done_at
  start=$(at "script: lsc: sp_outpost start")
  report=$(at "script: lsc: player at (")
  down=$(at "script: lsc: guard down")
  clear=$(at "script: lsc: the outpost is clear")
  done_at=$(at "campaign: mission complete (MissionSuccess)")
  [ -n "$down" ] || fail "the guard never fell ($1)"
  [ -n "$clear" ] && [ -n "$done_at" ] || fail "the mission was not won after the guard fell ($1)"
  [ "$start" -lt "$report" ] && [ "$report" -lt "$clear" ] && [ "$down" -lt "$clear" ] && [ "$clear" -lt "$done_at" ] ||
    fail "the mission was won before its guard fell ($1: start $start, report $report, down $down, clear $clear, won $done_at)"
}
outpost_order "the driven run"
grep -qF "campaign follow: the driver finishes " tarnwick.log || fail "the driver did not finish the guard"
[ "$(grep -c -F "campaign: actor " tarnwick.log)" = 1 ] || fail "not exactly one actor spawned"
# The guard's pawn is named for its class and id and dressed in its spawner's model.
grep -qE "thirdperson: body for Mercenary 0 \([1-9][0-9]* bones, [1-9][0-9]* meshes\)" tarnwick.log ||
  fail "the guard's pawn is not dressed in its model"
# The guard walked from x 256 toward his goal at 128.
walked=$(grep -o -F "script: lsc: guard walked to (" tarnwick.log | head -n 1)
[ -n "$walked" ] || fail "no line of where the guard walked to"
x=$(sed -n 's/.*script: lsc: guard walked to (\([-0-9.]*\),.*/\1/p' tarnwick.log | head -n 1)
awk -v x="$x" 'BEGIN { exit !(x < 200) }' || fail "the guard did not walk toward his goal (x $x)"
grep -qx "mis_01=2" "$dir/progress/campaign.txt" || fail "the progress file does not hold mis_01=2: $(cat "$dir/progress/campaign.txt")"
[ "$(wc -l < "$dir/progress/campaign.txt")" = 4 ] || fail "the progress file does not hold four lines"
[ ! -e "$dir/data/tarnwick/campaign.txt" ] || fail "the run wrote the per-user progress file"
# The player stood where he started.
px=$(sed -n 's/.*script: lsc: player at (\([-0-9.]*\),.*/\1/p' tarnwick.log | head -n 1)
awk -v x="$px" 'BEGIN { exit !(x < -200) }' || fail "the player moved without a driver (x $px)"

# Again with the player placed beyond the guard, on the floor (it ends at
# 512 inches: a player placed past its edge falls before the driver brings
# him back, further on a slower machine), and the driver following
# him (the only axis actor) at 600 inches a second as he walks off toward
# the gate: the player runs after the guard. Nobody fires in this run: the
# follower stops when his leader dies, and the player's own fire would race
# the guard's walk.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" LSC_PRINTLN=1 \
  TARNWICK_CAMPAIGN=sp_outpost TARNWICK_CAMPAIGN_SHOTS="$dir/shots2" TARNWICK_CAMPAIGN_MAXTIME=60 \
  TARNWICK_CAMPAIGN_PLACE="480,0,0,180@0" TARNWICK_CAMPAIGN_FOLLOW=axis TARNWICK_CAMPAIGN_FOLLOW_SPEED=600 \
  TARNWICK_CAMPAIGN_PROGRESS="$dir/progress2/campaign.txt" bash "$rt_follow" ./tarnwick >out2.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the following run ended with status $rc"
grep -qF "campaign: placed the player at [480, 0, 0, 180]" tarnwick.log || fail "no placement in the following run"
px=$(sed -n 's/.*script: lsc: player at (\([-0-9.]*\),.*/\1/p' tarnwick.log | head -n 1)
awk -v x="$px" 'BEGIN { exit !(x < 400) }' || fail "the player did not follow the guard (x $px)"
pz=$(sed -n 's/.*script: lsc: player at ([-0-9.e]*, [-0-9.e]*, \([-0-9.e]*\)).*/\1/p' tarnwick.log | head -n 1)
awk -v z="$pz" 'BEGIN { exit !(z > -8 && z < 8) }' || fail "the player left the floor while following (z $pz)"
outpost_order "the following run"

# Placed there again, firing twice a second at the guard: the scripts hear
# the fire presses and see the button held; the launcher in his hand fires
# its two rounds and the scripts hear where they land.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" LSC_PRINTLN=1 \
  TARNWICK_CAMPAIGN=sp_outpost TARNWICK_CAMPAIGN_SHOTS="$dir/shots5" TARNWICK_CAMPAIGN_MAXTIME=60 \
  TARNWICK_CAMPAIGN_PLACE="480,0,0,180@0" TARNWICK_CAMPAIGN_FIRE=1 \
  TARNWICK_CAMPAIGN_PROGRESS="$dir/progress5/campaign.txt" bash "$rt_follow" ./tarnwick >out5.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the firing run ended with status $rc"
grep -qF "campaign: placed the player at [480, 0, 0, 180]" tarnwick.log || fail "no placement in the firing run"
grep -qF "script: lsc: command outpost_fire" tarnwick.log || fail "no fire command in the firing run"
grep -qF "script: lsc: holding fire stand" tarnwick.log || fail "the scripts never saw the fire button held"
grep -qF "campaign: sample_launcher landed at [" tarnwick.log || fail "the launcher was not fired"
grep -qF "script: lsc: impact sample_launcher" tarnwick.log || fail "the scripts did not hear the launcher's impact"
[ "$(grep -c -F "campaign: sample_launcher landed at [" tarnwick.log)" = 2 ] || fail "not exactly two launcher rounds landed"
outpost_order "the firing run"

# The mission without level scripts: the map's two enemy soldiers stand at
# their posts, dressed by the level's character script.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" \
  TARNWICK_CAMPAIGN=sp_yard TARNWICK_CAMPAIGN_SHOTS="$dir/shots3" TARNWICK_CAMPAIGN_MAXTIME=3 \
  TARNWICK_CAMPAIGN_PROGRESS="$dir/progress3/campaign.txt" bash "$rt_follow" ./tarnwick >out3.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the yard run ended with status $rc"
grep -qF "campaign: Yard (sp_yard)" tarnwick.log || fail "the yard mission did not start"
grep -qF "campaign: 2 soldiers at their posts" tarnwick.log || fail "the yard's soldiers were not placed"
for name in "Mercenary 1" "Sentry 2"; do
  grep -qE "thirdperson: body for $name \([1-9][0-9]* bones, [1-9][0-9]* meshes\)" tarnwick.log ||
    fail "$name is not dressed from the character script"
done

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" LOCALAPPDATA="$dir/data" LSC_PRINTLN=1 \
  TARNWICK_CAMPAIGN=sp_relay TARNWICK_CAMPAIGN_SHOTS="$dir/shots4" TARNWICK_CAMPAIGN_MAXTIME=3 \
  TARNWICK_CAMPAIGN_PROGRESS="$dir/progress4/campaign.txt" bash "$rt_follow" ./tarnwick >out4.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the relay run ended with status $rc"
for line in "campaign: Relay (sp_relay)" \
    "script: lsc: sp_relay start" \
    'campaign: mission complete (ChangeLevel("sp_yard"))' \
    "campaign: on to sp_yard" \
    "cinematic: sp_yard_load (64x48, 30.00 fps, 45 frames, audio 22050 Hz x1)" \
    "campaign: into sp_yard (movie at frame Some(" \
    "campaign: Yard (sp_yard)" \
    "campaign: 2 soldiers at their posts"; do
  grep -qF -- "$line" tarnwick.log || fail "no line '$line' in the relay run"
done
# One read of the yard's zone, made while the movie played.
[ "$(grep -c -F "parsed sp_yard: " tarnwick.log)" = 1 ] || fail "the yard's zone was not read exactly once"
read_at=$(grep -n -F "parsed sp_yard: " tarnwick.log | head -n 1 | cut -d: -f1)
movie_at=$(grep -n -F "cinematic: sp_yard_load (" tarnwick.log | head -n 1 | cut -d: -f1)
into_at=$(grep -n -F "campaign: into sp_yard (" tarnwick.log | head -n 1 | cut -d: -f1)
yard_at=$(grep -n -F "campaign: Yard (sp_yard)" tarnwick.log | head -n 1 | cut -d: -f1)
[ "$movie_at" -lt "$read_at" ] && [ "$read_at" -lt "$into_at" ] && [ "$into_at" -lt "$yard_at" ] ||
  fail "the yard was not read behind its loading movie (movie $movie_at, read $read_at, into $into_at, yard $yard_at)"
# The movie ran to its end: its last frame was on screen when the run went on.
grep -qF "campaign: into sp_yard (movie at frame Some(44) of 45)" tarnwick.log ||
  fail "the run went on before the movie ended: $(grep -F "campaign: into sp_yard" tarnwick.log)"
echo "campaign run: ok"
