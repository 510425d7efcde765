#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UBSan in build-asan and runs
# the suite there. Leaks from outside libraries are suppressed by
# scripts/lsan.supp; reports in our own code are never suppressed.
# Usage: scripts/sanitize.sh [ctest args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TW_ASAN_BUILD:-$root/build-asan}
jobs=${TW_JOBS:-6}
# -g1 keeps line tables for reports while the build stays small.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG= -DCMAKE_C_FLAGS_DEBUG= -DTW_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
# The sanitizer objects stay out of the shared compiler cache.
CCACHE_DISABLE=1 cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build" && ctest -j"$jobs" --output-on-failure "$@"
