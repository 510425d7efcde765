#!/usr/bin/env bash
# Two headless matches on the sample map with TARNWICK_PERF: without "nofx"
# the report counts effect draws (the bots' shots make effects); with it
# every report counts none, the batches being hidden.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$1" "$2"
line='perf: effect draws per frame [0-9]+\.[0-9], [0-9]+\.[0-9] sprites'
# run WORDS: a match with TARNWICK_PERF=WORDS until its log holds a report
# that counted effect draws (without "nofx"), or (with it) as many reports
# as the run without it needed, four at least; its log is kept as WORDS.log.
reports=4
run() {
  local words=$1 pid cond drawn
  rm -f tarnwick.log
  if [ -n "$words" ]; then
    cond="[ \$(grep -Ec -- '$line' tarnwick.log 2>/dev/null) -ge $reports ]"
  else
    drawn="grep -Eq -- 'perf: effect draws per frame ([1-9][0-9]*\.[0-9]|0\.[1-9])' tarnwick.log 2>/dev/null"
    # Twenty reports without one are enough to call it a failure.
    cond="$drawn || [ \$(grep -Ec -- '$line' tarnwick.log 2>/dev/null) -ge 20 ]"
  fi
  env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_PROFILEDIR="$dir/profile" TARNWICK_PERF="$words" \
    ./tarnwick --map mp_drillyard >out.txt 2>&1 &
  pid=$!
  rt_until "$pid" "$cond"
  rt_stop "$pid"
  cp tarnwick.log "${words:-plain}.log" 2>/dev/null
  if [ -n "$words" ]; then eval "$cond"; else eval "$drawn"; fi ||
    fail "TARNWICK_PERF=\"$words\": no report of effect draws as wanted"
}
run ""
grep -Eq -- "perf: leaving out Without \{.* fx: false," plain.log || fail "plain run: fx switch not off"
n=$(grep -Ec -- "$line" plain.log)
[ "$n" -gt "$reports" ] && reports=$n
run "nofx"
grep -Eq -- "perf: leaving out Without \{.* fx: true," nofx.log || fail "nofx run: fx switch not on"
counted=$(grep -Eo -- "$line" nofx.log)
bad=$(echo "$counted" | grep -Ev 'per frame 0\.0, 0\.0 sprites')
[ -z "$bad" ] || fail "nofx run counted effect draws: $bad"
echo "$(grep -Ec -- "$line" plain.log) reports without nofx (effects drawn), $(echo "$counted" | wc -l) with it (none)"
echo "perf nofx run: ok"
