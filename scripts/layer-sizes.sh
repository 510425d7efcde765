#!/usr/bin/env bash
# The game's libraries by size: the lines of each layer's sources (game/layers.txt;
# files directly in game/ count to the last layer; test, fuzz and bench sources
# and the headers only tests include are left out, as the libraries leave them
# out). Fails when there are fewer than eight layers or one holds more than a
# third of the lines, so that no layer grows back into most of the game.
# Usage: scripts/layer-sizes.sh [TREE]   (default: this checkout)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/layer-table.sh"
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"
table=game/layers.txt
[ -f "$table" ] || { echo "layer-sizes: no $table in $root" >&2; exit 2; }
layer_library_sources | xargs wc -l |
  awk -v table="$table" "$layer_table_awk"'
    BEGIN {
      n = read_layer_table(table, 0)
    }
    $2 == "total" { next }
    {
      path = $2; sub(/^game\//, "", path)
      layer = (path !~ /\//) ? n - 1 : unit_of(path)
      if (layer < 0) { print "layer-sizes: " $2 " is in no layer"; bad = 1; next }
      lines[layer] += $1; total += $1
    }
    END {
      if (n < 8) { printf "layer-sizes: %d layers, fewer than eight\n", n; bad = 1 }
      for (i = 0; i < n; i++) {
        share = total ? 100.0 * lines[i] / total : 0
        printf "%-10s %7d lines %5.1f%%\n", name[i], lines[i], share
        if (3 * lines[i] > total) { printf "layer-sizes: %s holds more than a third of the game\x27s %d lines\n", name[i], total; bad = 1 }
      }
      exit bad
    }'
