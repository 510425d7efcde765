#!/usr/bin/env bash
# Unattended matches on the sample map, one per mode, headless and side by
# side: TARNWICK_SIM=35 with a 20-second time limit (the free-for-all 55 and
# 40, below). Each run ends its match
# by the clock, goes back to the lobby after the end screen (about 30 s in)
# and exits by itself with status 0; its simulation log has the tally,
# summary and pawn lines in their exact forms and the match's own lines.
# The run outlasts the match on purpose: a run ending as the match leaves
# would race the two.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_scratch
modes="war dm dom sd koth sab"

fail() {
  echo "$1"
  echo "--- output of $2:"
  cat "$dir/$2/out.txt" 2>/dev/null | tail -80
  exit 1
}

pids=()
for mode in $modes; do
  mkdir -p "$dir/$mode"
  # Each run keeps its log file beside its own program.
  rt_program "$exe" "$dir/$mode"
  # Two runs share one lobby seed, written with and without its plus sign.
  seed=
  case $mode in war) seed=42 ;; dm) seed=+42 ;; esac
  # The war run records the player as --record does (into recordings/ here),
  # the dm run its three bots into a chosen file; the per-user folder is the
  # run's own.
  # The free-for-all run must see a respawn, and on this install the player
  # waits at the class menu, so only its three bots fight: their match is
  # seeded (fixed classes and skills, which fight in every run seen) and
  # twice as long, so that a slow start on a loaded machine still leaves
  # time for a kill and the respawn after it.
  sim=35 limit=20 match_seed=
  [ "$mode" = dm ] && sim=55 limit=40 match_seed=4
  record=() flags=()
  case $mode in
    war) flags=(--record) ;;
    dm) record=(TARNWICK_RECORD=rec/dm.csv TARNWICK_RECORD_WHO=all) ;;
  esac
  (cd "$dir/$mode" && env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$dir/$mode/data" \
    HARNAK_PATH="$install" TARNWICK_SIM=$sim TARNWICK_TIMELIMIT=$limit ${seed:+TARNWICK_LOBBY_SEED=$seed} \
    ${match_seed:+TARNWICK_SEED=$match_seed} "${record[@]}" \
    bash "$rt_follow" ./tarnwick --map mp_drillyard --mode "$mode" --bots 2 "${flags[@]}" >out.txt 2>&1; echo $? >rc.txt) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

num2='-?[0-9]+\.[0-9]{2}'
pawn="^  .{10,} (Allies|Axis) pos \( *$num2, *$num2, *$num2\) ground (true|false) speed +[0-9]+\.[0-9] ammo [0-9]+/[0-9]+ k/d [0-9]+/[0-9]+( DEAD)?$"
for mode in $modes; do
  out="$dir/$mode/out.txt"
  rc=$(cat "$dir/$mode/rc.txt" 2>/dev/null || echo none)
  [ "$rc" = 0 ] || fail "$mode: the run ended with status $rc" "$mode"
  # The log's own lines: without the time, the level and a module's name.
  sed -E 's/^[0-9T:.Z-]+ +[A-Za-z]+ //; s/^autoshot: //' "$out" >"$dir/$mode/lines.txt"
  lines="$dir/$mode/lines.txt"
  # The set-up line gives the configuration's time limit (10 minutes, 30 in
  # domination and headquarters), not TARNWICK_TIMELIMIT's 20 seconds.
  case $mode in dom | koth) minutes=30 ;; *) minutes=10 ;; esac
  grep -Eq "^match: [A-Za-z0-9 -]+, you on Allies; bots \[\"[^\"]+\"\] vs \[\"[^\"]+\", \"[^\"]+\"\]; $minutes min, first to [0-9]+\$" \
    "$lines" || fail "$mode: no set-up line with the configured $minutes minutes" "$mode"
  grep -Eq '^shots/hits by team: \{("(Allies|Axis)": \([0-9]+, [0-9]+\)(, )?)*\}$' "$lines" || fail "$mode: no tally line" "$mode"
  grep -Eq '^t=0s allies 0 axis 0 feed=0$' "$lines" || fail "$mode: no first summary line" "$mode"
  grep -Eq '^t=(3[0-9])s allies [0-9]+ axis [0-9]+ feed=[0-9]+$' "$lines" || fail "$mode: no summary after 30 s" "$mode"
  # Four pawns in each summary from t=0 to t=25, while the match surely runs.
  [ "$(grep -Ec "$pawn" "$lines")" -ge 24 ] || fail "$mode: too few pawn lines in their form" "$mode"
  grep -Eq '^  You        Allies pos ' "$lines" || fail "$mode: no line for the player" "$mode"
  if [ "$mode" = dm ]; then
    grep -Eq '^match: .+ wins with [0-9]+$' "$lines" || fail "$mode: no free-for-all result" "$mode"
    # Free-for-all respawns use the map's free-for-all points only.
    grep -Eq '^spawn: .+ (Allies|Axis) Dm at ' "$lines" || fail "$mode: no respawn at a free-for-all point" "$mode"
    others=$(grep -E '^spawn: ' "$lines" | grep -Ev '^spawn: .+ (Allies|Axis) Dm at ')
    [ -z "$others" ] || fail "$mode: respawns at other points: $others" "$mode"
  fi
