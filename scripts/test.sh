#!/usr/bin/env bash
# Installs missing system packages, configures into build/, builds everything
# with all cores and runs the suite. Tests that need a display start their own
# virtual one (scripts/with-display.sh). The whole suite is followed by the
# unit tests built with AddressSanitizer and UBSan in build-asan
# (scripts/sanitize.sh --unit); both must pass.
# Usage: scripts/test.sh [PATTERN | CTEST-OPTIONS...]: a lone pattern selects
# the tests whose names match it (ctest -R PATTERN); arguments starting with
# "-" go to ctest as they are (-R game_pawn, -E window, -L ...). A selection
# runs in build/ alone, without the sanitizer run.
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
suite=0
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600 "${filter[@]}") || suite=$?
if [ ${#filter[@]} -gt 0 ]; then exit "$suite"; fi
# The suite's clang tree (fuzz.clang_build) is done with: its disk goes to
# the sanitizer tree (the compiler cache keeps its objects for the next run).
rm -rf build/clang-check
sanitized=0
start=$SECONDS
TW_JOBS=$jobs bash scripts/sanitize.sh --unit || sanitized=$?
echo "test: the sanitizer run took $((SECONDS - start)) s"
if [ "$suite" != 0 ]; then echo "test: the suite failed"; fi
if [ "$sanitized" != 0 ]; then echo "test: the unit tests under AddressSanitizer and UBSan failed"; fi
[ "$suite" = 0 ] && [ "$sanitized" = 0 ]
