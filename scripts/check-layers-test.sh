#!/usr/bin/env bash
# The layer check itself: on a copy of the game's sources it passes or fails
# with the tree, and it fails, naming the file, once a vocabulary header
# includes a start-up header, once a pawn header declares a function of the
# match layer by hand (at the start of a line or indented), once a folder is
# left out of the table, once a file opens only a namespace its folder does
# not name, once a line of namespaces.txt gives no reason, once a records
# folder breaks its rules, and once a header that is not a record header (one
# that includes a reader library or runs past 150 lines among them) reaches
# more than 150 product translation units. And the figures of
# game/figures.txt: a figure that rises fails, named, and so does one that
# falls, asking for its line to be lowered; the file's own lines are checked.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$here/scripts/check-layers.sh" "$here/scripts/layer-table.sh" "$here/scripts/figures.py" \
  "$here/scripts/process-wide-values.py" "$work/scripts/"
(cd "$here" && tar cf - game) | (cd "$work" && tar xf -)
fresh=$(mktemp -d)
trap 'rm -rf "$work" "$fresh"' EXIT
cp -r "$work/." "$fresh"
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

# A hand-written declaration of a later layer's function.
victim=game/combat/pawn.hpp
printf '\nnamespace killstreaks {\nbool streak_selector_open();\n}\n' >> "$fresh/$victim"
if out=$(bash "$work/scripts/check-layers.sh" "$fresh"); then
  echo "check-layers-test: an upward declaration in $victim passed"; exit 1
fi
if ! grep -q "^check-layers: $victim:[0-9]* (layer pawn) declares in namespace killstreaks (game/killstreaks, layer " <<<"$out"; then
  echo "check-layers-test: the report does not name the upward declaration:"; echo "$out"; exit 1
fi
echo "check-layers-test: an upward declaration is refused"

# A folder the table does not list.
git_free=$(mktemp -d)
trap 'rm -rf "$work" "$fresh" "$git_free"' EXIT
(cd "$here" && tar cf - game) | (cd "$git_free" && tar xf -)
mkdir -p "$git_free/game/stray" && echo '#pragma once' > "$git_free/game/stray/stray.hpp"
if out=$(bash "$work/scripts/check-layers.sh" "$git_free"); then
  echo "check-layers-test: a folder in no layer passed"; exit 1
fi
if ! grep -q "^check-layers: game/stray is in no layer of game/layers.txt$" <<<"$out"; then
  echo "check-layers-test: the report does not name the folder:"; echo "$out"; exit 1
fi
echo "check-layers-test: a folder in no layer is refused"

