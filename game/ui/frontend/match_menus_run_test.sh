#!/usr/bin/env bash
# Starts the program without --map in a virtual display with a sample
# install written with the base game's in-match menus, and opens through
# the UI screenshot driver the class choice, the team choice and the pause
# menu (each opens as its "next_match|" copy), the kill-streak choice and
# the profile chooser: each is photographed as a painted screen unlike the
# one before it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
writer=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
"$writer" "$dir/install" --match-menus >/dev/null || fail "no sample install with the in-match menus"
install=$dir/install
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_UIMENUS="main_text,changeclass,team_marinesopfor,class,next_streaks,player_profile" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -Eq "ui: no menu (changeclass|team_marinesopfor|class|next_streaks|player_profile)" tarnwick.log &&
  fail "a menu the screens are made from was missing"
dumped() { grep -F "UIDUMP" tarnwick.log | grep -qF "$1" || fail "the menu $1 was never open"; }
for menu in "next_match|changeclass" "next_match|team_marinesopfor" "next_match|class" next_streaks next_profiles; do
  dumped "$menu"
done
shots=(2_main_text 3_changeclass 4_team_marinesopfor 5_class 6_next_streaks 7_player_profile)
for shot in "${shots[@]}"; do
  [ -f "shots/$shot.png" ] || fail "no screenshot $shot.png (exit status $rc)"
  read -r width height colours <<<"$("$check" "shots/$shot.png")"
  [ "${colours:-0}" -ge 50 ] || fail "the screenshot $shot.png is blank or uniform (${width:-?}x${height:-?}, ${colours:-0} colours)"
done
for i in 1 2 3 4 5; do
  cmp -s "shots/${shots[i-1]}.png" "shots/${shots[i]}.png" && fail "${shots[i]} looks like ${shots[i-1]}"
done
echo "match menus run: ok (exit status $rc)"
