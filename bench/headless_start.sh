#!/usr/bin/env bash
# The headless start's span from the map's being ready to the match shown:
# the seconds from the log's "map ready in" to "settle: match shown after"
# of a headless --map start on the sample map, for one or more builds run in
# turn, each start with a fresh per-user folder (as a player's first start,
# and the suite's runs, find it: the clouds' noise is made again each time).
#
#   bench/headless_start.sh INSTALL CORES RUNS PROGRAM...
#
# CORES: taskset's list, e.g. 10,11. HEADLESS_BOTS: the --bots argument,
# "default" for none (the default: the match's own bots). HEADLESS_BUSY: that
# many busy loops pinned to the same cores beside each start (a machine
# whose other work takes those cores), 0 by default. Each program is stopped
# once it logs the line, or after 60 s. Prints each start's span and settle
# line, then each program's median and range.
set -u
[ $# -ge 4 ] || { sed -n 2,16p "$0"; exit 2; }
install=$(realpath "$1"); cores=$2; runs=$3; shift 3
here=$(cd "${BASH_SOURCE[0]%/*}" && pwd)
bots=${HEADLESS_BOTS:-default}
busy=${HEADLESS_BUSY:-0}
bot_args=()
[ "$bots" = default ] || bot_args=(--bots "$bots")
work=$(mktemp -d)
loops=()
stop_loops() {
  local p
  for p in "${loops[@]}"; do kill "$p" 2>/dev/null; done
  loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT
for ((i = 0; i < busy; ++i)); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  loops+=("$!")
done
one() {  # program -> the span line
  local program=$1 dir="$work/run" pid i
  rm -rf "$dir"
  mkdir -p "$dir/data"
  (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
    taskset -c "$cores" "$program" --map mp_drillyard "${bot_args[@]}" >"$dir/out.txt" 2>&1) &
  pid=$!
  for ((i = 0; i < 600; ++i)); do
    sleep 0.1
    grep -q "settle: match shown after" "$dir/out.txt" && break
    kill -0 "$pid" 2>/dev/null || break
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  "$here/log_span.py" "$dir/out.txt" span
}
for ((r = 1; r <= runs; ++r)); do
  n=0
  for program in "$@"; do
    n=$((n + 1))
    line=$(one "$(realpath "$program")")
    echo "$program run $r (load $(cut -d' ' -f1 /proc/loadavg)): $line"
    echo "$n ${line#span }" >>"$work/spans"
  done
done
python3 - "$work/spans" "$@" <<'PY'
import statistics, sys
spans = {}
for line in open(sys.argv[1]):
    n, value, unit = line.split()[:3]
    if unit == "s": spans.setdefault(int(n), []).append(float(value))
for n, program in enumerate(sys.argv[2:], 1):
    v = sorted(spans.get(n, []))
    if v: print("%s: median %.3f s, %.3f-%.3f s over %d starts" % (program, statistics.median(v), v[0], v[-1], len(v)))
    else: print("%s: no spans" % program)
PY
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
