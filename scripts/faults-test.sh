#!/usr/bin/env bash
# The fault run's judgement of a hang (scripts/faults.sh): a run counts as
# hung when it stops making progress, not when it runs long. A stand-in
# program plays the undamaged install and ends; on the damaged one it either
# goes on logging for longer than the stall and ends, or logs once and loops
# without a word. The second is a hang, reported with the case and the seed
# and the line that runs that case again; the first is no failure.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/install/main"
head -c 256 /dev/urandom >"$work/install/main/data.bin"
cp -r "$work/install" "$work/original"
# The stand-in, run as ./tarnwick in its run's folder with the install in
# HARNAK_PATH: $STANDIN_DAMAGED says what it does on a damaged install.
cat >"$work/standin" <<'PROGRAM'
#!/usr/bin/env bash
echo "world: mounted" >>tarnwick.log
if cmp -s "$HARNAK_PATH/main/data.bin" "$STANDIN_ORIGINAL/main/data.bin"; then exit 0; fi
case $STANDIN_DAMAGED in
  slow)
    for ((i = 0; i < 25; i++)); do
      echo "match: frame $i" >>tarnwick.log
      sleep 0.2
    done
    ;;
  spin)
    while :; do :; done
    ;;
esac
PROGRAM
chmod +x "$work/standin"
failures=0
bad() { echo "faults-test: $1"; failures=$((failures + 1)); }
# Each case: what the stand-in does on the damaged install, the status of
# the fault run, and whether it reports a hang.
while read -r damaged status hang; do
  STANDIN_ORIGINAL=$work/original STANDIN_DAMAGED=$damaged \
    bash "$here/faults.sh" --short --seed 17 --stall 2 --case damaged-0 "$work/standin" "$work/install" >"$work/out.txt" 2>&1
  got=$?
  [ "$got" = "$status" ] || bad "$damaged: the fault run ended with $got, not $status: $(cat "$work/out.txt")"
  grep -q "^faults: seed 17 " "$work/out.txt" || bad "$damaged: the seed is not named first: $(head -1 "$work/out.txt")"
  if [ "$hang" = yes ]; then
    grep -q "^faults: HANG: damaged-0, damaged main/data.bin (.*) (no progress in 2 s)$" "$work/out.txt" ||
      bad "$damaged: the hang is not reported with its case: $(cat "$work/out.txt")"
    grep -qF "scripts/faults.sh --short --seed 17 --case damaged-0 $work/standin $work/install" "$work/out.txt" ||
      bad "$damaged: no line runs the case again: $(cat "$work/out.txt")"
  else
    grep -q "HANG" "$work/out.txt" && bad "$damaged: a hang reported: $(cat "$work/out.txt")"
  fi
done <<'CASES'
slow 0 no
spin 1 yes
CASES
[ "$failures" = 0 ] || exit 1
echo "faults-test: ok"
