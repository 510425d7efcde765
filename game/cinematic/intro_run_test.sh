#!/usr/bin/env bash
# The intro under a virtual display with the sample install: a first start
# with TARNWICK_TESTFEATURES=1 plays the sample's QZ_logo video over the
# front end (the two intro videos the sample lacks are reported and skipped)
# and writes the marker; a start with TARNWICK_CINEMATIC and the screenshot
# harness photographs the video as it plays and ends by itself.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_need_display
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; echo "--- log:"; cat tarnwick.log 2>/dev/null; exit 1; }

# 1. The intro, once per user.
# The program runs under the display's own shell, so that stopping it once
# its last line is there leaves nothing behind.
first_start() {
  ./tarnwick >out.txt 2>&1 &
  rt_wait_for $! tarnwick.log "cinematic: .*wrenfall_intro.rlv not found"
  return 0
}
export -f first_start
rt_export_waits
env -u TARNWICK_CINEMATIC HARNAK_PATH="$install" LOCALAPPDATA="$dir/appdata" TARNWICK_TESTFEATURES=1 \
  "$with_display" bash -c first_start
grep -q "cinematic: QZ_logo (64x48, 30.00 fps, 30 frames, audio 22050 Hz x1)" tarnwick.log || fail "the intro video did not start"
q=$(grep -n "cinematic: QZ_logo (" tarnwick.log | head -1 | cut -d: -f1)
p=$(grep -n "cinematic: .*pellmont.rlv not found" tarnwick.log | head -1 | cut -d: -f1)
w=$(grep -n "cinematic: .*wrenfall_intro.rlv not found" tarnwick.log | head -1 | cut -d: -f1)
[ -n "$p" ] && [ -n "$w" ] || fail "the queue did not go on after the first video"
[ "$q" -lt "$p" ] && [ "$p" -lt "$w" ] || fail "the intro videos came out of order"
[ "$(cat "$dir/appdata/tarnwick/intro_played" 2>/dev/null)" = 1 ] || fail "no intro marker written"

# 2. A second start finds the marker: no intro. The intro would start before
# the first frame is drawn; the start is followed until the renderer is up
# and the sky's cloud noise (made, or read from the first start's cache) is in.
second_start() {
  ./tarnwick >out.txt 2>&1 &
  rt_wait_for $! tarnwick.log "render: using " "atmos: cloud noise (made in|read from) "
}
export -f second_start
rm -f tarnwick.log
env HARNAK_PATH="$install" LOCALAPPDATA="$dir/appdata" TARNWICK_TESTFEATURES=1 \
  "$with_display" bash -c second_start || fail "the second start did not reach its first frames"
if grep -q "cinematic: QZ_logo" tarnwick.log; then fail "the intro played a second time"; fi

# 3. One video with the screenshot harness: shots while it plays, then the end.
rm -f tarnwick.log
HARNAK_PATH="$install" LOCALAPPDATA="$dir/appdata" TARNWICK_CINEMATIC=QZ_logo TARNWICK_CINEMATIC_SHOTS="$dir/shots" \
  TARNWICK_CINEMATIC_EVERY=0.3 "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the screenshot harness did not end the program with success (status $rc)"
ls shots/000_f00000.png >/dev/null 2>&1 || ls shots/000_f0000*.png >/dev/null 2>&1 || fail "no first shot"
[ "$(ls shots | wc -l)" -ge 2 ] || fail "fewer than two shots of a one-second video"
first=$(ls shots | head -1)
last=$(ls shots | tail -1)
cmp -s "shots/$first" "shots/$last" && fail "the shown frame never changed ($first, $last)"
echo "intro run: ok"
