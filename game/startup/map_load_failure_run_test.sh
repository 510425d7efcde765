#!/usr/bin/env bash
# A map named by --map that cannot be played ends the program at once with
# status 1 and one clear last line saying why, in the log and on the console:
# without a Harnak install (the saved game folders not UTF-8 text, no
# HARNAK_PATH) no match starts at all; a map the install lacks is said last,
# after what its failed start wrote.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
rt_show_output=1
# The line the waits would stop on is the one this test waits for.
export rt_fatal_lines="(no line stops these runs early)"
data="$dir/data/tarnwick"
mkdir -p "$data"

# play MAP [NAME=VALUE]...: ./tarnwick --map MAP headless with the per-user
# folder of the scratch folder and no HARNAK_PATH unless given, for as long as
# it makes progress; its status in $rc.
play() {
  local map=$1
  shift
  rm -f tarnwick.log
  env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA -u HARNAK_PATH XDG_DATA_HOME="$dir/data" "$@" \
    bash "$rt_follow" ./tarnwick --map "$map" --bots 0 >out.txt 2>&1
  rc=$?
}
# last_lines_say TEXT: the last line of the log and of the console hold TEXT.
last_lines_say() {
  local f
  for f in tarnwick.log out.txt; do
    tail -1 "$f" | grep -qF -- "$1" || fail "the last line of $f is not '$1'"
  done
}

# No install: the saved folders' file is damaged and no variable names one.
printf 'harnak = /games/harnak\xe9\n' >"$data/game_paths.txt"
play mp_drillyard
[ "$rc" = 1 ] || fail "without an install the run ended with status $rc, not 1"
last_lines_say "startup: can't play mp_drillyard: Harnak install not found (set HARNAK_PATH): could not find a Harnak install"
last_lines_say "(the saved game folders were not all read: reading $data/game_paths.txt: not UTF-8 text)"
grep -qF "installs: reading $data/game_paths.txt: not UTF-8 text" tarnwick.log ||
  fail "the damaged game_paths.txt is not said"
for started in "match: " "recording " "spawn: " "wardrobe: "; do
  grep -qF -- "$started" tarnwick.log && fail "a match was started without an install ('$started' in the log)"
done
[ "$(wc -l <tarnwick.log)" -le 5 ] || fail "the refused start wrote more than its warning and its last line"

# An install without the map: the failed start is said last.
play mp_nowhere HARNAK_PATH="$install"
[ "$rc" = 1 ] || fail "a map the install lacks ended the run with status $rc, not 1"
last_lines_say "startup: can't play mp_nowhere: loading mp_nowhere: "
echo "ok"
