#!/usr/bin/env bash
# Fault injection on the program, as a damaged install and an unlucky user
# would try it:
#  1. damaged copies of every file of an install (cut short, bits flipped),
#     each run through a short headless match (the map a damaged map file
#     belongs to, a damaged video played over it);
#  2. matches in ordinary play stopped at random moments by SIGKILL, SIGTERM
#     and SIGINT, with the per-user files checked after each, and a last
#     start that must clear what the killed runs left;
#  3. a named pipe, a file far above the size limit and a link to /dev/zero
#     in place of each per-user file: the start neither waits on it nor reads
#     it whole (under an address-space limit), and the file is kept aside;
#  4. a second program started on the per-user folder of one in play: it is
#     refused with a message, and the first one's progress is all saved.
# It reports crashes (an end by a signal, an abort), hangs (a run that
# stops making progress: its log and output do not grow for --stall
# seconds, however busy it is) and lost files (a per-user file gone or
# shrunk, a match's recording lost although the stop was handled, temporary
# files that the next start left behind), and exits 1 when it found any.
# A slow or loaded machine makes the runs slower, never a failure.
#
# Usage: scripts/faults.sh [--short] [--seed N] [--jobs N] [--stall S] [--case NAME] PROGRAM INSTALL
#   --short  one damage per file and six stops (CI runs this); without it,
#            four damages per file and twenty-four stops
#   --seed   the random choices (damaged bytes, moments, signals); each
#            case draws its own from the seed and its name, and every
#            failure names both, so a run or one case can be repeated
#   --jobs   matches run at once (default 3)
#   --stall  seconds without progress that make a run hung (default 120)
#   --case   only the named case (damaged-N, stop-N, stop-reused, hostile-N,
#            shared), or "stops" for the stops and the clean start after them
# PROGRAM is the built tarnwick, INSTALL the sample install (build/sample_install).
set -u
short=0
seed=$(( $(date +%s) % 100000 ))
jobs=3
stall=120
only=
while [ $# -gt 0 ]; do
  case $1 in
    --short) short=1; shift ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --stall) stall=$2; shift 2 ;;
    --case) only=$2; shift 2 ;;
    *) break ;;
  esac
done
usage="usage: scripts/faults.sh [--short] [--seed N] [--jobs N] [--stall S] [--case NAME] PROGRAM INSTALL"
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
install=$(cd "$2" && pwd) || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The waits on the program (rt_until, follow-log.sh): a run makes progress
# while its log or output grows; only they count, so that a program looping
# without a word over damaged data is hung too.
. "$here/run-test-common.sh"
export rt_stall=$stall rt_stall_busy=1
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-faults.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
sim=5            # seconds of match in a damaged-install run
crashes=0 hangs=0 lost=0 runs=0
failed=()        # the cases that failed, for the closing lines
say() { echo "faults: $*"; }
rerun() {
  echo "scripts/faults.sh$([ $short = 1 ] && echo " --short") --seed $seed --case $1 $exe $install"
}
say "seed $seed (again: scripts/faults.sh$([ $short = 1 ] && echo " --short") --seed $seed $exe $install)"

# wanted NAME: the case NAME is to run (all are without --case).
wanted() { [ -z "$only" ] || [ "$only" = "$1" ] || { [ "$only" = stops ] && [[ $1 == stop-* ]]; }; }
# draw NAME: the random choices of the case NAME, from the seed and the name.
draw() { RANDOM=$(( (seed * 1009 + $(cksum <<<"$1" | cut -d' ' -f1)) % 1000000007 )); }
# failure NAME: notes the case NAME as failed.
failure() { failed+=("$1"); }

# await PID DIR [CONDITION]: waits while the program PID, run in DIR, makes
# progress (DIR/tarnwick.log or DIR/out.txt grows) until the shell CONDITION
# holds or PID ends. Status 0 then; 1 when it stalled, and then it is killed.
await() {
  local pid=$1 d=$2 cond=${3:-false}
  rt_follow_files="$d/tarnwick.log $d/out.txt" rt_until "$pid" "$cond" && return 0
  kill -0 "$pid" 2>/dev/null || return 0
  kill -9 "$pid" 2>/dev/null
  return 1
}

# program FOLDER: the program as FOLDER/tarnwick (a hard link where it can be).
program() { mkdir -p "$1" && { ln "$exe" "$1/tarnwick" 2>/dev/null || cp "$exe" "$1/tarnwick"; }; }

