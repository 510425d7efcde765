#!/usr/bin/env bash
# Unattended matches on the sample map, one per mode, headless and side by
# side: TARNWICK_SIM=30 with a 20-second time limit. Each run ends its match
# by the clock and exits by itself with status 0; its simulation log has the
# tally, summary and pawn lines in their exact forms and the match's own
# lines.
set -u
exe=$1
install=$(cd "$2" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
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
  # A hard link where it can be (six copies of the program are large);
  # each run keeps its log file beside its own program.
  ln "$exe" "$dir/$mode/tarnwick" 2>/dev/null || cp "$exe" "$dir/$mode/tarnwick" || fail "$mode: no room for the program" "$mode"
  # Two runs share one lobby seed, written with and without its plus sign.
  seed=
  case $mode in war) seed=42 ;; dm) seed=+42 ;; esac
  (cd "$dir/$mode" && env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=30 TARNWICK_TIMELIMIT=20 \
    ${seed:+TARNWICK_LOBBY_SEED=$seed} timeout 120 ./tarnwick --map mp_drillyard --mode "$mode" --bots 2 >out.txt 2>&1; echo $? >rc.txt) &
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
  grep -Eq '^match: [A-Za-z0-9 -]+, you on Allies; bots \["[^"]+"\] vs \["[^"]+", "[^"]+"\]; 0\.33333334 min, first to [0-9]+$' \
    "$lines" || fail "$mode: no set-up line" "$mode"
  grep -Eq '^shots/hits by team: \{("(Allies|Axis)": \([0-9]+, [0-9]+\)(, )?)*\}$' "$lines" || fail "$mode: no tally line" "$mode"
  grep -Eq '^t=0s allies 0 axis 0 feed=0$' "$lines" || fail "$mode: no first summary line" "$mode"
  grep -Eq '^t=(3[0-9])s allies [0-9]+ axis [0-9]+ feed=[0-9]+$' "$lines" || fail "$mode: no summary after 30 s" "$mode"
  [ "$(grep -Ec "$pawn" "$lines")" -ge 28 ] || fail "$mode: too few pawn lines in their form" "$mode"
  grep -Eq '^  You        Allies pos ' "$lines" || fail "$mode: no line for the player" "$mode"
  if [ "$mode" = dm ]; then
    grep -Eq '^match: .+ wins with [0-9]+$' "$lines" || fail "$mode: no free-for-all result" "$mode"
  fi
done
# The same lobby seed names the same bots.
bots_of() { sed -nE 's/^match: .*; bots (.*); 0\.33333334 min.*$/\1/p' "$dir/$1/lines.txt"; }
[ -n "$(bots_of war)" ] && [ "$(bots_of war)" = "$(bots_of dm)" ] || fail "war and dm: one lobby seed, different bot names" dm
grep -q '^sd: sites 2, bomb at ' "$dir/sd/lines.txt" || fail "sd: no sites line" sd
grep -q '^sab: targets 2, bomb at ' "$dir/sab/lines.txt" || fail "sab: no targets line" sab
grep -q '^dom: flags 3$' "$dir/dom/lines.txt" || fail "dom: no flags line" dom
grep -q '^koth: 1 HQ spots$' "$dir/koth/lines.txt" || fail "koth: no sites line" koth
grep -q '^koth: HQ up at ' "$dir/koth/lines.txt" || fail "koth: the HQ never came up" koth
echo "match run: ok"
