#!/usr/bin/env bash
# Runs a command with an X display: the current one when DISPLAY is set,
# else a private virtual X server that picks its own free display number
# (so several of these can start at once without colliding). The server does
# not reset when its last client leaves, so a program may reconnect at once.
set -u
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
command -v Xvfb >/dev/null || { echo "with-display: no Xvfb" >&2; exit 77; }
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
server=$!
# The server writes its display number once it is ready; the read ends then,
# or at end of file when the server exits without starting.
read -r number <"$fifo" || number=""
rm -f "$fifo"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  echo "with-display: the virtual X server did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
