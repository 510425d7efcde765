#!/usr/bin/env bash
# The sample map headless from the command line: the navigation graph and
# the tactical map are built (their log lines), the sample install's
# recorded demo is read and learnt from, and the developer dumps are
# written; with TARNWICK_HOLDFIT the program writes its table and ends.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_enter "$exe"
fail() { echo "$1"; echo "--- output:"; cat out.txt 2>/dev/null; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_NAVDUMP="$dir/nav.txt" \
  TARNWICK_TACTICS_DUMP="$dir/tactics.csv" ./tarnwick --map mp_drillyard >out.txt 2>&1 &
pid=$!
# The dumps are written after the analysis line: wait for them too.
rt_until "$pid" 'grep -q "map analysis: " out.txt 2>/dev/null && [ -s nav.txt ] && grep -q "^learned," tactics.csv 2>/dev/null'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -Eq "nav graph: [1-9][0-9]* points, [1-9][0-9]* links \([0-9]+ mantles\) in " out.txt || fail "no nav graph line"
grep -q "motion matching: [1-9][0-9]* clips from 1 demos (" out.txt || fail "no motion matching line"
grep -q "demos: mp_drillyard: 4 players, " out.txt || fail "no habits line for the sample map"
grep -Eq "map analysis: [0-9]+ spawn areas, [0-9]+ lane points, [0-9]+ holding spots \([1-9][0-9]* from real matches\) in " \
  out.txt || fail "no map analysis line with learned spots"
[ -s nav.txt ] || fail "no navigation dump"
grep -Eq "^-?[0-9]+,-?[0-9]+,-?[0-9]+,[0-9]+$" nav.txt || fail "navigation dump lines are not x,y,z,n"
head -1 tactics.csv | grep -qx "kind,x,y,z,value,dx,dz" || fail "no tactics dump header"
grep -q "^learned," tactics.csv || fail "no learned spot in the tactics dump"

# The hold-fit table ends the program by itself.
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_HOLDFIT="$dir/fit.csv" bash "$rt_follow" \
  ./tarnwick --map mp_drillyard >out.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the hold-fit run ended with status $rc"
grep -q "hold fit: mp_drillyard written to $dir/fit.csv" out.txt || fail "no hold fit line"
head -1 fit.csv | grep -q "^map,x,y,z,close,mid,long" || fail "no hold-fit header"
grep -q "^mp_drillyard," fit.csv || fail "no hold-fit rows"
# The learned aim network named by TARNWICK_NETAIM is loaded by the bots'
# brain once the match runs.
cat >net.json <<'JSON'
{"layers": [{"w": [[0],[0],[0],[0]], "b": [0,0,-4,-4]}], "x_mean": [0,0,0,0,0,0,0,0,0,0],
 "x_std": [1,1,1,1,1,1,1,1,1,1], "y_mean": [0, 0], "y_std": [10, 10], "dt": 0.05}
JSON
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_NETAIM="$dir/net.json" \
  ./tarnwick --map mp_drillyard >out.txt 2>&1 &
pid=$!
rt_until "$pid" 'grep -q "bots: learned aim from " out.txt 2>/dev/null'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "bots: learned aim from $dir/net.json" out.txt || fail "the learned aim network was not loaded"
echo "bots run: ok"
