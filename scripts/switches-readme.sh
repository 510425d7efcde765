#!/usr/bin/env bash
# Writes the section "Environment switches" of game/README.md from the table
# of switches (game/dev/switches.cpp): builds the test program that holds the
# table and runs its README test in its writing mode.
# Usage: scripts/switches-readme.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-"$root/build"}
cmake --build "$build" -j6 --target game_vocab_test
TW_SOURCE_DIR="$root" TW_SWITCHES_README=write \
  "$build/bin/game_vocab_test" --gtest_filter='switches.ReadmeSectionIsTheTable' >/dev/null
echo "switches-readme: game/README.md's section written from the table"
