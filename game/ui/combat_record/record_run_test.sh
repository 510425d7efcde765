#!/usr/bin/env bash
# The combat record on the sample install in a virtual display, driven by
# the UI screenshot driver over a profile that has kills and a weapon
# record: the record opens (its Gold mastery for the M16 is awarded at
# start), the Calling Cards tab equips First Blood, the Identity tab saves a
# name and clan tag, the emblem editor clears and saves the emblem, and the
# Weapons tab is shown; the profile's stats file keeps each of them and
# every page is photographed.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_show_output=1
stats=profile/stats.txt
mkdir -p profile
printf '2303 30\n2305 0\n2308 60\n2314 3725\ndvar tarnwick_weapon_m16_kills 200\ndvar tarnwick_weapon_m16_heads 160\n' >"$stats"

steps="combat_record#Calling Cards,#First Blood,#Identity,#Save Name & Clan Tag@cr_name_draft=Run Tester;cr_clan_draft=[RT],#Edit Emblem,#Clear,#Save Emblem,#Weapons"
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIMENUS="$steps" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install (exit status $rc)"
grep -q "ui shot: nothing labelled" tarnwick.log && fail "a button of the combat record was missing"
grep -qF "mastery: M16A4 Gold completed (+1000 XP)" tarnwick.log || fail "no Gold award for the M16"
grep -qx "dvar tarnwick_calling_card first_blood" "$stats" || fail "the stats file lacks the calling card"
grep -qx "dvar tarnwick_player_name Run Tester" "$stats" || fail "the stats file lacks the player name"
grep -qx "dvar tarnwick_clan_tag RT" "$stats" || fail "the clan tag was not cleaned and saved"
grep -qx "dvar tarnwick_emblem $(printf '0%.0s' $(seq 256))" "$stats" || fail "the cleared emblem was not saved"
grep -qx "7183 1" "$stats" || fail "the M16's Gold award marker is not stored"
for n in 2 4 6 8 9; do
  ls shots/${n}_*.png >/dev/null 2>&1 || fail "no picture of step $n"
done
echo "record run: ok"
