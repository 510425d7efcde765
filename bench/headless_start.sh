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
  python3 - "$dir/out.txt" <<'PY'
import datetime, sys
lines = open(sys.argv[1], errors="replace").read().splitlines()
def at(line): return datetime.datetime.fromisoformat(line.split()[0].rstrip("Z"))
ready = [l for l in lines if "map ready in" in l]
shown = [l for l in lines if "settle: match shown after" in l]
if ready and shown: print("span %.3f s (%s)" % ((at(shown[0]) - at(ready[0])).total_seconds(), shown[0].split("settle: ")[1]))
else: print("no span: the match was never shown")
PY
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
n=0
for program in "$@"; do
  n=$((n + 1))
  awk -v n="$n" -v p="$program" '$1 == n && $3 == "s" { v[++k] = $2 }
    END { if (!k) { print p ": no spans"; exit }
          asort(v); m = (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
          printf "%s: median %.3f s, %.3f-%.3f s over %d starts\n", p, m, v[1], v[k], k }' "$work/spans"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
