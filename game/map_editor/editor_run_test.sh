#!/usr/bin/env bash
# The map editor's self-test in a headless match on the sample map: it places
# models, a lamp, a spawn point, painted plants, a hidden map model, a
# vehicle and figures (posed, or a box when their map is missing), undoes and redoes that, saves into the layout folder
# the run names, reads the file back and reports what blocks movement and
# bullets; its palette offers models of the install's other levels. A
# second match on the same map then places the saved objects at
# its start (the two figures of other maps waiting for the streamer) and
# keeps a hand-written line the reader refuses.
set -u
. "${BASH_SOURCE[0]%/*}/../../scripts/run-test-common.sh"
exe=$1
install=$(cd "$2" && pwd)
rt_enter "$exe"
fail() { echo "$1"; echo "--- log:"; tail -60 tarnwick.log 2>/dev/null; exit 1; }
want() { grep -qE "$1" tarnwick.log || fail "no line matching '$1'"; }

env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=60 TARNWICK_MAPEDIT="$dir/shots" \
  TARNWICK_MAPEDIT_VEHICLE=sample_barrel \
  TARNWICK_MAPLAYOUT_DIR="$dir/layouts" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the self-test run ended with status $rc"
want "dev tools enabled"
want "map editor: [0-9]+ models to place, [0-9]+ of the map's own"
# The palette offers the models of the install's other levels once the walk
# of its zones has made the model catalogue, kept for the next run.
want "map editor: model catalogue of [1-9][0-9]* models in [1-9][0-9]* zones$"
want "map editor: [0-9]+ models to place, [1-9][0-9]* of other levels$"
[ -s "$dir/data/tarnwick/model_catalogue.txt" ] || fail "the model catalogue was not kept"
placed=$(sed -nE 's/.*map editor test: placed ([0-9]+) \(\[".+"\], sample_barrel\)$/\1/p' tarnwick.log | head -n 1)
[ -n "$placed" ] || fail "the self-test placed no models"
[ "$placed" -ge 8 ] || fail "the self-test placed only $placed objects"
want "map editor test: hiding sample_[a-z]+ at Vec3\("
want "map editor test: all in at [0-9.]+ s \(missing false\), 0 models from other levels$"
# Figures: the map's own soldier and the second map's stand posed (the
# second map read by the streamer), the one whose map is not installed as a box.
want "map editor test: figures: 2 posed \([1-9][0-9]* clips, 1 walking\), 1 as boxes$"
want "map editor: zone mp_kestrel in \("
want "map editor test: undo gives 0, redo gives $placed of $placed$"
want "map editor test: camera at Vec3\(.*\), panel nodes [0-9]+, placed entities [0-9]+$"
# After the editor shot the fly camera lands and takes off again over the figures.
awk '/map editor test: camera at /{shot=1} shot && /flycam: off$/{off=1} off && /flycam: on at Vec3\(/{ok=1} END{exit !ok}' \
  tarnwick.log || fail "the fly camera did not take off again over the figures after the editor shot"
# The guides outline the placed objects; the panel's tiles asked for thumbnails.
want "map editor test: guides [1-9][0-9]* lines, thumbnails [1-9][0-9]* made, [0-9]+ waiting$"
want "map editor test: sample_barrel blocks movement Some\((true|false)\), bullets Some\((true|false)\)$"
# The sample map is the training level, so outside a campaign mission its
# layout is the hub's, under "hq_" and the map's name.
key=hq_mp_drillyard
want "map editor: Saved $placed objects to $dir/layouts/$key.txt$"
want "map editor test: $key.txt holds $placed objects$"
[ -f layouts/$key.txt ] || fail "no layout file was written"
grep -q "^@light " layouts/$key.txt || fail "the saved layout has no lamp"
grep -q "^@spawn:allies " layouts/$key.txt || fail "the saved layout has no spawn point"
grep -q "^@hide:sample_" layouts/$key.txt || fail "the saved layout hides no map model"
grep -q "^@actor:" layouts/$key.txt || fail "the saved layout has no figure"

# A hand-written line the reader refuses is reported and kept by the next save.
echo "broken_line 1 2 3" >>layouts/$key.txt
mv tarnwick.log first.log
env -u DISPLAY -u WAYLAND_DISPLAY HARNAK_PATH="$install" TARNWICK_SIM=3 \
  TARNWICK_MAPLAYOUT_DIR="$dir/layouts" bash "$rt_follow" ./tarnwick --map mp_drillyard --bots 0 >out.txt 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the second run ended with status $rc"
want "map editor: $placed placed objects on $key, 2 waiting for their levels \(layout [0-9a-f]{16}\)$"
want "map editor: 2 placed spawn points$"
want "map editor: 1 of the map's own models hidden$"
want "map editor: $key.txt line [0-9]+: 3 numbers where 8 are needed: broken_line 1 2 3 \(kept as written\)$"
echo "editor run: ok"
