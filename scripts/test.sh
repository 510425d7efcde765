#!/usr/bin/env bash
# Configures into build/, builds everything with all cores and runs the suite.
# Without a display the suite runs inside a virtual one, so window tests run too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$jobs"
cd build
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" --timeout 600
fi
exec ctest --output-on-failure -j"$jobs" --timeout 600
