#!/usr/bin/env bash
# The layer check itself: on a copy of the game's sources it passes or fails
# with the tree, and it fails, naming the file, once a vocabulary header
# includes a start-up header.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$here/scripts/check-layers.sh" "$work/scripts/"
(cd "$here" && tar cf - game) | (cd "$work" && tar xf -)
before=0
bash "$work/scripts/check-layers.sh" "$work" >/dev/null || before=$?
expected=$(bash "$here/scripts/check-layers.sh" "$here" >/dev/null; echo $?) || true
if [ "$before" != "$expected" ]; then
  echo "check-layers-test: the copy was judged $before, the tree $expected"; exit 1
fi
victim=game/state/game_state.hpp
printf '\n#include "game/startup/game_app.hpp"\n' >> "$work/$victim"
if out=$(bash "$work/scripts/check-layers.sh" "$work"); then
  echo "check-layers-test: an upward include in $victim passed"; exit 1
fi
if ! grep -q "^check-layers: $victim:[0-9]* (layer vocab) includes game/startup/game_app.hpp (layer startup)$" <<<"$out"; then
  echo "check-layers-test: the report does not name the upward include:"; echo "$out"; exit 1
fi
echo "check-layers-test: an upward include is refused"
