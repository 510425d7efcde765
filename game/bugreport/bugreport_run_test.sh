#!/usr/bin/env bash
# The scripted bug report on the sample map under a virtual display: once
# the match shows (the loading card gone, the player alive and held by no
# class menu) the harness presses F10, types its text, takes the extra
# screenshot of the dialog, presses Enter and ends the program. The
# "bugreports" folder of the working folder then holds one text report and
# its screenshot beside it.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$(cd "$3" && pwd) || exit 1
rt_need_display
rt_enter "$exe"
rt_show_output=1
text="the crate floats above the ground"
HARNAK_PATH="$install" TARNWICK_BUGTEST="$text" TARNWICK_BUGTEST_SHOT="$dir/dialog.png" TARNWICK_RES=640x360 \
  "$with_display" "$rt_follow" ./tarnwick --map mp_drillyard --bots 2 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the bug report run ended with status $rc"

reports=(bugreports/*.txt)
[ "${#reports[@]}" -eq 1 ] && [ -f "${reports[0]}" ] || fail "expected one report in bugreports, found: $(ls bugreports 2>&1)"
report=${reports[0]}
shot=${report%.txt}.png
[ -f "$shot" ] || fail "no screenshot beside $report: $(ls bugreports)"
name=$(basename "$report" .txt)
[[ $name =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}_mp_drillyard$ ]] || fail "unexpected report name $name"
grep -q "Bug report saved: bugreports/$name.txt" tarnwick.log || fail "no 'Bug report saved' line in the log"

# The report's lines in order: heading, description, screenshot, then the match record.
expect_line() {  # line number, extended pattern
  local got
  got=$(sed -n "${1}p" "$report")
  [[ $got =~ $2 ]] || { echo "--- report:"; cat "$report"; fail "line $1 of the report is '$got', expected /$2/"; }
}
expect_line 1 '^Bug report [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC$'
expect_line 2 '^$'
expect_line 3 "^What's wrong:$"
expect_line 4 "^$text$"
expect_line 6 "^Screenshot: $name\\.png$"
expect_line 8 '^Map: mp_drillyard$'
# The report is of the match under way, not of its loading card.
expect_line 9 '^Game time: ([1-9][0-9]*\.[0-9]|0\.[1-9]) s$'
expect_line 10 '^Game: .*tarnwick \(file modified at unix time [1-9][0-9]*, version 0\.1\.0\)$'
expect_line 11 '^Game type: Team Deathmatch$'
expect_line 12 '^Score: Marines [0-9]+ - OpFor [0-9]+ \([0-9]+:[0-9]{2} left\)$'
expect_line 13 '^(You \((Allies|Axis)\): at \[-?[0-9]+, -?[0-9]+, -?[0-9]+\], view yaw -?[0-9]+ pitch -?[0-9]+ \(Wrenfall degrees\), (Stand|Crouch|Prone), -?[0-9]+ hp(, dead)?|Spectating.*)$'
expect_line 14 '^Camera: at \[-?[0-9]+, -?[0-9]+, -?[0-9]+\], yaw -?[0-9]+ pitch -?[0-9]+ \(Wrenfall degrees\)$'
expect_line 15 '^Bots:$'
bots=$(tail -n +16 "$report" | grep -Ec '^  [^ ].* (Allies|Axis) at \[-?[0-9]+, -?[0-9]+, -?[0-9]+\], -?[0-9]+ hp: ')
[ "$bots" -ge 2 ] || { echo "--- report:"; cat "$report"; fail "expected a line for each bot, found $bots"; }

# Both pictures are real frames: the screenshot of the match and the one of the dialog.
for f in "$shot" "$dir/dialog.png"; do
  [ -f "$f" ] || fail "no $f"
  read -r w h colours < <("$image_check" "$f") || fail "unreadable $f"
  [ "$colours" -gt 16 ] || fail "$f looks blank: $colours colours in ${w}x$h"
done
echo "bug report run: ok"