# A ring of includes through four folders of one layer: no include goes up,
# yet the cycle is longer than three folders.
ring=$(mktemp -d)
trap 'rm -rf "$work" "$fresh" "$git_free" "$ring"' EXIT
(cd "$here" && tar cf - game) | (cd "$ring" && tar xf -)
folders=(bots campaign clutter cover)
for i in "${!folders[@]}"; do
  from=${folders[$i]} to=${folders[$(( (i + 1) % ${#folders[@]} ))]}
  printf '#pragma once\n#include "game/%s/ring.hpp"\n' "$to" > "$ring/game/$from/ring.hpp"
done
if out=$(bash "$work/scripts/check-layers.sh" "$ring"); then
  echo "check-layers-test: a cycle of four folders passed"; exit 1
fi
if ! grep -q "^check-layers: an include cycle of [0-9]* folders (at most 3): .*bots.*campaign.*clutter.*cover" <<<"$out"; then
  echo "check-layers-test: the report does not name the cycle:"; echo "$out"; exit 1
fi
echo "check-layers-test: a cycle of more than three folders is refused"

# An order against another folder's function (a plugin naming a system of a
# folder it does not own), where a step or a published set belongs.
order=$(mktemp -d)
trap 'rm -rf "$work" "$fresh" "$git_free" "$ring" "$order"' EXIT
(cd "$here" && tar cf - game) | (cd "$order" && tar xf -)
victim=game/perks/plugin.cpp
sed -i '0,/\.in_set(state::Step::/s//.before(melee::melee_attack).in_set(state::Step::/' "$order/$victim"
if out=$(bash "$work/scripts/check-layers.sh" "$order"); then
  echo "check-layers-test: an order against another folder's function in $victim passed"; exit 1
fi
if ! grep -q "^check-layers: $victim:[0-9]* orders against another folder's function (melee::melee_attack)" <<<"$out"; then
  echo "check-layers-test: the report does not name the order:"; echo "$out"; exit 1
fi
echo "check-layers-test: an order against another folder's function is refused"

# refused TREE WHAT PATTERN: the check fails on TREE, and its report has a
# line matching PATTERN.
refused() {
  local out
  if out=$(bash "$work/scripts/check-layers.sh" "$1"); then
    echo "check-layers-test: $2 passed"; exit 1
  fi
  if ! grep -q "$3" <<<"$out"; then
    echo "check-layers-test: the report does not name $2:"; echo "$out"; exit 1
  fi
  echo "check-layers-test: $2 is refused"
}
# copy_of: a fresh copy of the game's sources, removed at the end.
copies=()
trap 'rm -rf "$work" "$fresh" "$git_free" "$ring" "${copies[@]}"' EXIT
copy_of() {
  local dir
  dir=$(mktemp -d)
  copies+=("$dir")
  (cd "$here" && tar cf - game) | (cd "$dir" && tar xf -)
  copy=$dir
}

# The same upward declaration indented (inside a conditional block, say).
copy_of
victim=game/combat/pawn.hpp
printf '\n#if 1\n  namespace killstreaks {\n  bool streak_selector_open();\n  }\n#endif\n' >> "$copy/$victim"
refused "$copy" "an indented upward declaration" \
  "^check-layers: $victim:[0-9]* (layer pawn) declares in namespace killstreaks (game/killstreaks, layer "

# A file that opens only a namespace its folder does not name; a
# subfolder's file in its parent's namespace.
copy_of
victim=game/combat/stray_record.hpp
printf '#pragma once\nnamespace weapons {\nstruct StrayRecord {};\n}  // namespace weapons\n' > "$copy/$victim"
refused "$copy" "a file outside its folder's namespace" \
  "^check-layers: $victim opens only namespaces its folder does not name (weapons, not combat)$"
nested=game/ui/hud/stray_record.hpp
printf '#pragma once\nnamespace ui {\nstruct StrayRecord {};\n}  // namespace ui\n' > "$copy/$nested"
refused "$copy" "a subfolder's file in its parent's namespace" \
  "^check-layers: $nested opens only namespaces its folder does not name (ui, not ui::hud)$"
# A namespace nested in the folder's own passes.
printf '#pragma once\nnamespace ui {\nnamespace hud::stray {\nstruct StrayRecord {};\n}\n}  // namespace ui\n' > "$copy/$nested"
if bash "$work/scripts/check-layers.sh" "$copy" | grep -q "^check-layers: $nested "; then
  echo "check-layers-test: a namespace nested in the folder's own was refused"; exit 1
fi
rm "$copy/$nested"
# Not even a reasoned line of namespaces.txt lets a file open only another
# folder's namespace; a line without a reason is refused.
printf 'combat: weapons  # a test line: the record weapons lends combat\n' >> "$copy/game/namespaces.txt"
refused "$copy" "a file outside its folder's namespace with a reasoned line" \
  "^check-layers: $victim opens only namespaces its folder does not name (weapons, not combat)$"
printf 'combat: weapons\n' >> "$copy/game/namespaces.txt"
refused "$copy" "a line of namespaces.txt without a reason" \
  '^check-layers: game/namespaces.txt: the line "combat: weapons" gives no reason$'

# Records folders (<folder>/records): listed in the table at or before their
# folder's layer, holding record headers in their folder's namespace, which
# include nothing of a later layer than their own. The tree's own records
# folders pass (the first check above), so each case breaks one rule.
records_case() {  # WHAT PATTERN COMMANDS (run in the copy)
  copy_of
  (cd "$copy" && eval "$3")
  refused "$copy" "$1" "$2"
}
records_case "a source file in a records folder" \
  "^check-layers: a records folder holds headers only: game/fx/records/stray.cpp$" \
  "printf 'namespace fx {\nint stray = 0;\n}\n' > game/fx/records/stray.cpp"
records_case "a header in a records folder that is no record header" \
  "^check-layers: game/thirdperson/records/view.hpp is in a records folder but is no record header: it includes engine/core/app.hpp " \
  "printf '\n#include \"engine/core/app.hpp\"\n' >> game/thirdperson/records/view.hpp"
records_case "a records header outside its feature's namespace" \
  "^check-layers: game/fx/records/stray.hpp opens only namespaces its folder does not name (combat, not fx)$" \
  "printf '#pragma once\\nnamespace combat {\\nstruct Stray {};\\n}\\n' > game/fx/records/stray.hpp"
records_case "a records header including its feature's plugin layer" \
  "^check-layers: game/fx/records/request.hpp:[0-9]* (layer pawn) includes game/fx/fx.hpp (layer match)$" \
  "printf '\n#include \"game/fx/fx.hpp\"\n' >> game/fx/records/request.hpp"
records_case "a records folder after its folder's layer" \
  "^check-layers: game/layers.txt lists fx/records in the layer feel, after its folder's layer match$" \
  "sed -i 's: fx/records::; s:^feel :feel fx/records :' game/layers.txt"
records_case "a records folder in no layer" \
  "^check-layers: game/combat/records is a records folder in no layer of game/layers.txt$" \
  "mkdir -p game/combat/records && printf '#pragma once\nnamespace combat {\nstruct Stray {};\n}\n' > game/combat/records/stray.hpp"
records_case "a deeper folder listed in the table" \
  "^check-layers: game/layers.txt lists combat/hits: a layer holds whole top-level folders and their records folders" \
  "mkdir -p game/combat/hits && sed -i 's:^pawn :pawn combat/hits :' game/layers.txt"
# A records header in its feature's namespace, declaring in it from a layer
# before the feature's, passes.
copy_of
printf '#pragma once\nnamespace fx {\nstruct StrayRecord {};\n}  // namespace fx\n' > "$copy/game/fx/records/stray.hpp"
if ! out=$(bash "$work/scripts/check-layers.sh" "$copy"); then
  echo "check-layers-test: a records header in its feature's namespace was refused:"; echo "$out"; exit 1
fi
echo "check-layers-test: a records header in its feature's namespace passes"

# The fan-in budget: a header that is not a record header may reach at most
# 150 product translation units. Each case makes a widely read header heavy
# or pulls a heavy header into a widely read one; the report names the header,
# why it is not a record header and the include chain to cut.
fan_in_case() {  # WHAT FILE TEXT PATTERN
  copy_of
  printf '%b' "$3" >> "$copy/$2"
  refused "$copy" "$1" "$4"
}
# The menus' core record reaching the loadout again through the bots'
# personas.
fan_in_case "the bots' personas including the loadout's plugin header" game/bots/persona/persona.hpp \
  '\n#include "game/loadout/loadout.hpp"\n' \
  "^check-layers: game/loadout/loadout.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it declares a plugin (game/loadout/loadout.hpp:[0-9]*)); cut an include of its widest chain, .*game/ui/menu_core.hpp ([0-9]* units) -> game/bots/persona/lobby.hpp ([0-9]* units) -> game/bots/persona/persona.hpp ([0-9]* units) -> game/loadout/loadout.hpp, "
fan_in_case "a plugin declared in a widely read records header" game/match/records/team.hpp \
  '\n#include "engine/core/app.hpp"\nnamespace state {\nstruct StrayPlugin : eng::Plugin {\n  void build(eng::App&) override;\n};\n}  // namespace state\n' \
  "^check-layers: game/match/records/team.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it declares a plugin (game/match/records/team.hpp:[0-9]*)); "
fan_in_case "a widely read records header including the renderer" game/match/records/team.hpp \
  '\n#include "engine/render/image.hpp"\n' \
  "^check-layers: game/match/records/team.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it includes engine/render/image.hpp (game/match/records/team.hpp:[0-9]*)); "
# A header that is no record header only through one it includes.
fan_in_case "a records header reaching a heavy one" game/weapons/stats.hpp \
  '\n#include "game/textures/engine_image.hpp"\n' \
  "^check-layers: game/weapons/stats.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it includes game/textures/engine_image.hpp, which is not a record header); "

# One door per folder: a plugin adding another folder's system, or a
# sub-folder's whose own plugin is its door, is refused; a sub-folder
# without a plugin of its own is its parent's to add.
door_case() {  # WHAT FILE STATEMENT PATTERN
  copy_of
  printf '\nnamespace %s {\nvoid stray_door(eng::App& app) { app.add_systems(eng::Update,\n    %s); }\n}\n' \
    "$(dirname "${2#game/}" | sed 's|/|::|g')" "$3" >> "$copy/$2"
  refused "$copy" "$1" "$4"
}
door_case "a plugin adding another folder's system" game/perks/plugin.cpp '{perks_frame, melee::melee_attack}' \
  "^check-layers: game/perks/plugin.cpp:[0-9]* adds melee::melee_attack, a system of game/melee, from the plugin of game/perks: add it in the plugin of game/melee$"
door_case "a plugin adding a system of a sub-folder with its own plugin" game/ui/plugin.cpp 'hud::hud_update' \
  "^check-layers: game/ui/plugin.cpp:[0-9]* adds hud::hud_update, a system of game/ui/hud, from the plugin of game/ui: add it in the plugin of game/ui/hud$"
door_case "a sub-folder's plugin adding its parent's system from the root" game/ui/hud/plugin.cpp '::bots::bot_brain_system' \
  "^check-layers: game/ui/hud/plugin.cpp:[0-9]* adds ::bots::bot_brain_system, a system of game/bots, from the plugin of game/ui/hud: add it in the plugin of game/bots$"
copy_of
printf '\nnamespace hq {\nvoid stray_door(eng::App& app) { app.add_systems(eng::Update, ambient::animate_hub_life); }\n}\n' >> "$copy/game/hq/plugin.cpp"
if out=$(bash "$work/scripts/check-layers.sh" "$copy" | grep " adds "); then
  echo "check-layers-test: a folder adding its plugin-less sub-folder's system was refused:"; echo "$out"; exit 1
fi
echo "check-layers-test: a folder adds the systems of a sub-folder without a plugin"

# A reader library's header makes a header no record header, and so does a
# length past 150 lines.
fan_in_case "a widely read records header including the zone reader" game/match/records/team.hpp \
  '\n#include "drelk/zone/zone.hpp"\n' \
  "^check-layers: game/match/records/team.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it includes drelk/zone/zone.hpp (game/match/records/team.hpp:[0-9]*)); "
fan_in_case "a widely read records header running long" game/match/records/team.hpp \
  "$(printf '// a line of a long header\\n%.0s' $(seq 150))" \
  "^check-layers: game/match/records/team.hpp reaches [0-9]* product translation units (at most 150 for a header that is not a record header; it runs to [0-9]* lines (more than 150)); "

# The figures only fall. figure_case WHAT PATTERN COMMANDS: in a fresh copy
# (its figures equal the tree's, as the first check above shows), the
# commands move a figure, and the check fails with a line matching PATTERN.
figure_case() {
  copy_of
  (cd "$copy" && eval "$3")
  refused "$copy" "$1" "$2"
}
# figure_kept WHAT COMMANDS: the commands leave every figure as it is.
figure_kept() {
  local out
  copy_of
  (cd "$copy" && eval "$2")
  if ! out=$(bash "$work/scripts/check-layers.sh" "$copy"); then
    echo "check-layers-test: $1 moved a figure:"; echo "$out"; exit 1
  fi
  echo "check-layers-test: $1 leaves the figures as they are"
}
figure() { sed -n "s/^$1 \([0-9]*\).*/\1/p" "$here/game/figures.txt"; }
edges=$(figure edges_across_folders)
figure_case "an order statement naming another folder's set" \
  "^check-layers: the figure edges_across_folders rose to $((edges + 1)) (game/figures.txt:[0-9]* holds $edges): " \
  "sed -i '0,/\.in_set(state::Step::/s//.before(movement::MovementSet::Move).in_set(state::Step::/' game/perks/plugin.cpp"
figure_case "an order statement naming a set brought in by a using-declaration" \
  "^check-layers: the figure edges_across_folders rose to $((edges + 1)) " \
  "sed -i '0,/\.in_set(state::Step::/s//.after(MatchStartSet::Spawn).in_set(state::Step::/' game/perks/plugin.cpp"
figure_case "an order statement naming another folder's system" \
  "^check-layers: the figure edges_across_folders rose to $((edges + 1)) " \
  "sed -i '0,/\.in_set(state::Step::/s//.after(melee::melee_attack).in_set(state::Step::/' game/perks/plugin.cpp"
figure_kept "an order against the folder's own nested namespace, its own set, a comment and the engine" \
  "printf '\nnamespace ui::hud {\nvoid stray_order(eng::SystemConfig& c) {\n  c.after(frontend::paint_front_end).before(HudStray::One).after(eng::TransformSystems::Propagate);\n  // c.after(movement::MovementSet::Move);\n}\n}\n' >> game/ui/hud/plugin.cpp"
figure_case "an order statement taken out" \
  "^check-layers: the figure edges_across_folders fell to $((edges - 1)) (game/figures.txt:[0-9]* holds $edges): lower the file's line to \"edges_across_folders $((edges - 1))\"" \
  "grep -l -E '^ *\.before\(splitscreen::InputGathered::Gather\)\$' -r game | head -1 | xargs sed -i '0,/^ *\.before(splitscreen::InputGathered::Gather)\$/{//d}'"
# Lowered, the file agrees again.
copy_of
sed -i '0,/^ *\.before(splitscreen::InputGathered::Gather)$/{//d}' "$(grep -l -E '^ *\.before\(splitscreen::InputGathered::Gather\)$' -r "$copy/game" | head -1)"
sed -i "s/^edges_across_folders $edges /edges_across_folders $((edges - 1)) /" "$copy/game/figures.txt"
if ! out=$(bash "$work/scripts/check-layers.sh" "$copy"); then
  echo "check-layers-test: a figure lowered in the file still failed:"; echo "$out"; exit 1
fi
echo "check-layers-test: a figure that fell passes once the file is lowered"

in_cycles=$(figure folders_in_cycles)
figure_case "a new include cycle of two folders" \
  "^check-layers: the figure folders_in_cycles rose to $((in_cycles + 2)) (game/figures.txt:[0-9]* holds $in_cycles): .*the cycles: .*laser online" \
  "printf '#pragma once\n#include \"game/online/ring.hpp\"\n' > game/laser/ring.hpp; printf '#pragma once\n#include \"game/laser/ring.hpp\"\n' > game/online/ring.hpp"
figure_case "a file holding a larger cycle than the tree has" \
  "^check-layers: the figure largest_cycle fell to $(figure largest_cycle) (game/figures.txt:[0-9]* holds 9): lower the file's line" \
  "sed -i 's/^largest_cycle [0-9]*/largest_cycle 9/' game/figures.txt"
widest=$(figure widest_header)
figure_case "one more unit reaching the widest header" \
  "^check-layers: the figure widest_header rose to $((widest + 1)) game/" \
  "printf '#include \"game/content/content.hpp\"\n' > game/combat/stray_reader.cpp"
figure_case "the file naming another header as the widest" \
  "^check-layers: the figure widest_header is $widest game/[^ ]*, not $widest game/stray.hpp (game/figures.txt:[0-9]*): write the line" \
  "sed -i 's|^widest_header \([0-9]*\) [^ ]*|widest_header \1 game/stray.hpp|' game/figures.txt"
untyped=$(figure untyped_settings_rows)
figure_case "a settings row with no typed member" \
  "^check-layers: the figure untyped_settings_rows rose to $((untyped + 1)) (game/figures.txt:[0-9]* holds $untyped): " \
  "printf 'TW_SETTINGS_PAGE(kStray, \"stray\", \"Stray\")\nTW_SETTING_SHOWN(\"stray\", toggle, (\"Stray\", \"1\", \"A stray row.\"))\nTW_SETTINGS_PAGE_END\n' >> game/settings/table.inc"
figure_kept "a settings row in a comment" \
  "printf '// TW_SETTING_SHOWN(\"stray\", toggle, (\"Stray\", \"1\", \"A stray row.\"))\n' >> game/settings/table.inc"
figure_case "a process-wide value in a file no process_wide.hpp names" \
  "^check-layers: the figure unlisted_process_wide rose to 1 (game/figures.txt:[0-9]* holds 0): .*scripts/process-wide-values.py --unlisted lists them" \
  "printf 'namespace combat {\nint& stray_count() {\n  static int count = 0;\n  return count;\n}\n}\n' > game/combat/stray_count.cpp"
figure_kept "a process-wide value in a file its layer's process_wide.hpp names" \
  "printf 'namespace combat {\nint& stray_count() {\n  static int count = 0;\n  return count;\n}\n}\n' > game/combat/stray_count.cpp; printf '// combat/stray_count.cpp: a test value.\n' >> game/player/process_wide.hpp"
sets=$(figure one_system_sets)
figure_case "a map counting one more set of one system" \
  "^check-layers: the figure one_system_sets rose to $((sets + 1)) (game/figures.txt:[0-9]* holds $sets): " \
  "sed -i 's/^Sets that hold one system: [0-9]*/Sets that hold one system: $((sets + 1))/' game/MAP.md"
figure_case "a map without the count of sets of one system" \
  "^check-layers: game/MAP.md gives no count of the sets that hold one system .*scripts/game-map.sh" \
  "sed -i '/^Sets that hold one system: /d' game/MAP.md"
# The file's own lines: every figure once, each with how it is counted.
figure_case "a figures file without a figure" \
  "^check-layers: game/figures.txt has no line for the figure largest_cycle$" \
  "sed -i '/^largest_cycle /d' game/figures.txt"
figure_case "a figures file with a figure this check does not measure" \
  "^check-layers: game/figures.txt:[0-9]*: stray_figure is no figure this check measures" \
  "printf 'stray_figure 3  # a test line\n' >> game/figures.txt"
figure_case "a figure line that says not how it is counted" \
  "^check-layers: game/figures.txt:[0-9]*: the line for largest_cycle says not how it is counted" \
  "sed -i 's/^\(largest_cycle [0-9]*\).*/\1/' game/figures.txt"
figure_case "a figure given twice" \
  "^check-layers: game/figures.txt:[0-9]*: the figure largest_cycle is given twice$" \
  "sed -i '/^largest_cycle /p' game/figures.txt"
