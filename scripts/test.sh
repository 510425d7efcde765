#!/usr/bin/env bash
# Installs missing system packages, configures into build/, builds everything
# with all cores and runs the suite. Tests that need a display start their own
# virtual one (scripts/with-display.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$jobs"
cd build
exec ctest --output-on-failure -j"$jobs" --timeout 600
