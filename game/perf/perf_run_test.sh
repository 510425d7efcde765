#!/usr/bin/env bash
# A headless match on the sample map with TARNWICK_PERF and TARNWICK_SETAT:
# the switch line at start, the timed setting, and after the 10-second
# warm-up the frame, change, CPU and GPU report lines, and every 300 steps
# the collider trees' summary, in their formats.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
rt_log_lines=all
# The run's profile is its own (the stats it saves as it leaves the match
# land in it), never the account's.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/profile" \
  TARNWICK_PERF="noshadows, nossao" TARNWICK_SETAT="0:r_shadows=low;1:no_such_setting=1" \
  ./tarnwick --map mp_drillyard >out.txt 2>&1 &
pid=$!
# The collider trees' summary comes after 300 frames: on a loaded machine
# that is minutes of slow frames, each logged as progress.
rt_until "$pid" 'grep -q "perf: gpu ms by pass, " tarnwick.log 2>/dev/null && grep -q "perf: collider trees moved" tarnwick.log' ||
  fail "the report lines never came (the run stalled or ended)"
# Ended as a player ends it, waited on while it makes progress.
rt_stop "$pid"
[ -f "$dir/profile/stats.txt" ] || fail "the run saved no stats into its own profile folder"
num='[0-9]+\.[0-9]{2}'
for line in \
  "perf: leaving out Without \{ vsync: false, shadows: true, ssao: true, viewmodel: false, vm_post: false, offscreen: false, clutter_shadows: false, fx: false, cascades2: false, prop_shadows: false, props: false, ads: false \}" \
  "set at 0 s: r_shadows = low" \
  "set at 1 s: no_such_setting = 1" \
  "perf: frame $num ms avg \([0-9]+ fps\), median $num, p95 $num, worst $num; [0-9]+ entities \([0-9]+ meshes, [0-9]+ not casting shadows, [0-9]+ UI nodes, [0-9]+ colliders, [0-9]+ sounds\), [0-9]+ pawns" \
  "perf: per frame [0-9]+ UI nodes changed, [0-9]+\.[0-9] images, [0-9]+\.[0-9] materials, [0-9]+\.[0-9] meshes added or modified" \
  "perf: cpu $num ms main update, $num ms render schedule \(waits included\), [0-9]+\.[0-9] Mcycles all threads \(per frame\)" \
  "perf: thread Mcycles per frame: main [0-9]+\.[0-9], render [0-9]+\.[0-9]" \
  "perf: gpu $num ms a frame in timed passes, average of this report's [0-9]+ frames \([0-9]+ timed\)" \
  "perf: gpu ms by pass, average of the frames it was drawn in this report: " \
  "perf: [0-9]+ directional lights: " \
  "perf: collider trees moved per step: dynamic [0-9]+\.[0-9]/[0-9]+, kinematic [0-9]+\.[0-9]/[0-9]+, static [0-9]+\.[0-9]/[1-9][0-9]*, standalone [0-9]+\.[0-9]/[0-9]+"; do
  grep -Eq -- "$line" tarnwick.log || fail "missing report line: $line"
done
# Rebuilds are summed up once a report period, never a line a step.
grep -q "proxies moved (rebuild)" tarnwick.log && fail "a collider tree rebuild line for a single step"
echo "perf run: ok"
