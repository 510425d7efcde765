#!/usr/bin/env bash
# The build's compiler-cache and source-place settings (cmake/ccache.cmake,
# cmake/source_places.cmake), tried on a small project with a cache of its
# own:
# - a source place (__FILE__, std::source_location, in a source and in a
#   header) reads relative to the checkout in a build folder inside the
#   checkout and in one outside it;
# - a comment-only change to a header a precompiled header holds gets the
#   precompiled header of the header's new bytes, even when the cache holds
#   one made from other bytes with the same preprocessed text (a stale one
#   makes the compiler include the header again: "redefinition");
# - a clone elsewhere takes the precompiled header and what was built with it
#   from the cache (the key names no checkout's path).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR=$work/cache
src=$work/checkout
mkdir -p "$src/cmake" "$src/lib"
cp "$root/cmake/ccache.cmake" "$root/cmake/ccache-launch.sh" "$root/cmake/source_places.cmake" "$src/cmake/"
cat >"$src/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(places CXX)
set(CMAKE_CXX_STANDARD 23)
include(cmake/ccache.cmake)
include(cmake/source_places.cmake)
add_executable(places lib/places.cpp)
target_include_directories(places PRIVATE ${CMAKE_SOURCE_DIR})
target_precompile_headers(places PRIVATE ${CMAKE_SOURCE_DIR}/lib/held.hpp)
EOF

# The held header with a comment of the given words (the line count stays).
held() {
  cat >"$src/lib/held.hpp" <<EOF
#pragma once
// $1
#include <source_location>
struct Held { int n = 0; };
inline const char* held_place() { return __FILE__; }
EOF
}
# The source, new to the cache each time: step $1.
places() {
  cat >"$src/lib/places.cpp" <<EOF
#include "lib/held.hpp"
#include <cstdio>
int main() {
  Held held{$1};
  std::printf("%s %s %s %d\n", __FILE__, std::source_location::current().file_name(), held_place(), held.n);
}
EOF
}

fail=0
build() {  # folder, step
  places "$2"
  if ! cmake --build "$1" >"$work/log" 2>&1; then
    echo "FAIL: step $2 in $1 does not build:" >&2
    grep -m5 -E "error|redefinition" "$work/log" >&2 || tail -20 "$work/log" >&2
    fail=1
    return
  fi
  local want="lib/places.cpp lib/places.cpp lib/held.hpp $2" got
  got=$("$1/places")
  if [ "$got" != "$want" ]; then
    echo "FAIL: step $2 in $1 names \"$got\", not \"$want\"" >&2
    fail=1
  fi
}
drop_pch() { find "$1" -name '*.gch' -delete; }

held "aaaa"
places 0
for dir in "$src/build" "$work/elsewhere/build"; do
  cmake -S "$src" -B "$dir" -G Ninja >/dev/null
done
build "$src/build" 1
build "$work/elsewhere/build" 2

if command -v ccache >/dev/null; then
  b=$src/build
  # The precompiled header of "aaaa" as the cache hands it back, then one of
  # "bbbb" made beside it; back to "aaaa" (the cache's again), then "cccc".
  drop_pch "$b"; build "$b" 3
  held "bbbb"; build "$b" 4
  held "aaaa"; drop_pch "$b"; build "$b" 5
  held "cccc"; build "$b" 6
  clone=$work/clone
  mkdir "$clone"
  cp -r "$src/CMakeLists.txt" "$src/cmake" "$src/lib" "$clone/"
  cmake -S "$clone" -B "$clone/build" -G Ninja >/dev/null
  ccache -z >/dev/null
  cmake --build "$clone/build" >"$work/log" 2>&1 || { echo "FAIL: the clone does not build" >&2; fail=1; }
  misses=$(ccache --print-stats | awk '$1 == "cache_miss" { print $2 }')
  if [ "$misses" != 0 ]; then
    echo "FAIL: the clone's build missed the cache $misses times" >&2
    fail=1
  fi
else
  echo "no ccache: the precompiled header steps are skipped"
fi
[ "$fail" = 0 ] && echo "ok"
exit "$fail"
