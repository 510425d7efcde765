#!/usr/bin/env bash
# Coverage-guided fuzzing of every fuzz entry point (*_fuzz) with libFuzzer,
# AddressSanitizer and UBSan, every library instrumented. Not part of CI.
#
# Usage: scripts/fuzz.sh [SECONDS]   (each target runs SECONDS, default 60)
#
# Builds build-fuzz/ with clang (installed by install-deps.sh --fuzz when
# missing), writes starting corpora with the format writers
# (tarnwick-fuzz-seeds), runs the targets a few at a time and prints, per
# target, the inputs run and the crashes found. Reproducers stay in
# build-fuzz/fuzz/runs/<time>/<target>/ with each stop's report (replay one
# with `build-fuzz/bin/<target> FILE`); what a target learnt stays in
# build-fuzz/fuzz/corpus/<target>/ for the next run. Exits 1 when any target
# met a fault.
#
# TW_FUZZ_PARALLEL (default 4) targets run at once; TW_JOBS (default 4)
# build jobs; TW_FUZZ_BUILD moves the tree; TW_FUZZ_TARGETS (space separated)
# runs only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac
build=${TW_FUZZ_BUILD:-$root/build-fuzz}
parallel=${TW_FUZZ_PARALLEL:-4}
jobs=${TW_JOBS:-4}
llvm=/usr/lib/llvm-19

"$root/scripts/install-deps.sh" --fuzz

# Line tables for reports; assertions on (no NDEBUG), and the standard
# library's own bounds checks.
flags="-O1 -gline-tables-only -D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$llvm/bin/clang" -DCMAKE_CXX_COMPILER="$llvm/bin/clang++" -DTW_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" >/dev/null
# The instrumented objects stay out of the shared compiler cache.
CCACHE_DISABLE=1 cmake --build "$build" -j"$jobs" --target fuzz_targets tarnwick-fuzz-seeds

mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt")
if [ -n "${TW_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$TW_FUZZ_TARGETS"
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build/fuzz_targets.txt" >&2
  exit 1
fi

export ASAN_SYMBOLIZER_PATH=$llvm/bin/llvm-symbolizer
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$build/fuzz
rm -rf "$work/seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/bin/tarnwick-fuzz-seeds" "$work/seeds"
run=$work/runs/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$run"

# One target for its whole time. libFuzzer stops at the first fault, so a
# target that fails starts again (with what it has learnt) for the time left;
# a fault met a third time ends its run, as it would hide everything else.
# Each stop's report goes to its own log; reproducers are saved beside them.
fuzz_one() {
  local t=$1 out=$run/$1 deadline=$((SECONDS + seconds)) i=0 total=0 left n rc summary
  mkdir -p "$out" "$work/corpus/$t" "$work/seeds/$t"
  : >"$out/faults.txt"
  while left=$((deadline - SECONDS)); [ "$left" -gt 0 ]; do
    i=$((i + 1))
    rc=0
    (cd "$out" && exec "$build/bin/$t" -max_total_time="$left" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/" "$work/corpus/$t" "$work/seeds/$t") >"$out/log-$i.txt" 2>&1 || rc=$?
    n=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$out/log-$i.txt" | tail -n 1)
    total=$((total + ${n:-0}))
    [ "$rc" -eq 0 ] && break
    summary=$(grep -a -m1 -E '^SUMMARY: ' "$out/log-$i.txt" || echo "stopped with status $rc")
    echo "$summary (log-$i.txt)" >>"$out/faults.txt"
    [ "$(grep -cF -- "$summary" "$out/faults.txt")" -ge 3 ] && break
  done
  echo "$total" >"$out/inputs.txt"
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $parallel at a time; reports in $run"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzz: $t"
  fuzz_one "$t" &
done
wait

found=0
printf '\n%-26s %14s %8s %8s  %s\n' target inputs crashes distinct reproducers
for t in "${targets[@]}"; do
  out=$run/$t
  crashes=$(wc -l <"$out/faults.txt")
  distinct=$(sed -E 's/ \(log-[0-9]+\.txt\)$//' "$out/faults.txt" | sort -u | wc -l)
  where=-
  if [ "$crashes" -gt 0 ]; then found=1; where=$out; fi
  printf '%-26s %14s %8s %8s  %s\n' "$t" "$(cat "$out/inputs.txt")" "$crashes" "$distinct" "$where"
done
if [ "$found" -ne 0 ]; then
  echo
  for t in "${targets[@]}"; do
    # Each distinct fault once, with how often it stopped the target and
    # the log of its first stop.
    [ -s "$run/$t/faults.txt" ] && awk -v t="$t" '{
        log_name = $NF; sub(/ \(log-[0-9]+\.txt\)$/, "")
        if (!($0 in n)) { order[++k] = $0; first[$0] = log_name }
        n[$0]++
      } END { for (i = 1; i <= k; i++) printf "%s: %dx %s %s\n", t, n[order[i]], order[i], first[order[i]] }' \
      "$run/$t/faults.txt"
  done
  echo "fuzz: replay a reproducer (crash-*, oom-*, timeout-*, leak-*) with $build/bin/<target> FILE"
  exit 1
fi
