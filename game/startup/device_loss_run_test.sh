#!/usr/bin/env bash
# Runs the program in a virtual display with the lose-device switch: the GPU
# device is destroyed after a moment and the game must quit with status 1,
# logging why, without waiting on a message box. The sample install gives it
# a match to lose the device in.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$2
rt_need_display
rt_enter "$exe"
HARNAK_PATH="$install" TARNWICK_LOSEDEVICE=0.2 "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
cat out.txt
log=$(cat tarnwick.log 2>/dev/null)
[ "$rc" -eq 1 ] || { echo "expected exit status 1, got $rc"; exit 1; }
grep -q "TARNWICK_LOSEDEVICE: destroying the GPU device" <<<"$log" || { echo "warning line missing from tarnwick.log"; exit 1; }
grep -q "GPU device lost: " <<<"$log" || { echo "device-lost line missing from tarnwick.log"; exit 1; }
echo "device loss run: ok"
