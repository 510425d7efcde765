#!/usr/bin/env bash
# The sample Sorrel map in a headless match with the timed glass test: its
# one pane is built with its slab, and every pane breaks at two seconds
# (read from the console: the run is stopped once the line is there).
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
harnak=$(cd "$2" && pwd)
sorrel=$(cd "$3" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; tail -80 out.txt 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$harnak" SORREL_PATH="$sorrel" \
  TARNWICK_GLASSBREAK=2 ./tarnwick --map sorrel_mp_gantry --bots 0 >out.txt 2>&1 &
pid=$!
rt_until "$pid" 'grep -q "glass: breaking " out.txt 2>/dev/null'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -qF "glass: 1 of 1 panes" out.txt || fail "no line 'glass: 1 of 1 panes'"
grep -qF "glass: breaking 1 panes" out.txt || fail "no line 'glass: breaking 1 panes'"
echo "glass run: ok"
