#!/usr/bin/env bash
# Two programs in ordinary play on one per-user folder, in plain play and
# with a player's settings (the pad's, the unlocks): while the first plays,
# the second is refused with a message and status 1 (and leaves the first's
# log where it is); the first's drops, play time, stats and recording are all
# there after it ends; and once it has ended, a new start plays. A run with a
# developer's test switch says once that it saves nothing.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
data="$dir/data/tarnwick"
rt_program "$exe" "$dir/second"

# play FOLDER: the program in FOLDER in ordinary play on the shared folder,
# with the settings of $settings, in the background ($pid).
play() {
  (cd "$1" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
    $settings ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1) &
  pid=$!
}
# stop: SIGTERM to $pid, then its status in $rc once it has ended.
stop() {
  rt_stop "$pid"
  rc=$rt_status
}

# round SETTINGS: the two programs on the folder with SETTINGS (NAME=VALUE words).
round() {
  settings=$1
  rm -rf "$dir/data" tarnwick.log second/tarnwick.log
  mkdir -p "$data"
  printf 'unopened 7\nprogress 30\n' >"$data/supply.txt"
  printf '9999 4242\ndvar tarnwick_unlocks all\n' >"$data/stats.txt"
  play "$dir"
  first=$pid
  rt_until "$first" 'grep -qF "match: seed " tarnwick.log 2>/dev/null' || fail "${settings:-plain play}: the first program did not reach the match"
  kill -0 "$first" 2>/dev/null || fail "${settings:-plain play}: the first program ended before the match"
  log_before=$(wc -c <tarnwick.log)

  play "$dir/second"
  second=$pid
  rt_follow_files="$dir/second/out.txt tarnwick.log"
  rt_until "$second" 'grep -qF "match: seed " second/tarnwick.log 2>/dev/null'
  if kill -0 "$second" 2>/dev/null; then
    kill -9 "$second"
    fail "${settings:-plain play}: a second program on the same per-user folder was let play"
  fi
  wait "$second"
  rc=$?
  rt_follow_files=
  [ "$rc" = 1 ] || fail "the refused program ended with status $rc, not 1"
  grep -q "Tarnwick is already running with the player files in $data; close it" second/out.txt ||
    { cat second/out.txt; fail "the refusal gave no message"; }
  [ "$(wc -c <tarnwick.log)" -ge "$log_before" ] || fail "the first program's log was moved or cut"

  pid=$first
  rt_until "$first" 'grep -qF "recording You to " tarnwick.log 2>/dev/null' || fail "${settings:-plain play}: the match is not recorded"
  stop
  [ "$rc" = 143 ] || fail "the first program ended with status $rc, not 143"
  drops=$(sed -n 's/^unopened \([0-9]*\)$/\1/p' "$data/supply.txt")
  progress=$(sed -n 's/^progress \([0-9]*\)$/\1/p' "$data/supply.txt")
  [ -n "$drops" ] && [ "$drops" -ge 7 ] || fail "the supply drops read '${drops:-nothing}', not 7 or more"
  [ -n "$progress" ] && [ "$progress" -ge 30 ] || fail "the play time read '${progress:-nothing}', not 30 or more"
  grep -qx '9999 4242' "$data/stats.txt" || fail "the stats lost a stat"
  recordings=$(find "$data/recordings" -name '*.csv' ! -name '*summary*' | wc -l)
  [ "$recordings" -ge 1 ] || fail "the first program's recording is not in place"

  # The folder is free again once its program has ended.
  play "$dir/second"
  rt_until "$pid" 'grep -qF "match: seed " second/tarnwick.log 2>/dev/null' || fail "a start after the first had ended did not play"
  kill -0 "$pid" 2>/dev/null || { cat second/out.txt; fail "a start after the first had ended was refused"; }
  stop
  if grep -F "is a developer's test switch" tarnwick.log; then fail "${settings:-plain play}: a player's settings made a test run"; fi
}

round ""
round "TARNWICK_PAD=ps TARNWICK_PAD_INVERT=1 TARNWICK_PAD_SENS=2"
round "TARNWICK_UNLOCKS=all"

# A developer's test switch: the run says, once, that it saves nothing.
rm -rf "$dir/data"
rt_headless TARNWICK_SIM=2 --map mp_drillyard --bots 1
[ "$rc" = 0 ] || fail "the test run ended with status $rc"
said=$(grep -c "startup: TARNWICK_SIM is a developer's test switch: this run saves none of the player's progress" tarnwick.log)
[ "$said" = 1 ] || fail "the test run said $said times that it saves nothing, not once"
echo "shared folder run: ok"