done
# The same lobby seed names the same bots.
bots_of() { sed -nE 's/^match: .*; bots (.*); [0-9]+ min.*$/\1/p' "$dir/$1/lines.txt"; }
[ -n "$(bots_of war)" ] && [ "$(bots_of war)" = "$(bots_of dm)" ] || fail "war and dm: one lobby seed, different bot names" dm
# The set-ups list their objectives as (label, point) in inches.
point="\('[^']', \[[^]]*\]\)"
grep -Eq "^sd: sites \[$point, $point\], bomb at " "$dir/sd/lines.txt" || fail "sd: no sites line" sd
grep -Eq "^sab: targets \[$point, $point\], bomb at " "$dir/sab/lines.txt" || fail "sab: no targets line" sab
grep -Eq "^dom: flags \[$point, $point, $point\]$" "$dir/dom/lines.txt" || fail "dom: no flags line" dom
grep -q '^koth: 1 HQ spots$' "$dir/koth/lines.txt" || fail "koth: no sites line" koth
grep -q '^koth: HQ up at ' "$dir/koth/lines.txt" || fail "koth: the HQ never came up" koth
# The recordings, whole once the program has exited: the player's at most 20
# rows a second in the war run, every bot's (a row each frame) and the bots
# file in the dm run, each with its summary beside it. The rows cover the
# match's 20 s; how many there are follows the frame rate, which a loaded
# machine lowers.
header='t,yaw,pitch,fire,ads,fwd,right,enemy,eyaw,epitch,edist,x,y,z,stance,sprint,jump,ground,health,dead,reloading,shots,hits,heads,kills,team,mode,id,weapon,vis,motive,ads_level,view_dist'
check_recording() {  # file, least gap between rows in seconds, mode name, run, time limit
  [ -f "$1" ] || fail "$4: no recording $1 ($(ls "$(dirname "$1")" 2>/dev/null | tr '\n' ' '))" "$4"
  [ "$(head -n 1 "$1")" = "$header" ] || fail "$4: $1 has no header" "$4"
  rows=$(tail -n +2 "$1" | awk -F, 'NF == 33' | wc -l)
  [ "$(tail -n +2 "$1" | wc -l)" = "$rows" ] || fail "$4: $1 has rows without 33 fields" "$4"
  [ "$rows" -ge 40 ] || fail "$4: $1 has $rows rows" "$4"
  span=$(tail -n +2 "$1" | awk -F, -v gap="$2" '
    NR == 1 { first = $1 }
    NR > 1 && $1 - last < gap - 0.0005 { printf "rows %.4f s apart at %s\n", $1 - last, $1; bad = 1; exit }
    { last = $1 }
    END { if (!bad) printf "%.1f\n", last - first }')
  awk -v s="$span" -v l="$5" 'BEGIN { exit !(s + 0 >= l - 2) }' || fail "$4: $1: $span (it should cover the $5 s match)" "$4"
  summary="${1%.csv}.match.txt"
  printf 'map=mp_drillyard\nmode=%s\nended=1\n' "$3" | cmp -s - <(head -n 3 "$summary") || fail "$4: $summary: $(cat "$summary" 2>/dev/null)" "$4"
  grep -qx "time_limit=$5" "$summary" || fail "$4: $summary has no time limit" "$4"
}
war_csv=$(ls "$dir"/war/recordings/mp_drillyard-*.csv 2>/dev/null | head -n 1)
check_recording "${war_csv:-$dir/war/recordings/none.csv}" 0.05 Tdm war 20
grep -Eq '^recording You to recordings/mp_drillyard-[0-9]+\.csv$' "$dir/war/lines.txt" || fail "war: no recording line" war
[ ! -e "$dir/dm/rec/dm.csv" ] || fail "dm: a file at the main path" dm
[ "$(head -n 1 "$dir/dm/rec/dm-personas.csv" 2>/dev/null)" = 'name,id,team,source,style,rank,prestige,knowledge,skill,class' ] ||
  fail "dm: no bots file" dm
[ "$(tail -n +2 "$dir/dm/rec/dm-personas.csv" | wc -l)" = 3 ] || fail "dm: the bots file lists $(tail -n +2 "$dir/dm/rec/dm-personas.csv" | wc -l) bots" dm
bots=0
for f in "$dir"/dm/rec/dm-*.csv; do
  case $f in *-personas.csv) continue ;; esac
  check_recording "$f" 0 Ffa dm 40
  bots=$((bots + 1))
done
[ "$bots" = 3 ] || fail "dm: $bots bot recordings" dm
grep -Eq '^recording bot .+ skill [0-9]\.[0-9]{2} reaction [0-9]\.[0-9]{3}s aim AimProfile \{ fitts_a: .+ \} personality Personality \{ .+ \} style MoveStyle \{ .+ \}$' \
  "$dir/dm/lines.txt" || fail "dm: no bot recording line" dm
ls "$dir"/*/recordings "$dir"/*/rec 2>/dev/null | grep -q '\.tmp$' && fail "a temporary recording was left" war
echo "match run: ok"
