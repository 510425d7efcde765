#!/usr/bin/env bash
# The windowed settle hold: the seconds from the log's "map ready in" to
# "settle: match shown after" of a windowed match on the sample map
# (640x360, --bots 0 unless SETTLE_RES and SETTLE_BOTS say otherwise), for
# one or more builds run in turn, each with its own per-user folders
# (XDG_DATA_HOME, XDG_CACHE_HOME) so the builds of before and after never
# share a cache.
#
#   bench/settle_hold.sh INSTALL MODE CORES RUNS PROGRAM...
#
# MODE: "warm" (the folders of the runs before kept; a first run fills them),
# "cold" (both folders new each run: the driver's shader cache in
# XDG_CACHE_HOME/mesa_shader_cache, the program's own in the data folder's
# cache), "cold-driver" (only the driver's shader cache emptied).
# CORES: taskset's list, e.g. 10,11. Needs a display or Xvfb
# (scripts/with-display.sh). Each program is stopped once it logs the line,
# or after 200 s. SETTLE_RES: the window's size (TARNWICK_RES, default
# 640x360); SETTLE_BOTS: the --bots argument, "default" for none (the
# match's own bots; default 0); SETTLE_ENV: more NAME=VALUE words for the
# program (TARNWICK_PERF=1, say); SETTLE_KEEP: a folder that keeps each
# run's output as <program number>-<run>.txt; SETTLE_BUSY: that many busy
# loops pinned to the same cores through the runs (a machine whose other
# work takes those cores).
set -u
[ $# -ge 5 ] || { sed -n 2,24p "$0"; exit 2; }
res=${SETTLE_RES:-640x360}
bots=${SETTLE_BOTS:-0}
extra=${SETTLE_ENV:-}
keep=${SETTLE_KEEP:-}
busy=${SETTLE_BUSY:-0}
install=$(realpath "$1"); mode=$2; cores=$3; runs=$4; shift 4
here=$(cd "${BASH_SOURCE[0]%/*}" && pwd)
work=$(mktemp -d)
loops=()
trap 'for p in "${loops[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
for ((i = 0; i < busy; ++i)); do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  loops+=("$!")
done
one() {  # program folder
  local program=$1 dir=$2
  case $mode in
    cold) rm -rf "$dir/xdg" ;;
    cold-driver) rm -rf "$dir/xdg/cache" ;;
  esac
  mkdir -p "$dir/xdg/data" "$dir/xdg/cache"
  (cd "$dir" && exec env XDG_DATA_HOME="$dir/xdg/data" XDG_CACHE_HOME="$dir/xdg/cache" HARNAK_PATH="$install" \
    TARNWICK_RES="$res" $extra taskset -c "$cores" "$program" --map mp_drillyard $bot_args >"$dir/out.txt" 2>&1) &
  local pid=$! i
  for ((i = 0; i < 400; ++i)); do
    sleep 0.5
    grep -q "settle: match shown after" "$dir/out.txt" && break
    kill -0 "$pid" 2>/dev/null || break
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$keep" ] && [ -n "${tag:-}" ] && cp "$dir/out.txt" "$keep/$tag.txt"
  "$here/log_span.py" "$dir/out.txt" hold
}
run_all() {
  local r n
  for ((r = 1; r <= runs; ++r)); do
    n=0
    for program in "$@"; do
      n=$((n + 1))
      [ "$mode" = warm ] && [ "$r" = 1 ] && one "$(realpath "$program")" "$work/$n" >/dev/null  # fills the folders
      printf '%s run %d (load %s): ' "$program" "$r" "$(cut -d' ' -f1 /proc/loadavg)"
      tag="$n-$r" one "$(realpath "$program")" "$work/$n"
    done
  done
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
}
export -f one
bot_args="--bots $bots"
[ "$bots" = default ] && bot_args=""
[ -n "$keep" ] && mkdir -p "$keep" && keep=$(realpath "$keep")
"$here/../scripts/with-display.sh" bash -c "$(declare -f one run_all); mode=$mode cores=$cores runs=$runs install='$install' work='$work' here='$here' res='$res' bot_args='$bot_args' extra='$extra' keep='$keep'; run_all \"\$@\"" _ "$@"
