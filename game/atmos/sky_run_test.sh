#!/usr/bin/env bash
# The dynamic sky and the sun shafts in headless matches on the sample map:
# TARNWICK_SKY turns the sky on (lower-cased), with the map's screen clouds
# tuned on for the cloud package; set but empty it leaves the classic sky.
# TARNWICK_VOLUMETRIC=high sets the shafts up on the map's sun. The
# atmosphere test runs its one variant and view, logs it and ends the run by
# itself; the scout logs where it starts and what it found.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

run() { rt_run TARNWICK_SIM=8 TARNWICK_TUNING="$dir/tuning.txt" "$@" --map mp_drillyard; }

printf 'sky.screen_clouds.mp_drillyard = 1\n' >tuning.txt
# The clouds' noise is made on a worker thread, in seconds on a busy machine:
# this run lasts until its line, not a set time.
rm -f tarnwick.log
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=600 TARNWICK_TUNING="$dir/tuning.txt" \
  TARNWICK_SKY=DYNAMIC ./tarnwick --map mp_drillyard >out.txt 2>&1 &
rt_wait_for $! tarnwick.log "atmos: cloud noise made in " "sky: dynamic"
grep -qF "sky: dynamic" tarnwick.log || fail "no line 'sky: dynamic'"
grep -Eq "atmos: cloud noise made in [0-9]+\.[0-9] s$" tarnwick.log || fail "the clouds' noise was not made"
if grep -E "error|panic" tarnwick.log | grep -qiE "sky|cloud|nimbra"; then fail "an error of the sky or the clouds"; fi

run TARNWICK_SKY= TARNWICK_VOLUMETRIC=high
if grep -qF "sky: dynamic" tarnwick.log; then fail "an empty TARNWICK_SKY turned the dynamic sky on"; fi
grep -Eq "volumetric lighting: High \(live sun [0-9.]+ lux\)$" tarnwick.log ||
  fail "no line 'volumetric lighting: High (live sun ... lux)'"
rt_headless TARNWICK_TUNING="$dir/tuning.txt" TARNWICK_ATMOSTEST="$dir/photos" \
  TARNWICK_ATMOSVARIANTS="dynamic:high, bogus" TARNWICK_ATMOSVIEWS="sun:10" TARNWICK_ATMOSSCOUT=1 --map mp_drillyard
[ "$rc" = 0 ] || fail "the atmosphere test ended with status $rc"
rt_no_class_menu
grep -Eq "atmostest dynamic_high_0: frame [0-9]+\.[0-9]{2} ms, gpu volumetric [0-9]+\.[0-9]{3} ms, god rays [0-9]+\.[0-9]{3} ms, sky [0-9]+\.[0-9]{3} ms$" tarnwick.log ||
  fail "no line 'atmostest dynamic_high_0: frame ... ms, ...'"
[ "$(grep -c "atmostest " tarnwick.log)" = 1 ] || fail "not exactly one photograph line"
grep -Eq "atmos scout: from TARNWICK_SPAWN=-?[0-9.]+,-?[0-9.]+,-?[0-9.]+,0$" tarnwick.log || fail "no scout start line"
grep -Eq "atmos scout: [0-9]+ spots$" tarnwick.log || fail "no scout summary line"
echo "sky run: ok"
