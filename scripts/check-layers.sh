#!/usr/bin/env bash
# Checks that the game's includes keep to its layers (game/layers.txt): a
# file may include headers of its own layer and the layers before it, never a
# later one. Test sources are left out (each goes to the test program of the
# highest layer it includes), and so are the headers only tests include
# (*_test_support.hpp). The libraries below the game include nothing of
# game/ or tools/, and the game includes no tools/ header outside its tests.
# Usage: scripts/check-layers.sh [TREE]   (default: this checkout)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
table=game/layers.txt
[ -f "$table" ] || { echo "check-layers: no $table in $root" >&2; exit 2; }

lower=(base engine drelk tosvik ulkor peskar lsc multiplayer net reel nimbra testing)
status=0

# Lines "file:line:#include "game/...""; then the table decides.
found=$( (grep -rn --include='*.cpp' --include='*.hpp' --include='*.h' '^#include "game/' game || true) |
  grep -v -E '(_(test|fuzz|bench)\.cpp|_test_support\.hpp):' || true)
report=$(awk -v table="$table" '
  BEGIN {
    n = 0
    while ((getline line < table) > 0) {
      sub(/^[ \t]+/, "", line)
      if (line == "" || line ~ /^#/) continue
      k = split(line, f, /[ \t]+/)
      name[n] = f[1]
      for (i = 2; i <= k; i++) if (f[i] != "") unit[f[i]] = n
      n++
    }
    last = n - 1
    bad = 0
  }
  function layer_of(path,   d) {
    d = path
    while (sub(/\/[^\/]*$/, "", d)) {
      if (d in unit) return unit[d]
    }
    return last
  }
  {
    split($0, p, ":")
    file = p[1]; lineno = p[2]
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    from = layer_of(substr(file, 6)); to = layer_of(substr(inc, 6))
    if (to > from) {
      printf "check-layers: %s:%s (layer %s) includes %s (layer %s)\n", file, lineno, name[from], inc, name[to]
      bad++
    }
  }
  END { print "BAD " bad }
' <<<"$found")
upward=$(sed -n 's/^BAD //p' <<<"$report")
grep -v '^BAD ' <<<"$report" || true
[ "$upward" = 0 ] || status=1

for dir in "${lower[@]}"; do
  [ -d "$dir" ] || continue
  if out=$(grep -rn --include='*.cpp' --include='*.hpp' --include='*.h' -E '^#include "(game|tools)/' "$dir"); then
    sed 's/^/check-layers: a library below the game includes the game or a tool: /' <<<"$out"
    status=1
  fi
done
if out=$( (grep -rn --include='*.cpp' --include='*.hpp' '^#include "tools/' game || true) | grep -v -E '(_test\.cpp|_test_support\.hpp):' ); then
  if [ -n "$out" ]; then
    sed 's/^/check-layers: the game includes a tool: /' <<<"$out"
    status=1
  fi
fi

if [ $status -eq 0 ]; then
  echo "check-layers: every include keeps to the layers of $table"
else
  echo "check-layers: $upward upward includes in the game"
fi
exit $status
