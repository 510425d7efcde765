#!/usr/bin/env bash
# Values that would hang the start or read without bound, headless on the
# sample map: a team size past what a match holds (9 a team) is refused at
# once with its message and status 1; a bot profile that is larger than a
# profile can be, a device or a named pipe is said and left out without a
# wait, and the match plays and ends at SIGTERM.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
rt_show_output=1

# A file past the profile's bound (4 MiB) and a named pipe no one writes.
head -c 5000000 /dev/zero | tr '\0' 'a' >big.txt
mkfifo pipe
for profile in big.txt /dev/zero pipe; do
  case $profile in
    big.txt) why="larger than 4 MiB" ;;
    /dev/zero) why="a device, not a regular file" ;;
    pipe) why="a named pipe, not a regular file" ;;
  esac
  rm -f tarnwick.log
  # An address-space bound far above the match's needs, so that a read
  # without end fails at once rather than taking the machine's memory.
  (
    ulimit -v 6000000
    exec env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" \
      ./tarnwick --map mp_drillyard --bots 1 --bot-profile "$profile" >out.txt 2>&1
  ) &
  pid=$!
  rt_until "$pid" 'grep -qF "match: seed " tarnwick.log 2>/dev/null'
  kill -0 "$pid" 2>/dev/null || fail "--bot-profile $profile: the program ended before the match"
  grep -qF "match: seed " tarnwick.log || { kill -9 "$pid"; fail "--bot-profile $profile: the start did not reach the match"; }
  grep -qF "can't read bot profile $profile: reading $profile: $why" tarnwick.log ||
    { kill -9 "$pid"; fail "--bot-profile $profile: not said to be $why"; }
  rt_stop "$pid"
  [ "$rt_status" = 143 ] || fail "--bot-profile $profile: the run ended with status $rt_status, not 143"
done

# Team sizes past a match's: refused before anything starts. The largest
# number is last: its names alone once held the start without end.
for n in 10 4096 4294967295; do
  rt_headless --map mp_drillyard --bots "$n"
  [ "$rc" = 1 ] || fail "--bots $n: the run ended with status $rc, not 1"
  grep -qF -- "--bots $n: a team holds at most 9 players" out.txt || fail "--bots $n: the refusal gave no message"
done
echo "junk values run: ok"
