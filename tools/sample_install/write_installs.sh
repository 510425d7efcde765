#!/usr/bin/env bash
# write_installs.sh TOOL HARNAK SORREL GRENMARK PLAIN: writes the sample
# installs the run tests read, as the build does (each file is written under
# a temporary name and renamed into place, so a reader meets a whole file).
# The run tests' fixture: every run test of a ctest run starts after it, so
# none meets an install that is missing or half written.
set -u
[ $# = 5 ] || { echo "usage: write_installs.sh TOOL HARNAK SORREL GRENMARK PLAIN"; exit 2; }
tool=$1
"$tool" "$2" --sorrel "$3" --grenmark "$4" || { echo "the sample installs could not be written"; exit 1; }
"$tool" "$5" --plain-menus || { echo "the sample install with the plain menus could not be written"; exit 1; }
