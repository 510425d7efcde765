#!/usr/bin/env bash
# XP, ranks and a challenge in a headless match on the generated warren with
# one enemy bot, a fresh profile folder and a 25-second time limit: the
# streak harness credits the player's kills (three, then two more of the
# same bot), the kills and the UAV call give XP, 30 XP is the promotion to
# rank 1 (which unlocks the AK-47), the fifth kill of the bot completes the sample's one challenge,
# the match ends by the clock with its bonus, and the profile's stats file
# holds the counts and the XP the log gave.
# Then the challenge test on a new profile: the player's gun is named and
# its unlock stat logged at 4 s, the scripted kill of the bot at 5 s gives
# kill XP and completes the gun's marksman and expert challenges (prepared
# one short), whose attachment changes the gun's unlock value, the captures
# make their folder (parents and all) and the run ends by itself with success.
# Under a display (a virtual one where there is none) the challenge test
# answers the sample's class menu at the spawn and its three captures show
# the notices it exists to show, in the notices' yellow over the upper middle
# of the view: the completed challenge twice, then the promotion. Then the
# notice test there: its first three captures show the promotion notice over
# the match (the streak notices, the death screen, the scoreboard drawn
# before each), the fourth the pause menu it opens.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
image_check=$3
rt_scratch
# A hard link where it can be (the program is large); the log file is written beside it.
rt_program "$exe"
cd "$dir"
fail() { echo "$1"; echo "--- log:"; grep -E "progression|ui: |challenges" tarnwick.log 2>/dev/null | tail -60; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/data" TARNWICK_SIM=40 \
  TARNWICK_TIMELIMIT=25 TARNWICK_STREAKTEST="$dir/shots" bash "$rt_follow" ./tarnwick --map mp_warren --bots 1 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the run ended with status $rc"
log=tarnwick.log
for line in "ui: unlocks: harnak" "progression: +30 XP" "progression: 30 XP is rank 1 (was 0), 4 table rows" \
  "progression: promoted to Private First Class (level 2, 30 XP)" "progression: New Weapon: AK-47" \
  "progression: challenge completed: Rival (+25 XP)"; do
  grep -qF "$line" "$log" || fail "no line '$line'"
done
grep -Eq "progression: match bonus [0-9]+ \((a win|a loss|no result), [0-9]+s played\)$" "$log" ||
  fail "no match bonus line"

stats="$dir/data/stats.txt"
[ -f "$stats" ] || fail "no stats file at the match end"
stat() { sed -nE "s/^$1 (-?[0-9]+)$/\1/p" "$stats"; }
grep -qx "dvar tarnwick_unlocks harnak" "$stats" || fail "the stats file lacks the unlock mode"
kills=$(stat 2303)
[ -n "$kills" ] && [ "$kills" -ge 5 ] || fail "the stats file has ${kills:-no} kills, not 5 or more"
[ "$(stat 3100)" = 255 ] || fail "the challenge's state is $(stat 3100), not 255 (done)"
rank=$(stat 2350)
[ -n "$rank" ] && [ "$rank" -ge 1 ] || fail "the stats file's rank is ${rank:-none}"
# The rank table unlocks the AK-47 at rank 1 and Stopping Power at rank 2.
[ $(( $(stat 3060) & 1 )) = 1 ] || fail "the AK-47's unlock stat is $(stat 3060) at rank $rank"
[ "$(stat 150)" = "$(( rank >= 2 ? 1 : 0 ))" ] || fail "the perk's unlock stat is $(stat 150) at rank $rank"
# Every XP the log gave: the gains, the challenge and the bonus.
want=$(sed -nE 's/.*progression: \+([0-9]+) XP$/\1/p; s/.*progression: challenge completed: .* \(\+([0-9]+) XP\)$/\1/p;
  s/.*progression: match bonus ([0-9]+) .*/\1/p' "$log" | awk '{ s += $1 } END { print s + 0 }')
[ "$(stat 2301)" = "$want" ] || fail "the stats file has $(stat 2301) XP, the log gave $want"
[ "$(stat 2302)" = "$want" ] || fail "the score total is $(stat 2302), not $want"

mv tarnwick.log first.log
# The captures need a window; without a display the script runs headless and
# only its log is checked.
shown=
if command -v Xvfb >/dev/null || [ -n "${DISPLAY:-}" ]; then shown=1; fi
run_shown() {
  if [ -n "$shown" ]; then
    env TARNWICK_UIDUMP=1 TARNWICK_RES=640x360 "$@" "$with_display" "$rt_follow" ./tarnwick --map "$map" --bots "$bots"
  else
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" bash "$rt_follow" ./tarnwick --map "$map" --bots "$bots"
  fi
}
# The share of a capture's upper middle in the notices' yellow title colour.
yellow() {
  "$image_check" "$1" --near 236 196 72 16 0.3 0.28 0.7 0.36 || fail "unreadable capture $1"
}
# A capture shows a notice: a title's worth of its yellow, where a menu over
# the view leaves none.
notice_shown() {
  local share
  share=$(yellow "$1")
  awk -v s="$share" 'BEGIN { exit !(s >= 0.01) }' || fail "$2 ($share of the upper middle in the notices' yellow)"
}
# The line of the log that says capture $1 was saved; the text $2 drawn
# (TARNWICK_UIDUMP) after line $3 and before it.
saved_at() { grep -nF "render: screenshot saved to $1" "$log" | head -n 1 | cut -d: -f1; }
drawn_before() {
  local at
  at=$(grep -nxE ".* ui text: $2" "$log" | cut -d: -f1 | awk -v from="$3" -v to="$1" '$1 > from && $1 < to' | head -n 1)
  [ -n "$at" ] || fail "$4"
}

map=mp_warren bots=1 run_shown HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/data2" \
  TARNWICK_CHALLENGETEST="$dir/captures/challenges" >out2.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the challenge test ended with status $rc"
named=$(grep -nE "challenge test: [a-z0-9]+, unlocks (Some\(-?[0-9]+\)|None)$" "$log" | head -n 1 | cut -d: -f1)
[ -n "$named" ] || fail "the challenge test did not name the player's gun"
grep -qE "challenge test: unlocks now (Some\(-?[0-9]+\)|None)$" "$log" || fail "the challenge test logged no unlocks after the kill"
killed=$(grep -nF "progression: +10 XP" "$log" | head -n 1 | cut -d: -f1)
[ -n "$killed" ] && [ "$killed" -gt "$named" ] || fail "the scripted kill gave no XP after the gun was named"
# The gun's marksman and expert challenges were one short: the headshot
# completes both, and the marksman's attachment raises the gun's unlock value.
for line in "progression: challenge completed: Marksman (+50 XP)" "progression: challenge completed: Expert (+50 XP)"; do
  at=$(grep -nF "$line" "$log" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] && [ "$at" -gt "$named" ] || fail "no line '$line' after the gun was named"
done
before=$(sed -nE 's/.*challenge test: [a-z0-9]+, unlocks (.*)$/\1/p' "$log" | head -n 1)
after=$(sed -nE 's/.*challenge test: unlocks now (.*)$/\1/p' "$log" | head -n 1)
[ "$before" != "$after" ] || fail "the gun's unlock value stayed $before after its challenges"
[ -d "$dir/captures/challenges" ] || fail "the captures did not make their folder"
if [ -z "$shown" ]; then
  echo "progression run: ok ($kills kills, $want XP, rank $rank; the challenge test ran headless: no display)"
  exit 0
fi
c="$dir/captures/challenges"
for n in 2_first 3_second 4_promoted; do
  [ -f "$c/challenge_$n.png" ] || fail "no capture challenge_$n.png"
done
first=$(saved_at "$c/challenge_2_first.png")
second=$(saved_at "$c/challenge_3_second.png")
promoted=$(saved_at "$c/challenge_4_promoted.png")
[ -n "$first" ] && [ -n "$second" ] && [ -n "$promoted" ] || fail "a challenge capture was never saved"
drawn_before "$first" "CHALLENGE COMPLETED!" 0 "no challenge notice was drawn before the first capture"
drawn_before "$first" "Marksman" 0 "the marksman challenge's notice was not drawn before the first capture"
drawn_before "$second" "Expert" "$first" "the expert challenge's notice was not drawn before the second capture"
drawn_before "$promoted" "PROMOTED!" "$second" "no promotion notice was drawn before the last capture"
notice_shown "$c/challenge_2_first.png" "the first capture shows no challenge notice"
notice_shown "$c/challenge_3_second.png" "the second capture shows no challenge notice"
notice_shown "$c/challenge_4_promoted.png" "the last capture shows no promotion notice"
mv tarnwick.log challenges.log

# The notice test on the sample install, with its class menu answered at the
# spawn, and no bots: its death and its notices are the script's own.
map=mp_drillyard bots=0 run_shown HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/data3" \
  TARNWICK_NOTICETEST="$dir/captures/notices" >out3.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the notice test ended with status $rc"
n="$dir/captures/notices"
for k in 1 2 3 4; do
  [ -f "$n/n$k.png" ] || fail "no capture n$k.png"
done
n1=$(saved_at "$n/n1.png") n2=$(saved_at "$n/n2.png") n3=$(saved_at "$n/n3.png") n4=$(saved_at "$n/n4.png")
[ -n "$n1" ] && [ -n "$n2" ] && [ -n "$n3" ] && [ -n "$n4" ] || fail "a notice capture was never saved"
drawn_before "$n1" "PROMOTED!" 0 "the promotion notice was not drawn before n1"
drawn_before "$n1" "3 KILL STREAK!" 0 "the streak reward notice was not drawn before n1"
drawn_before "$n2" "Killed by Sample Killer" "$n1" "the death screen was not drawn before n2"
drawn_before "$n3" "SCORE" "$n2" "the scoreboard was not drawn before n3"
drawn_before "$n4" "PAUSED" "$n3" "the pause menu was not drawn before n4"
for k in 1 2 3; do
  notice_shown "$n/n$k.png" "n$k shows no promotion notice over the match"
done
echo "progression run: ok ($kills kills, $want XP, rank $rank; the challenge and notice tests' captures show their notices)"
