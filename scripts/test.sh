#!/usr/bin/env bash
# Installs missing system packages, configures into build/, builds everything
# with all cores and runs the suite. Tests that need a display start their own
# virtual one (scripts/with-display.sh).
# Usage: scripts/test.sh [PATTERN | CTEST-OPTIONS...]: a lone pattern selects
# the tests whose names match it (ctest -R PATTERN); arguments starting with
# "-" go to ctest as they are (-R game_pawn, -E window, -L ...).
set -euo pipefail
cd "$(dirname "$0")/.."
filter=()
if [ $# -eq 1 ] && [[ $1 != -* ]]; then
  filter=(-R "$1")
elif [ $# -gt 0 ]; then
  filter=("$@")
fi
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$jobs"
cd build
exec ctest --output-on-failure -j"$jobs" --timeout 600 "${filter[@]}"
