#!/usr/bin/env bash
# Writes game/MAP.md anew (scripts/game-map.py) from the code and an order
# dump that the strict app test writes into a scratch folder.
#   scripts/game-map.sh BUILD_DIR [--check]
# With --check it only compares (the test game.map_current).
# The test program may be named instead of the build folder (ctest does).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: scripts/game-map.sh BUILD_DIR [--check]" >&2; exit 2; }
program=$1; shift
[ -d "$program" ] && program="$program/bin/game_startup_test"
[ -x "$program" ] || { echo "game-map: no test program $program (build the target game_startup_test)" >&2; exit 2; }
# The dump goes into the build folder (beside bin/), a place of this build's
# own, not a shared temporary folder.
build=$(cd "$(dirname "$program")/.." && pwd)
dump=$(mktemp -d "$build/game-map-dump.XXXXXX")
trap 'rm -rf "$dump"' EXIT
log="$dump/run.log"
if ! TW_SOURCE_DIR="$root" TW_BUILD_DIR="${TW_BUILD_DIR:-$build}" TARNWICK_ORDER_DUMP="$dump" \
    "$program" --gtest_filter=AppOrder.TheGameAppBuildsWithAmbiguityAsAnError >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "game-map: the strict app test failed; the map needs its order dump" >&2
  exit 1
fi
if ! grep -q '^\[  PASSED  \] 1 test' "$log"; then
  tail -n 30 "$log"
  echo "game-map: the strict app test did not run, so there is no order dump" >&2
  exit 1
fi
python3 "$root/scripts/game-map.py" --dump "$dump" --tree "$root" "$@"
