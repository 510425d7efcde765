#!/usr/bin/env bash
# The match HUD on the sample map, on the install with the class menus.
# Headless: a match with bots runs the scripted HUD test (its confirmed hit is
# logged, no class menu held the player) and logs no HUD error; the notice
# test runs its stages, makes its capture folder (parents and all), opens the
# class menu and ends the program by itself with success. In a virtual display: the screenshot tour of a match with the
# HUD and of one with the HUD switched off ("nohud") differ at the crosshair
# in the middle of the view and at the ammunition counter in the lower right
# corner, by far more than in the open sky (where only the world's own motion
# between two runs shows, more so under load). Large tuned ticks make the
# crosshair stand out at the small window size.
set -u
. "${BASH_SOURCE[0]%/*}/../../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
check=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; cat "${2:-tarnwick.log}" 2>/dev/null; exit 1; }

# 1. Headless, with bots shooting: the HUD builds its items every frame and logs no error.
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  TARNWICK_HUDTEST=1 ./tarnwick --map mp_drillyard --bots 2 >out.txt 2>&1 &
pid=$!
# The script's stages start 5 s after the program and wait for the match.
rt_follow "$pid" tarnwick.log "hud test: hit confirmed"
kill -0 "$pid" 2>/dev/null || fail "the headless match ended early"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q "ui: [0-9]* menus" tarnwick.log || fail "the match never loaded the menus' content the HUD draws with"
grep -q "hud test: hit confirmed" tarnwick.log || fail "the scripted HUD test logged no confirmed hit"
rt_no_class_menu
if rt_logged_faults hud tarnwick.log; then fail "the HUD logged an error"; fi
mv tarnwick.log headless.log

# 1b. Headless, the notice test: it exits by itself at 13 s of app time.
env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/data" HARNAK_PATH="$install" \
  TARNWICK_NOTICETEST="$dir/notices/new" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 2 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the notice test ended with status $rc"
[ -d "$dir/notices/new" ] || fail "the notice test made no capture folder"
if grep -E "ui: no menu (class|hq_pause)$" tarnwick.log; then fail "the notice test's class menu did not open"; fi
if rt_logged_faults hud tarnwick.log; then fail "the HUD logged an error in the notice test"; fi
mv tarnwick.log notices.log

# 2. Screenshots with and without the HUD.
if ! command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}" ]; then
  echo "hud run: headless ok; no display, screenshots skipped"
  exit 0
fi
# The drill yard's minimap stands in the upper left, where the sky is
# compared: it is moved out of the view.
printf 'crosshair.length = 16\ncrosshair.width = 5\ncrosshair.outline = 1.5\nammo.clip_text = 44\nammo.reserve_text = 18\nminimap.x = -1000\n' >"$dir/tuning_hud.txt"
for run in on off; do
  mkdir -p "$run"
  cp tarnwick "$run/"
  extra=TARNWICK_HUD_RUN=1
  [ "$run" = off ] && extra=TARNWICK_PERF=nohud
  (cd "$run" && env "$extra" TARNWICK_UIDUMP=1 TARNWICK_TUNING="$dir/tuning_hud.txt" XDG_DATA_HOME="$dir/$run/data" HARNAK_PATH="$install" TARNWICK_SHOT="$dir/$run/shots" \
    TARNWICK_RES=640x360 "$with_display" "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "the $run run ended with status $rc" "$run/tarnwick.log"
  rt_no_class_menu "$run/tarnwick.log"
  [ -f "$run/shots/shot0.png" ] || fail "no screenshot in the $run run" "$run/tarnwick.log"
done
# A region shows the HUD when it differs clearly, and three times more than the sky.
differs() { awk -v d="$1" -v s="$2" 'BEGIN { exit !(d > 1.5 && d > 3 * s) }'; }
crosshair=$("$check" on/shots/shot0.png off/shots/shot0.png 0.45 0.42 0.55 0.58) || fail "unreadable screenshots"
ammo=$("$check" on/shots/shot0.png off/shots/shot0.png 0.8 0.85 1 1)
sky=$("$check" on/shots/shot0.png off/shots/shot0.png 0.05 0.05 0.3 0.25)
differs "$crosshair" "$sky" || fail "no crosshair: the middle of the view is the same with the HUD off ($crosshair)" on/tarnwick.log
differs "$ammo" "$sky" || fail "no ammunition counter: the lower right corner is the same with the HUD off ($ammo)" on/tarnwick.log
echo "hud run: ok (crosshair $crosshair, ammunition $ammo, sky $sky)"
