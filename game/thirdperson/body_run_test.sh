#!/usr/bin/env bash
# A headless match on the sample map with two bots: every pawn (the player
# and both bots) gets a body built from the map's soldier models, with the
# rig's bones and a mesh for the body and one for the head; the player, and
# only the player, also gets an own first-person body of the same bones and
# meshes.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; cat tarnwick.log 2>/dev/null; exit 1; }
# The per-user folder is the run's own: ordinary play records the match there.
# The bots draw their characters from a map the sample install lacks, so every
# body is the map's own two-model soldier or the team's default.
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" TARNWICK_CAST=mp_tarnpit TARNWICK_CHARLOOK_LOG=1 \
  ./tarnwick --map mp_drillyard --bots 2 >out.txt 2>&1 &
pid=$!
rt_until "$pid" '[ "$(grep -c "thirdperson: body for " tarnwick.log 2>/dev/null)" -ge 3 ] && grep -q "first_person: own body for " tarnwick.log 2>/dev/null'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
bodies=$(grep -Ec "thirdperson: body for .+ \(22 bones, 2 meshes\)$" tarnwick.log)
[ "$bodies" -ge 3 ] || fail "expected a body for the player and both bots, found $bodies"
grep -Eq "thirdperson: body for You \(22 bones, 2 meshes\)$" tarnwick.log || fail "the player has no body"
grep -Eq "first_person: own body for You \(22 joints, 2 surfaces\)$" tarnwick.log || fail "the player has no own body"
own=$(grep -c "first_person: own body for " tarnwick.log)
[ "$own" -eq 1 ] || fail "expected one own body, for the player alone, found $own"
grep -a "charlook: " tarnwick.log | head -20
echo "body run: ok"
