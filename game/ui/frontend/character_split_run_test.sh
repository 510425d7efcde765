#!/usr/bin/env bash
# Starts the program without --map in a virtual display with the sample
# install, split screen on (the keyboard and a pad) and the UI screenshot
# driver, and opens the character page from the home screen: its preview
# shows the worn character's posed figure, not the empty glow behind it.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_need_display
rt_begin "$@"
trap '[ -n "${KEEP_SHOTS:-}" ] && cp -r "$dir/shots" "$KEEP_SHOTS"; rm -rf "$dir"' EXIT
HARNAK_PATH=$install TARNWICK_PROFILEDIR=$dir/profile TARNWICK_UISHOT=$dir/shots TARNWICK_UIDUMP=1 \
  TARNWICK_SPLITSCREEN=kbm,pad TARNWICK_UIMENUS="#Character" \
  "$with_display" "$rt_follow" ./tarnwick >out.txt 2>&1
rc=$?
rt_show_output=1 rt_log_lines=all
grep -F "UIDUMP" tarnwick.log | grep -qF "next_character" || fail "the character page was never open"
shot=shots/2__Character.png
[ -f "$shot" ] || fail "no screenshot of the character page (exit status $rc)"
# The figure's skin against the dark glow, in the middle of the preview.
share=$("$check" "$shot" --near 200 170 150 60 0.64 0.22 0.76 0.68)
awk -v s="${share:-0}" 'BEGIN { exit !(s >= 0.1) }' ||
  fail "the character preview shows no figure under split screen (figure share ${share:-none})"
echo "character split run: ok (exit status $rc, figure share $share)"
