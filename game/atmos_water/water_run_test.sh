#!/usr/bin/env bash
# The map's water in a headless match on the sample map: the puddle is
# handed to the package and replaced by its modern water; with the map's
# modern water switched off in the tuning file nothing is replaced.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"

run() { rt_run TARNWICK_SIM=6 TARNWICK_TUNING="$dir/tuning.txt" --map mp_drillyard; }

printf '' >tuning.txt
run
grep -qF "nimbra: modern water replaces 1 surfaces" tarnwick.log || fail "no line 'nimbra: modern water replaces 1 surfaces'"
[ "$(grep -c "nimbra: modern water replaces" tarnwick.log)" = 1 ] || fail "the puddle was replaced more than once"
if grep -E "error|panic" tarnwick.log | grep -qiE "nimbra|water"; then fail "an error of the water"; fi
# The water's own stages (the waves' vertex stage among them) build.
if grep -F "material shader" tarnwick.log | grep -qF "modern_water"; then fail "the water's shaders failed"; fi

printf 'water.modern.mp_drillyard = 0\n' >tuning.txt
run
if grep -qF "nimbra: modern water replaces" tarnwick.log; then fail "water replaced with the map's modern water off"; fi
echo "water run: ok"
