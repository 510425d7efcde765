#!/usr/bin/env bash
# The server browser's favourites file in every form that cannot be read
# whole (a named pipe with no writer, a 3 GiB sparse file, a link to
# /dev/zero): an ordinary start reads it as every per-user file is read,
# says why it is not used, and reaches the match at once. Under an
# address-space limit the huge file costs nothing either.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
rt_begin "$@"
rt_log_lines=all
data="$dir/data/tarnwick"

# play [LIMIT_KB]: the program in ordinary play (the favourites are read only
# there), in the background ($pid), under an address-space limit when given.
play() {
  (if [ -n "${1:-}" ]; then ulimit -v "$1" || exit 2; fi
   exec env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
    ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1) &
  pid=$!
}
stop() {
  rt_stop "$pid"
  return "$rt_status"
}

for kind in pipe sparse zero; do
  rm -rf "$data" tarnwick.log tarnwick.old.log
  mkdir -p "$data"
  file="$data/favorites.txt"
  case $kind in
    pipe) mkfifo "$file"; reason="a named pipe, not a regular file" ;;
    sparse) truncate -s 3G "$file"; reason="larger than 4 MiB" ;;
    zero) ln -s /dev/zero "$file"; reason="a device, not a regular file" ;;
  esac
  # The huge file under a limit that a whole read of it would pass.
  if [ "$kind" = sparse ]; then play $((3 * 1024 * 1024)); else play; fi
  rt_until "$pid" 'grep -qF "recording You to " tarnwick.log 2>/dev/null' ||
    fail "favorites.txt as $kind: the program did not reach the match"
  kill -0 "$pid" 2>/dev/null || { cat out.txt; fail "favorites.txt as $kind: the program ended before the match"; }
  grep -qF "browser: reading $file: $reason; no favourites" tarnwick.log ||
    fail "favorites.txt as $kind: no line names the file and why it is not used"
  stop
  echo "favorites.txt as $kind: the match started"
done
echo "favourites run: ok"
