#!/usr/bin/env bash
# Two starts of the program on the sample install in a virtual display,
# driven by the UI screenshot driver. The first creates a profile from the
# profile menu (it becomes the active one), changes a setting in the options
# menu, sets up the private match (mode, time limit, a bot on each team) and
# starts it from the lobby; the second start reads the profile and its
# setting back and changes the setting again.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_show_output=1
rt_log_lines=all
stats=profile/profiles/runtester/stats.txt

# The base game's menu style: the labels pressed are its menus' buttons
# (the new style shows its own pages in their place).
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="~@ui_menustyle=classic,player_profile#Create Profile@ui_playerprofilenamenew=Run Tester,options#Invert Mouse,~@ui_menustyle=classic,private_match#Next Mode,private_match#Next Time Limit,private_match#Add Friendly Bot,private_match#Add Enemy Bot,private_match#Start Match" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install"
grep -qF 'ui: profile "Run Tester" created (runtester)' tarnwick.log || fail "the profile was not created (exit status $rc)"
grep -qF 'ui: profile "Run Tester" in use' tarnwick.log || fail "the new profile was not switched to"
[ "$(cat profile/profile.txt 2>/dev/null)" = runtester ] || fail "profile.txt does not name the new profile"
grep -qx "dvar tarnwick_player_name Run Tester" "$stats" || fail "the profile's stats file lacks its name"
grep -qx "dvar m_invert 1" "$stats" || fail "the changed setting was not saved with the profile"
grep -q "ui: starting " tarnwick.log || fail "the lobby did not start the match"
grep -qF "ui: private match: Free-for-all, 15 minutes, score limit 30, Regular bots: 1 and 1" tarnwick.log ||
  fail "the match did not start with the lobby's settings"

mv tarnwick.log first.log
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots2 TARNWICK_UIMENUS="options#Invert Mouse" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the second start did not load the menus (exit status $rc)"
# The setting read back as 1 from the profile, so the press turned it off.
grep -qx "dvar m_invert 0" "$stats" || fail "the second start did not read the profile's setting back"
[ "$(cat profile/profile.txt)" = runtester ] || fail "the second start changed the active profile"
echo "lobby run: ok"
