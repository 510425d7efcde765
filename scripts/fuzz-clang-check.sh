#!/usr/bin/env bash
# Builds the fuzz entry points outside the game, and the libraries they link,
# with the clang that scripts/fuzz.sh uses (plain: no instrumentation, so the
# shared compiler cache serves), so that the test suite catches code or build
# flags clang refuses before a fuzzing run does. The game's entry points need
# the whole game and are left to scripts/fuzz.sh; the game's libraries are
# compiled too (not linked). Dangling views and references (a string_view of
# a returned string, a span of a temporary vector, the address of a local
# returned) are errors here: GCC 12 has no warning for them.
#
# Usage: scripts/fuzz-clang-check.sh BUILD_DIR. Exits 77 (a skipped test)
# when clang is not installed; TW_JOBS (default 4) build jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/fuzz-clang-check.sh BUILD_DIR}
jobs=${TW_JOBS:-4}
llvm=/usr/lib/llvm-19
if [ ! -x "$llvm/bin/clang++" ]; then
  echo "fuzz-clang-check: no $llvm/bin/clang++ (scripts/install-deps.sh installs it); skipped"
  exit 77
fi
# Unoptimised and without debug information: only what the compiler accepts
# matters here. The fuzz build's own library checks stay on.
flags="-O0 -g0 -D_GLIBCXX_ASSERTIONS -Werror=dangling -Werror=dangling-gsl -Werror=return-stack-address"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$llvm/bin/clang" -DCMAKE_CXX_COMPILER="$llvm/bin/clang++" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets_outside_game game_startup
echo "fuzz-clang-check: $(wc -w <"$build/fuzz_targets_outside_game.txt") entry points and the game's libraries build with clang"
