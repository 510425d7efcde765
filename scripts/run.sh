#!/usr/bin/env bash
# Installs missing system packages, builds the program and the sample install
# and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)" --target tarnwick sample_install_data
if [ -d build/sample_install ] && [ -z "${HARNAK_PATH:-}" ]; then
  export HARNAK_PATH="$PWD/build/sample_install"
fi
exec build/bin/tarnwick "$@"
