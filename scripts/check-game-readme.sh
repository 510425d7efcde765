#!/usr/bin/env bash
# Checks the folder table of game/README.md against the tree and
# game/layers.txt: every folder of game/ (each top-level folder, and each
# subfolder that layers.txt lists on its own, but for a records folder, which
# its feature's row covers) has a row, every row names a
# folder that exists, no folder has two rows, the rows keep the alphabetical
# order of their folders, and a row's layer is the one layers.txt gives its
# folder (the longest listed folder holding it; an unlisted one belongs to the
# last layer, as scripts/check-layers.sh and the build count).
# Usage: scripts/check-game-readme.sh [TREE]   (default: this checkout)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/layer-table.sh"
export LC_ALL=C
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root/game"
for f in layers.txt README.md; do
  [ -f "$f" ] || { echo "check-game-readme: no game/$f in $root" >&2; exit 2; }
done

# The folders that need a row: top-level folders, then listed subfolders.
folders=$( { find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n'
             awk '$1 !~ /^#/ { for (i = 2; i <= NF; i++) if ($i ~ /\// && $i !~ /^[^\/]+\/records\/*$/) print $i }' layers.txt; } |
           sed 's:/*$::' | sort -u)
# Every folder of game/, for the rows that name one.
existing=$(find . -mindepth 1 -type d ! -path '*/.*' -printf '%P\n' | sort)

awk -v folders="$folders" -v existing="$existing" "$layer_table_awk"'
  BEGIN {
    n = read_layer_table("layers.txt", 1)
    last = n - 1
    split(folders, need, "\n")
    m = split(existing, ex, "\n")
    for (i = 1; i <= m; i++) if (ex[i] != "") is_dir[ex[i]] = 1
    bad = 0; rows = 0; fcol = 0; lcol = 0
  }
  function layer_of(path,   d) {
    d = path
    while (d != "") {
      if (d in unit) return name[unit[d]]
      if (!sub(/\/[^\/]*$/, "", d)) break
    }
    return name[last]
  }
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  # The header row names the columns; the rows follow it.
  /^\|/ && fcol == 0 {
    k = split($0, c, "|")
    for (i = 2; i < k; i++) {
      h = trim(c[i])
      if (h == "folder") fcol = i
      if (h == "layer") lcol = i
    }
    next
  }
  /^\|/ && fcol > 0 {
    k = split($0, c, "|")
    if (c[fcol] ~ /^[ \t]*-+[ \t]*$/) next
    cell = trim(c[fcol])
    if (cell !~ /^`[^`]+`$/) {
      printf "check-game-readme: a row names no single `folder/`: %s\n", cell; bad++; next
    }
    dir = cell; gsub(/`/, "", dir); sub(/\/+$/, "", dir)
    rows++
    if (prev != "" && dir < prev) { printf "check-game-readme: the row %s/ comes after %s/, out of alphabetical order\n", dir, prev; bad++ }
    prev = dir
    if (dir in seen) { printf "check-game-readme: %s/ has two rows\n", dir; bad++ }
    seen[dir] = 1
    if (!(dir in is_dir)) { printf "check-game-readme: the row %s/ names no folder of game/\n", dir; bad++; next }
    want = layer_of(dir)
    got = lcol ? trim(c[lcol]) : ""
    if (got != want) {
      printf "check-game-readme: %s/ has the layer \"%s\" in README.md, %s in layers.txt\n", dir, got, want; bad++
    }
    next
  }
  END {
    if (fcol == 0) { print "check-game-readme: README.md has no table with a \"folder\" column"; exit 1 }
    if (lcol == 0) { print "check-game-readme: README.md has no \"layer\" column"; bad++ }
    for (i = 1; i in need; i++) {
      if (need[i] != "" && !(need[i] in seen)) { printf "check-game-readme: %s/ has no row in README.md\n", need[i]; bad++ }
    }
    if (bad) { printf "check-game-readme: %d problems in the folder table of game/README.md\n", bad; exit 1 }
    printf "check-game-readme: the %d rows of game/README.md match the folders and game/layers.txt\n", rows
  }
' README.md
