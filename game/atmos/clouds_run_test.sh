#!/usr/bin/env bash
# The cloud package in a headless match on the sample map: the noise
# volumes are built on their worker while the match runs and the worker
# reports their build time; nothing of the package logs an error.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }

# The worker takes seconds on a busy machine: the match runs until its line
# (or its end, 600 s of play), then is stopped.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=600 \
  ./tarnwick --map mp_drillyard >out.txt 2>&1 &
pid=$!
rt_follow "$pid" tarnwick.log "atmos: cloud noise made in "
if ! kill "$pid" 2>/dev/null; then
  wait "$pid"
  rc=$?
  [ "$rc" = 0 ] || fail "the run ended with status $rc"
fi
wait "$pid" 2>/dev/null
grep -Eq "atmos: cloud noise made in [0-9]+\.[0-9] s$" tarnwick.log ||
  fail "no line 'atmos: cloud noise made in ... s'"
if grep -E "error|panic" tarnwick.log | grep -qiE "cloud|nimbra|ssr"; then
  fail "an error of the clouds or the reflections"
fi
echo "clouds run: ok"
