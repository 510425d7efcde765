#!/usr/bin/env bash
# Bot matches headless, side by side: domination on the sample yard scores
# (a side takes a flag and the score moves), and a team match on the
# generated warren has both teams shooting and hitting, kills in the feed,
# and the bots' behaviour statistics in the simulation log.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_scratch

fail() {
  echo "$1"
  echo "--- output of $2:"
  tail -60 "$dir/$2/out.txt" 2>/dev/null
  exit 1
}

run() {  # name map mode bots seconds
  mkdir -p "$dir/$1"
  rt_program "$exe" "$dir/$1"
  (cd "$dir/$1" && env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=$(($5 + 5)) TARNWICK_TIMELIMIT=$5 \
    bash "$rt_follow" ./tarnwick --map "$2" --mode "$3" --bots "$4" >out.txt 2>&1; echo $? >rc.txt) &
}
# Domination plays until a side has taken a flag and the score has moved,
# and is stopped then: when the first flag falls varies widely from match to
# match (a bot's kill streaks are drawn at random, and a care package's crate
# draws every bot within 30 m of it, on the small yard all of them, for up to
# 20 s), so the match's own end, at 300 s, is only the limit.
d="$dir/dom/out.txt"
dom_scored() {
  grep -Eq 'dom: (Allies|Axis) took [ABC]$' "$d" 2>/dev/null &&
    grep -E 't=[0-9]+s allies [0-9]+ axis [0-9]+ feed=' "$d" | tail -1 | grep -Evq 'allies 0 axis 0 '
}
mkdir -p "$dir/dom"
rt_program "$exe" "$dir/dom"
# The wrapper itself in the background (not a subshell), so that the kill
# below reaches it and it stops the program.
(cd "$dir/dom" && exec env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=305 \
  TARNWICK_TIMELIMIT=300 bash "$rt_follow" ./tarnwick --map mp_drillyard --mode dom --bots 4 >out.txt 2>&1) &
dom_pid=$!
run warren mp_warren war 6 45
rt_follow_files="$d" rt_until "$dom_pid" dom_scored
kill "$dom_pid" 2>/dev/null
wait

rc=$(cat "$dir/warren/rc.txt" 2>/dev/null || echo none)
[ "$rc" = 0 ] || fail "warren: the run ended with status $rc" warren

grep -Eq 'dom: (Allies|Axis) took [ABC]$' "$d" || fail "dom: no flag was taken" dom
grep -Eq 't=[0-9]+s allies [0-9]+ axis [0-9]+ feed=' "$d" || fail "dom: no summary line" dom
grep -E 't=[0-9]+s allies [0-9]+ axis [0-9]+ feed=' "$d" | tail -1 | grep -Evq 'allies 0 axis 0 ' ||
  fail "dom: the score stayed at 0" dom

w="$dir/warren/out.txt"
grep -Eq 'shots/hits by team: \{"(Allies|Axis)": \([1-9][0-9]*, [1-9][0-9]*\), "(Allies|Axis)": \([1-9][0-9]*, [1-9][0-9]*\)\}' "$w" ||
  fail "warren: not both teams shot and hit" warren
grep -q 'feed: ' "$w" || fail "warren: no kills in the feed" warren
for line in 'behaviour looks: ' 'behaviour ads: ' 'behaviour cost: think ' 'behaviour moving: ' 'behaviour stops: ' \
  'behaviour fights: ' 'behaviour: crouched '; do
  grep -q "$line" "$w" || fail "warren: no '$line' line" warren
done
echo "bots match run: ok"
