#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UBSan in build-asan and runs tests
# there. Leaks from outside libraries are suppressed by scripts/lsan.supp and
# reports from inside them by scripts/ubsan.supp; reports in our own code are
# never suppressed.
#
# Usage: scripts/sanitize.sh [--unit] [ctest args...]
#   --unit  builds only the unit tests (the target `unit_tests`: the
#           libraries' test programs and the fuzz entry points) and runs the
#           tests labelled "unit"; the test command (scripts/test.sh) runs
#           this after the suite. Without it the whole tree is built and
#           every test runs.
# TW_ASAN_BUILD moves the tree; TW_JOBS (default: all cores) build and test
# jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TW_ASAN_BUILD:-$root/build-asan}
jobs=${TW_JOBS:-$(nproc)}
unit=0
if [ "${1:-}" = "--unit" ]; then
  unit=1
  shift
fi
# -O1 keeps the tests' run time near the plain build's while the reports keep
# their lines (-g1: line tables, compressed by -gz in the objects and in the
# linked test programs so that the tree stays small); the standard library's
# own bounds checks are on, as in the fuzz build.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1 -gz -D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG= -DCMAKE_C_FLAGS_DEBUG= -DTW_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -gz" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined -gz" >/dev/null
targets=()
labels=()
if [ "$unit" = 1 ]; then
  targets=(--target unit_tests)
  labels=(-L '^unit$')
fi
start=$SECONDS
cmake --build "$build" -j"$jobs" "${targets[@]}"
echo "sanitize: built in $((SECONDS - start)) s; $(du -sh "$build" | cut -f1) in $build"
# asio's recycling allocator frees what it took with aligned_alloc through
# operator delete (its own pairing inside its headers, not ours), so the
# allocation-pairing check is off. The unit run checks memory errors and
# undefined behaviour; leaks are the whole run's: the software Vulkan driver
# and its layers are unloaded at exit and leave blocks no report can name.
if [ "$unit" = 1 ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:alloc_dealloc_mismatch=0}
else
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:alloc_dealloc_mismatch=0}
fi
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp}
start=$SECONDS
rc=0
# The whole-app tests run several times slower under the sanitizers than in
# the plain build (the script machine's tests six times).
(cd "$build" && ctest -j"$jobs" --output-on-failure --timeout 2400 "${labels[@]}" "$@") || rc=$?
echo "sanitize: tests ran in $((SECONDS - start)) s"
exit "$rc"
