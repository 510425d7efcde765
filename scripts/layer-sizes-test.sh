#!/usr/bin/env bash
# Checks scripts/layer-sizes.sh on small made-up trees: eight even layers
# pass; a layer over a third of the lines, seven layers, and a folder in no
# layer are each refused with their own line; test sources do not count.
set -euo pipefail
script="$(cd "$(dirname "$0")" && pwd)/layer-sizes.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# lines_of TEXT N: N lines of TEXT.
lines_of() { awk -v t="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) print t }'; }
# make_tree DIR LAYERS... : one layer per argument "name:lines", one folder each.
make_tree() {
  local dir=$1; shift
  mkdir -p "$dir/game"
  : >"$dir/game/layers.txt"
  local spec name lines
  for spec in "$@"; do
    name=${spec%%:*}; lines=${spec#*:}
    echo "$name $name" >>"$dir/game/layers.txt"
    mkdir -p "$dir/game/$name"
    lines_of 'int x;' "$lines" >"$dir/game/$name/a.cpp"
  done
}
# expect NAME WANTED-STATUS PATTERN DIR
expect() {
  local name=$1 want=$2 pattern=$3 dir=$4 out rc=0
  out=$(bash "$script" "$dir" 2>&1) || rc=$?
  if [ "$rc" != "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $rc (wanted $want), output:"; echo "$out"; status=1
  else
    echo "ok   $name"
  fi
}

even=(a:10 b:10 c:10 d:10 e:10 f:10 g:10 h:10)
make_tree "$tmp/even" "${even[@]}"
expect "eight even layers pass" 0 "a  *10 lines" "$tmp/even"

make_tree "$tmp/heavy" a:10 b:10 c:10 d:10 e:10 f:10 g:10 h:40
expect "a layer over a third is refused" 1 "h holds more than a third" "$tmp/heavy"

make_tree "$tmp/seven" a:10 b:10 c:10 d:10 e:10 f:10 g:10
expect "seven layers are refused" 1 "7 layers, fewer than eight" "$tmp/seven"

make_tree "$tmp/stray" "${even[@]}"
mkdir -p "$tmp/stray/game/stray" && echo 'int y;' >"$tmp/stray/game/stray/b.cpp"
expect "a folder in no layer is refused" 1 "game/stray/b.cpp is in no layer" "$tmp/stray"

make_tree "$tmp/tests" "${even[@]}"
lines_of 'TEST(x) {}' 500 >"$tmp/tests/game/h/a_test.cpp"
expect "test sources do not count" 0 "h  *10 lines" "$tmp/tests"

exit $status
