#!/usr/bin/env bash
# The developer timelines of night vision and the sun flare under a virtual
# display: each photographs its steps into its folder and ends the program.
# The goggles' shots differ from the plain view and the view after them
# matches it again; the look beside the sun differs from the look at it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
image_check=$2
install=$3
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -40 out.txt 2>/dev/null; exit 1; }
if ! command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}" ]; then
  echo "vision timelines run: no display, skipped"
  exit 77
fi
shown() {
  read -r w h colours < <("$image_check" "$1") || fail "unreadable $1"
  [ "$colours" -gt 16 ] || fail "$1 looks blank: $colours colours in ${w}x$h"
}
diff_of() { "$image_check" "$1" "$2" 0 0 1 1 || fail "cannot compare $1 and $2"; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Night vision: off, switching on (to black, powering up), on, and after it is off again.
TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_NVTEST="$dir/nv" TARNWICK_RES=640x360 "$with_display" "$rt_follow" \
  ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the night-vision run ended with status $rc"
rt_no_class_menu
for f in off to_black powering_up on after; do
  [ -f "$dir/nv/$f.png" ] || fail "no nv/$f.png"
  shown "$dir/nv/$f.png"
done
on=$(diff_of "$dir/nv/off.png" "$dir/nv/on.png")
after=$(diff_of "$dir/nv/off.png" "$dir/nv/after.png")
above "$on" 10 || fail "the night look barely changes the view (mean difference $on)"
above 3 "$after" || fail "the view after the goggles differs from before them (mean difference $after)"

# The sun flare: facing the sun, then 15 degrees beside it.
TARNWICK_UIDUMP=1 HARNAK_PATH="$install" TARNWICK_SUNTEST="$dir/sun" TARNWICK_RES=640x360 "$with_display" "$rt_follow" \
  ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the sun-flare run ended with status $rc"
rt_no_class_menu
for f in sun beside; do
  [ -f "$dir/sun/$f.png" ] || fail "no sun/$f.png"
  shown "$dir/sun/$f.png"
done
beside=$(diff_of "$dir/sun/sun.png" "$dir/sun/beside.png")
above "$beside" 1 || fail "the view beside the sun is the view at it (mean difference $beside)"
echo "vision timelines run: ok"
