#!/usr/bin/env bash
# Two starts of the program on the sample install in a virtual display,
# driven by the UI screenshot driver. The first designs a camo in the
# custom camo list's third slot (the editor opens on the empty slot, the
# pattern row steps on, the name is typed), saves it and equips it on the
# first custom class's primary weapon; the second start finds the saved
# camo in the list and on the weapon, and takes it off the weapon again.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
rt_need_display
rt_begin "$@"
rt_show_output=1
stats=profile/stats.txt
stat() { sed -nE "s/^$1 (-?[0-9]+)$/\1/p" "$stats"; }

HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots \
  TARNWICK_UIMENUS="tarnwick_camo_picker#3. Empty Slot,#Pattern:,#Save Camo@ccamo_name=Run Camo,#3. Run Camo,tarnwick_camo_picker" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the menus were not loaded from the sample install (exit status $rc)"
grep -q "ui shot: nothing labelled" tarnwick.log && fail "a button of the camo screens was missing"
# Blobs stepped on to Tiger Stripes; three colours, 100%, 0 degrees, Matte.
grep -qx "dvar tarnwick_ccamo_2 7,3,60683a.846642.181816.baa074,4,0,0,Run Camo" "$stats" ||
  fail "the stats file lacks the saved camo"
[ "$(stat 209)" = 302 ] || fail "the class weapon's camo is $(stat 209), not 302 (slot 3)"
[ -f shots/6_tarnwick_camo_picker.png ] || fail "no picture of the camo list"

mv tarnwick.log first.log
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots2 \
  TARNWICK_UIMENUS="tarnwick_camo_picker#3. Run Camo,tarnwick_camo_picker#Remove Camo" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
grep -Eq "ui: [0-9]+ menus, " tarnwick.log || fail "the second start did not load the menus (exit status $rc)"
grep -q "ui shot: nothing labelled" tarnwick.log && fail "the second start did not find the saved camo on the list"
case "$(stat 209)" in ""|0) ;; *) fail "Remove Camo left the class weapon's camo at $(stat 209)" ;; esac
grep -qx "dvar tarnwick_ccamo_2 7,3,60683a.846642.181816.baa074,4,0,0,Run Camo" "$stats" ||
  fail "the second start lost the saved camo"
echo "camo run: ok"
