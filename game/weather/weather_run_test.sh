#!/usr/bin/env bash
# The climate in a headless match on the sample map: with rain and a held
# hour in the tuning file a generic showcase preset comes on, the map's sun
# is placed on the day's path and the map's art-script fog is read; with
# snow the snow looks for lamps to glow by; without them the climate stays
# off and the fog is still read.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

run() { rt_run TARNWICK_SIM=12 TARNWICK_TUNING="$dir/tuning.txt" --map mp_drillyard; }

printf 'weather.rain = 1\ntod.hour = 16\nstorm.lightning_rate = 4\n' >tuning.txt
run
grep -qF "climate: showcase on (live)" tarnwick.log || fail "no line 'climate: showcase on (live)'"
grep -Eq "climate: map sun at [0-9]+\.[0-9] h on the path \(turned -?[0-9]+ degrees\), [0-9]+ lux$" tarnwick.log ||
  fail "no line 'climate: map sun at ... h on the path (turned ... degrees), ... lux'"
grep -qF "fog: from 500 units, half way at 3000 more, colour [0.5, 0.55, 0.6]" tarnwick.log ||
  fail "the art script's fog was not read"
if grep -E "error|panic" tarnwick.log | grep -qiE "climate|fog|weather|storm"; then
  fail "an error of the climate, fog or weather"
fi

# Snow: the snow draws look for the map's lamps once.
printf 'weather.snow = 1\ntod.hour = 16\n' >tuning.txt
run
grep -qF "climate: showcase on (live)" tarnwick.log || fail "no showcase preset with snow"
grep -Eq "snow: [0-9]+ lamps to glow by$" tarnwick.log || fail "no line 'snow: ... lamps to glow by'"
[ "$(grep -c "lamps to glow by" tarnwick.log)" = 1 ] || fail "the snow lamps were looked for more than once"
if grep -E "error|panic" tarnwick.log | grep -qiE "rain|snow|weather|render"; then
  fail "an error of the rain, snow or renderer"
fi

# Without the tuning keys no preset is active on this map.
printf '' >tuning.txt
run
grep -qF "climate: showcase off" tarnwick.log || fail "no line 'climate: showcase off'"
if grep -qF "climate: showcase on" tarnwick.log; then fail "a preset came on without its tuning keys"; fi
grep -Eq "climate: map sun at " tarnwick.log || fail "the map's sun is captured on every map"
echo "weather run: ok"