# verdict NAME WHAT STATUS LOG: counts a crash or a hang of the case NAME
# from a run's exit status (124: it stopped making progress and was ended).
verdict() {
  local name=$1 what=$2 rc=$3 log=$4
  runs=$((runs + 1))
  if [ "$rc" = 124 ]; then
    hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, $what (no progress in $stall s)"
    tail -5 "$log" 2>/dev/null | sed 's/^/    /'
  elif [ "$rc" -gt 128 ]; then
    crashes=$((crashes + 1)); failure "$name"; say "CRASH: $name, $what (signal $((rc - 128)))"
    tail -15 "$log" 2>/dev/null | sed 's/^/    /'
  fi
}

# ---- 1. damaged installs ----

# The map a file's damage is seen by: a map's own fastfile, else the sample map.
map_for() {
  case $1 in
    zone/*/mp_*.ff) basename "$1" .ff ;;
    *) echo mp_drillyard ;;
  esac
}

# flip FILE COUNT SPAN: flips COUNT random bits in the first SPAN bytes (0: anywhere).
flip() {
  local f=$1 n=$2 span=$3 size off byte i
  size=$(stat -c %s "$f")
  [ "$size" -gt 0 ] || return 0
  [ "$span" -gt 0 ] && [ "$span" -lt "$size" ] && size=$span
  for ((i = 0; i < n; i++)); do
    off=$(( (RANDOM * 32768 + RANDOM) % size ))
    byte=$(od -An -tu1 -j "$off" -N1 "$f" | tr -d ' ')
    byte=$(( byte ^ (1 << (RANDOM % 8)) ))
    printf "$(printf '\\%03o' "$byte")" | dd of="$f" bs=1 seek="$off" conv=notrunc status=none
  done
}

# damage FILE KIND: 0 cut to half, 1 cut to a tenth, 2 eight flipped bits, 3 four flipped bits in the header.
damage() {
  local size
  size=$(stat -c %s "$1")
  case $2 in
    0) truncate -s $((size / 2)) "$1" ;;
    1) truncate -s $((size / 10)) "$1" ;;
    2) flip "$1" 8 0 ;;
    3) flip "$1" 4 64 ;;
  esac
}
kinds=("cut to half" "cut to a tenth" "8 bits flipped" "4 header bits flipped")

# match DIR MAP [NAME=VALUE]...: a short headless match of DIR/install in
# DIR, for as long as it makes progress (124 when it stalls); its status in DIR/rc.
match() {
  local d=$1 map=$2
  shift 2
  (cd "$d" && env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$d/data" HARNAK_PATH="$d/install" \
    TARNWICK_SIM=$sim "$@" bash "$rt_follow" ./tarnwick --map "$map" --bots 1 >out.txt 2>&1; echo $? >rc)
}

# Waits while $jobs matches run.
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done; }

mapfile -t files < <(cd "$install" && find . -type f | sed 's|^\./||' | sort)
# The cases, "N I KIND": case damaged-N damages ${files[I]} the way KIND.
cases=()
n=0
for i in "${!files[@]}"; do
  if [ $short = 1 ]; then kinds_here=$(( (i + seed) % 4 )); else kinds_here="0 1 2 3"; fi
  for k in $kinds_here; do
    wanted "damaged-$n" && cases+=("$n $i $k")
    n=$((n + 1))
  done
done

# Each map seen, undamaged first: a run that crashes or hangs there says
# nothing of the damage. (A map file that is no playable map ends its run
# with an error status, damaged or not; only crashes and hangs count.)
mapfile -t maps < <(for c in "${cases[@]}"; do read -r _ i _ <<<"$c"; map_for "${files[$i]}"; done | sort -u)
for m in "${maps[@]}"; do
  d=$work/base_$m
  program "$d"
  cp -r "$install" "$d/install"
  throttle
  match "$d" "$m" &
done
wait
for m in "${maps[@]}"; do
  rc=$(cat "$work/base_$m/rc" 2>/dev/null || echo none)
  if [ "$rc" = none ] || [ "$rc" -ge 124 ]; then
    say "the undamaged install's run on $m ended with status $rc: nothing to compare with (seed $seed)"
    tail -20 "$work/base_$m/out.txt"
    exit 2
  fi
done

for c in "${cases[@]}"; do
  read -r j i k <<<"$c"
  f=${files[$i]}
  d=$work/case_$j
  program "$d"
  cp -r "$install" "$d/install"
  draw "damaged-$j"
  damage "$d/install/$f" "$k"
  echo "$f (${kinds[$k]})" >"$d/what"
  extra=()
  case $f in main/video/*.rlv) extra=(TARNWICK_CINEMATIC="$(basename "$f" .rlv)") ;; esac
  throttle
  match "$d" "$(map_for "$f")" "${extra[@]}" &
done
wait
for c in "${cases[@]}"; do
  read -r j _ <<<"$c"
  d=$work/case_$j
  verdict "damaged-$j" "damaged $(cat "$d/what")" "$(cat "$d/rc" 2>/dev/null || echo 137)" "$d/out.txt"
  rm -rf "$d"
done
[ ${#cases[@]} -gt 0 ] && say "damaged installs: ${#cases[@]} runs on ${#files[@]} files"

# ---- 2. stops at random moments ----

play=$work/play
program "$play"
data=$play/data/tarnwick
mkdir -p "$data"
# The player's files as a previous run left them.
printf 'unopened 7\nprogress 12\n' >"$data/supply.txt"
printf '9999 4242\ndvar tarnwick_unlocks all\n' >"$data/stats.txt"
printf 'mis_01=3\n' >"$data/campaign.txt"
stops=24
[ $short = 1 ] && stops=6
signals=(KILL TERM INT)

# lose NAME MESSAGE: counts a lost file of the case NAME.
lose() { lost=$((lost + 1)); failure "$1"; say "LOST: $1, $2"; }

# check_files NAME WHAT: the per-user files are all there, whole, after the case NAME.
check_files() {
  local name=$1 what=$2 drops
  drops=$(sed -n 's/^unopened \([0-9]*\)$/\1/p' "$data/supply.txt" 2>/dev/null)
  if [ -z "$drops" ] || [ "$drops" -lt 7 ]; then
    lose "$name" "after $what the supply drops read '${drops:-nothing}', not 7 or more"
  fi
  grep -qx '9999 4242' "$data/stats.txt" 2>/dev/null || lose "$name" "after $what the stats lost a stat"
  grep -qx 'mis_01=3' "$data/campaign.txt" 2>/dev/null || lose "$name" "after $what the campaign progress changed"
  if ls "$data"/*.unreadable* >/dev/null 2>&1; then
    lose "$name" "after $what a file could not be read: $(ls "$data"/*.unreadable*)"
  fi
}

# start_play: a match in ordinary play in the background ($pid, the
# program's own process). It runs inside a job of its own that notes its
# status in $play/rc, so that its end by a signal is no job notice here.
# SIGINT and SIGTERM reach it as they would from a terminal even where this
# script was started with them ignored (a script's background job ignores
# SIGINT, and so does all it starts): a stop before the program's own
# handlers stand ends it, instead of going unseen.
start_play() {
  rm -f "$play/tarnwick.log" "$play/rc" "$play/pid" "$play/out.txt"
  ( (cd "$play" && echo "$BASHPID" >"$play/pid" && exec env --default-signal=INT,TERM -u DISPLAY -u WAYLAND_DISPLAY \
      -u LOCALAPPDATA XDG_DATA_HOME="$play/data" HARNAK_PATH="$install" ./tarnwick --map mp_drillyard --bots 2 \
      >"$play/out.txt" 2>&1)
    echo $? >"$play/rc") 2>/dev/null &
  job=$!
  while [ ! -s "$play/pid" ]; do sleep 0.01; done
  pid=$(cat "$play/pid")
}
# end_play: waits for the run to end while it makes progress ($rc), 124
# when it stalled first (then killed).
end_play() {
  if await "$pid" "$play"; then
    wait "$job"
    rc=$(cat "$play/rc" 2>/dev/null || echo 137)
  else
    wait "$job"
    rc=124
  fi
}

stopped=0
for ((s = 0; s < stops; s++)); do
  name=stop-$s
  wanted "$name" || continue
  stopped=$((stopped + 1))
  draw "$name"
  sig=${signals[$((RANDOM % 3))]}
  moment=$(( RANDOM % 80 ))  # tenths of a second: start-up, loading and play
  start_play
  sleep "$((moment / 10)).$((moment % 10))"
  kill -s "$sig" "$pid" 2>/dev/null
  end_play
  what="SIG$sig at $((moment / 10)).$((moment % 10)) s"
  runs=$((runs + 1))
  if [ "$rc" = 124 ]; then
    hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, $what (no progress in $stall s)"
    tail -5 "$play/tarnwick.log" 2>/dev/null | sed 's/^/    /'
  elif [ "$rc" -gt 128 ] && [ "$rc" != $((128 + $(kill -l "$sig"))) ]; then
    crashes=$((crashes + 1)); failure "$name"; say "CRASH: $name, $what (signal $((rc - 128)))"
    tail -15 "$play/tarnwick.log" 2>/dev/null | sed 's/^/    /'
  fi
  # A stop the program handled keeps the match's recording.
  if [ "$sig" != KILL ] && grep -q "startup: SIG$sig received" "$play/tarnwick.log" 2>/dev/null; then
    rec=$(sed -n 's/.*recording You to //p' "$play/tarnwick.log" | head -1)
    if [ -n "$rec" ] && [ ! -s "$rec" ]; then lose "$name" "after $what the recording $rec"; fi
  fi
  check_files "$name" "$what"
done

# A run killed as it records, whose process id then comes round to another
# process (a busy machine hands ids out again within minutes): its temporary
# file names a running process, one that started after the file last changed.
holder=
if wanted stop-reused; then
  name=stop-reused
  stopped=$((stopped + 1))
  runs=$((runs + 1))
  start_play
  if await "$pid" "$play" 'grep -q "recording You to " "$play/tarnwick.log" 2>/dev/null'; then
    kill -9 "$pid" 2>/dev/null
    wait "$job"
    sleep 1000000 &
    holder=$!
    mapfile -t kept < <(find "$play/data" -name "*.$pid-*.tmp")
    [ ${#kept[@]} -gt 0 ] || lose "$name" "the killed run left no temporary file to try the next start with"
    for f in ${kept[@]+"${kept[@]}"}; do
      touch -m -d "@$(($(date +%s) - 600))" "$f"
      mv "$f" "${f/.$pid-/.$holder-}"
    done
  else
    wait "$job"
    hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, no progress in $stall s"
  fi
fi

# A last start clears the temporary files the killed runs left.
if [ $stopped -gt 0 ]; then
  name=stops
  [ "$only" = stop-reused ] && name=stop-reused
  start_play
  await "$pid" "$play" 'grep -q "recording You to " "$play/tarnwick.log" 2>/dev/null' ||
    { hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, the last start made no progress in $stall s"; }
  left=()
  while IFS= read -r f; do
    w=${f%.tmp}; w=${w##*.}; w=${w%%-*}
    [ "$w" != "$pid" ] && left+=("$f")
  done < <(find "$play/data" -name '*.tmp')
  kill -s TERM "$pid" 2>/dev/null
  end_play
  [ "$rc" = 124 ] &&
    { hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, no progress in $stall s after SIGTERM"; }
  [ ${#left[@]} -gt 0 ] && lose "$name" "temporary files of ended runs left after a new start: ${left[*]}"
  check_files "$name" "the last start"
  [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  say "stops: $stopped, then a clean start"
fi

# ---- 3. hostile per-user files ----

# ordinary DIR: a match in ordinary play in DIR (its per-user folder
# DIR/data/tarnwick), under an address-space limit that a whole read of a
# file of gigabytes would break; it is stopped with SIGTERM once it plays.
# Its status in DIR/rc (124: it stalled on the way, then killed); DIR/played
# says it reached the match.
ordinary() {
  local d=$1 p
  ( cd "$d" && ulimit -v $((3 * 1024 * 1024)) && exec env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA \
      XDG_DATA_HOME="$d/data" HARNAK_PATH="$install" ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1 ) &
  p=$!
  await "$p" "$d" 'grep -q "recording You to " "$d/tarnwick.log" 2>/dev/null && touch "$d/played"' ||
    { wait "$p"; echo 124 >"$d/rc"; return; }
  kill -s TERM "$p" 2>/dev/null
  await "$p" "$d" || { wait "$p"; echo 124 >"$d/rc"; return; }
  wait "$p"
  echo $? >"$d/rc"
}

user_files=(stats.txt supply.txt profile.txt human_rating.txt game_paths.txt campaign.txt)
hostile_kinds=(pipe oversize zero)
[ $short = 1 ] && hostile_kinds=(pipe oversize)
n=0
hostile=()
for f in "${user_files[@]}"; do
  for kind in "${hostile_kinds[@]}"; do
    d=$work/hostile_$n
    n=$((n + 1))
    wanted "hostile-$((n - 1))" || continue
    hostile+=($((n - 1)))
    program "$d"
    mkdir -p "$d/data/tarnwick"
    case $kind in
      pipe) mkfifo "$d/data/tarnwick/$f" ;;
      oversize) truncate -s 5G "$d/data/tarnwick/$f" ;;  # sparse: no room taken
      zero) ln -s /dev/zero "$d/data/tarnwick/$f" ;;
    esac
    echo "$f as a $kind" >"$d/what"
    throttle
    ordinary "$d" &
  done
done
wait
for j in ${hostile[@]+"${hostile[@]}"}; do
  d=$work/hostile_$j
  what=$(cat "$d/what")
  rc=$(cat "$d/rc" 2>/dev/null || echo 137)
  # The run is stopped with SIGTERM once it plays: the program ends by it.
  [ "$rc" = 143 ] && rc=0
  verdict "hostile-$j" "$what" "$rc" "$d/tarnwick.log"
  if [ "$rc" != 124 ] && [ "$rc" -le 128 ] && [ ! -e "$d/played" ]; then
    crashes=$((crashes + 1)); failure "hostile-$j"; say "FAILED START: hostile-$j, $what (status $rc before the match)"
    tail -5 "$d/out.txt" 2>/dev/null | sed 's/^/    /'
  fi
  rm -rf "$d"
done
[ ${#hostile[@]} -gt 0 ] && say "hostile per-user files: ${#hostile[@]} runs"

# ---- 4. two programs on one per-user folder ----

if wanted shared; then
  name=shared
  shared=$work/shared
  program "$shared/first"
  program "$shared/second"
  data=$shared/data/tarnwick
  mkdir -p "$data"
  printf 'unopened 7\nprogress 12\n' >"$data/supply.txt"
  printf '9999 4242\ndvar tarnwick_unlocks all\n' >"$data/stats.txt"
  ( cd "$shared/first" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$shared/data" \
      HARNAK_PATH="$install" ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1 ) &
  first=$!
  await "$first" "$shared/first" 'grep -q "recording You to " "$shared/first/tarnwick.log" 2>/dev/null' ||
    { hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, the first program made no progress in $stall s"; }
  (cd "$shared/second" && env -u DISPLAY -u WAYLAND_DISPLAY -u LOCALAPPDATA XDG_DATA_HOME="$shared/data" \
    HARNAK_PATH="$install" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 1 >out.txt 2>&1)
  second_rc=$?
  runs=$((runs + 2))
  if [ "$second_rc" = 124 ]; then
    hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, the second program (no progress in $stall s)"
  elif [ "$second_rc" != 1 ] || ! grep -q "already running with the player files in" "$shared/second/out.txt"; then
    lose "$name" "a second program on one per-user folder was not refused (status $second_rc)"
    tail -5 "$shared/second/out.txt" | sed 's/^/    /'
  fi
  kill -s TERM "$first" 2>/dev/null
  if await "$first" "$shared/first"; then
    wait "$first"
    first_rc=$?
  else
    wait "$first"
    first_rc=124
  fi
  if [ "$first_rc" = 124 ]; then
    hangs=$((hangs + 1)); failure "$name"; say "HANG: $name, the first program, no progress in $stall s after SIGTERM"
  elif [ "$first_rc" != 143 ]; then
    crashes=$((crashes + 1)); failure "$name"
    say "CRASH: $name, the first program on the shared folder ended with status $first_rc"
  fi
  drops=$(sed -n 's/^unopened \([0-9]*\)$/\1/p' "$data/supply.txt" 2>/dev/null)
  progress=$(sed -n 's/^progress \([0-9]*\)$/\1/p' "$data/supply.txt" 2>/dev/null)
  if [ -z "$drops" ] || [ "$drops" -lt 7 ] || [ -z "$progress" ] || [ "$progress" -lt 12 ]; then
    lose "$name" "two programs on one folder left supply drops '${drops:-?}', progress '${progress:-?}'"
  fi
  grep -qx '9999 4242' "$data/stats.txt" || lose "$name" "two programs on one folder lost a stat"
  # The closing line only when the case held.
  case " ${failed[*]:-} " in
    *" $name "*) ;;
    *) say "shared per-user folder: the second program was refused, the first saved" ;;
  esac
fi

[ -n "$only" ] && [ "$runs" = 0 ] && { echo "faults: no case $only" >&2; exit 2; }
say "$runs runs (seed $seed): $crashes crashes, $hangs hangs, $lost lost files"
if [ ${#failed[@]} -gt 0 ]; then
  say "again, one failed case at a time:"
  printf '%s\n' "${failed[@]}" | sort -u -V | while read -r c; do echo "    $(rerun "$c")"; done
fi
[ $((crashes + hangs + lost)) = 0 ]
