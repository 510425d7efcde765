#!/usr/bin/env bash
# The run tests' look for an area's faults in a log (rt_logged_faults in
# run-test-common.sh): a warning or error line naming the area, or a line of
# the area saying it failed, is found; the area's name inside a longer word,
# a file name or a folder of a path (a checkout called "modernhud") is not.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/run-test-common.sh"
rt_scratch
bad=0
while IFS='|' read -r want line; do
  printf '%s\n' "$line" >"$dir/log"
  if rt_logged_faults hud "$dir/log" >/dev/null; then got=found; else got=clean; fi
  [ "$got" = "$want" ] || { echo "want $want, got $got: $line"; bad=1; }
done <<'CASES'
found|2027-01-03T06:30:14Z warning hud: unreadable manifest
found|2027-01-03T06:30:14Z error tarnwick::ui::hud: no font
found|2027-01-03T06:30:14Z info hud test: the notice failed
found|2027-01-03T06:30:14Z info hud: can't place the minimap
clean|2027-01-03T06:30:14Z info hud test: hit confirmed
clean|2027-01-03T06:30:14Z warning wardrobe: reading /work/wt/modernhud/build/zone/mp_grindle.ff: No such file or directory
clean|2027-01-03T06:30:14Z warning model: /src/game/ui/hud/missing.png failed
clean|2027-01-03T06:30:14Z info render: screenshot saved to /tmp/x/shots/hud.png
clean|2027-01-03T06:30:14Z error perf: TARNWICK_PERF=nohud failed
CASES
[ "$bad" = 0 ] && echo "logged faults: ok"
exit "$bad"
