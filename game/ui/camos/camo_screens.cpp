/*
 * Builds whole menus by cloning buttons and a frame from the loaded challenges page and giving the
 * clones new labels, places and commands. Slots, the worn camo and the draft's pattern are read
 * once, while a menu is built, so its labels and rows follow later changes only when it is built
 * again. Building stores no camo: buttons run script commands, and the choice rows and name field
 * are tied to dvars by name.
 */
#include "game/ui/camos/camo_screens.hpp"

#include <fmt/format.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/camos/panel_kit.hpp"

namespace ui::camos {
namespace {

using drelk::zone::generic::EditField;

// The swatches repeat this left edge (-386) and the alignments 3 and 1, so the frame and the
// swatches must be moved together.
constexpr Rect kFrame{-386, 34, 366, 382, 3, 1};
Rect row_rect(float y) { return {0, y, 220, 22, 1, 1}; }

void append(Menu& menu, std::vector<Item> items) {
  for (Item& item : items) menu.items.push_back(std::move(item));
}
// The button among a challenge button's items.
Item* button_of(std::vector<Item>& items) {
  // The result points into the vector, so it must be used before append moves the items away.
  for (Item& item : items)
    if (item.item_type == 1) return &item;
  return nullptr;
}

Menu camo_picker(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content) {
  Menu menu = build_challenges_style_page(*content, "tarnwick_camo_picker", "CUSTOM CAMOS", "ccamoBack");
  const std::uint32_t current = class_slot_camo(stats, content, ccamo_stage(core));
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Ids and commands count slots from 0, labels and item numbers from 1: i = 2 reads id 302 and
    // gives "3. Empty Slot" at y 82 with "ccamoSlot 2".
    const auto saved = custom_camo_table_get(core, 300 + static_cast<std::int32_t>(i));
    const std::string label = saved ? fmt::format("{}. {}", i + 1, saved->name) : fmt::format("{}. Empty Slot", i + 1);
    auto items = clone_challenges_button(*content, row_rect(34 + 24.0f * i), static_cast<std::int32_t>(i + 1), label,
                                         fmt::format("ccamoSlot {}", i), current == 300 + i);
    // Hovering a slot selects it for the side panel.
    if (Item* b = button_of(items)) b->on_focus += fmt::format(" \"execnow\" \"set {} {}\" ;", "ccamo_slot", i);
    append(menu, std::move(items));
  }
  const bool filled = custom_camo_table_get(core, 300 + static_cast<std::int32_t>(ccamo_slot(core))) != nullptr;
  std::vector<std::pair<const char*, const char*>> actions = {{"Create New", "ccamoNew"}};
  if (filled) {
    actions.emplace_back("Edit Camo", "ccamoEdit");
    actions.emplace_back("Delete Camo", "ccamoDelete");
  }
  // The range takes in 308, the editor's draft, one past the eight slots 300 to 307.
  if (current >= 300 && current <= 308) actions.emplace_back("Remove Camo", "ccamoUnequip");
  // Numbers from 20 stay clear of slot rows 1 to 8, since a shared number would light both rows
  // together. The buttons start at 238, 12 below where a ninth slot row would be.
  for (std::size_t k = 0; k < actions.size(); ++k)
    append(menu, clone_challenges_button(*content, row_rect(238 + 24.0f * k), static_cast<std::int32_t>(20 + k),
                                         actions[k].first, actions[k].second, false));
  append(menu, clone_challenges_frame(*content, kFrame));
  return menu;
}

std::vector<std::string> labels_of(std::span<const char* const> names) { return {names.begin(), names.end()}; }

Menu camo_editor(const MenuCore& core, const assets::ContentHandle& content) {
  Menu menu = build_challenges_style_page(*content, "tarnwick_camo_editor", "CAMO EDITOR", "ccamoCancel");
  struct Row {
    std::string label, setting;
    std::vector<std::string> choices;
  };
  std::vector<Row> rows;
  std::vector<std::string> patterns;
  for (const auto& p : kCamoPatterns) patterns.emplace_back(p.name);
  rows.push_back({"Pattern:", "ccamo_pattern", patterns});
  // Solid has no colour count to choose, so the rows after Pattern shift up and take lower
  // numbers.
  const bool solid = ccamo_pattern(core) == kSolidPattern;
  if (!solid) rows.push_back({"Colours:", "ccamo_count", {"2", "3", "4"}});
  const std::uint32_t colours = ccamo_colour_rows(core);
  // The digit in the setting name matters: the focus script below cuts off the 11 characters of
  // "ccamo_color" and puts the rest in ccamo_active.
  for (std::uint32_t k = 1; k <= colours; ++k)
    rows.push_back({fmt::format("Colour {}:", k), fmt::format("ccamo_color{}", k), labels_of(kCamoPaletteNames)});
  std::vector<std::string> scales, rotations;
  for (std::uint32_t i = 0; i < 9; ++i) scales.push_back(camo_scale_label(i));
  for (std::uint32_t i = 0; i < 24; ++i) rotations.push_back(camo_rotation_label(i));
  rows.push_back({"Scale:", "ccamo_scale", scales});
  rows.push_back({"Rotation:", "ccamo_rotation", rotations});
  rows.push_back({"Finish:", "ccamo_finish", labels_of(kCamoFinishes)});

  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto items = clone_challenges_button(*content, row_rect(34 + 24.0f * r), static_cast<std::int32_t>(r + 1),
                                         rows[r].label, "ccamoDraft", false);
    // The clone is a plain button; type, dvar and type data change together to make it a choice
    // row, which still runs ccamoDraft.
    if (Item* b = button_of(items)) {
      b->item_type = 12;
      b->dvar = rows[r].setting;
      b->type_data = choice_item_data(rows[r].choices);
      // Hovering a colour row makes it the row the swatches change.
      if (rows[r].setting.starts_with("ccamo_color"))
        b->on_focus += fmt::format(" \"execnow\" \"set {} {}\" ;", "ccamo_active", rows[r].setting.substr(11));
    }
    append(menu, std::move(items));
  }
  // With four colours there are nine rows: the name field is at 250, Save at 286 and Cancel at
  // 310, ending at 332, just above the swatches at 338. A tenth row would run into them.
  const float y = 34 + 24.0f * rows.size();
  {
    auto items = clone_challenges_button(*content, row_rect(y), 15, "Name:", "ccamoDraft", false);
    if (Item* b = button_of(items)) {
      b->item_type = 4;
      b->dvar = "ccamo_name";
      // A click must not run the command the clone came with; the draft is updated when the typed
      // name is accepted.
      b->action.clear();
      b->on_accept = "\"uiScript\" \"ccamoDraft\" ;";
      EditField field;
      field.max_chars = 16;
      field.max_paint_chars = 16;
      b->type_data = field;
    }
    append(menu, std::move(items));
  }
  append(menu, clone_challenges_button(*content, row_rect(y + 36), 16, "Save Camo", "ccamoSave", false));
  append(menu, clone_challenges_button(*content, row_rect(y + 60), 17, "Cancel", "ccamoCancel", false));
  append(menu, clone_challenges_frame(*content, kFrame));
  for (std::int32_t i = 0; i < 24; ++i) {
    Item swatch;
    swatch.item_type = 1;
    // Twelve to a row, picked by integer division: swatch 13 is column 1, row 1, so its offsets
    // are 50 and 30 before the squeeze.
    swatch.window.rect = {-386 + (18 + 32.0f * (i % 12)) * kPanelSqueeze, 338 + 30.0f * (i / 12) * kPanelSqueeze,
                          22.657143f, 22.657143f, 3, 1};
    swatch.window.dynamic_flags = 4;
    swatch.action = fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" ccamoSwatch {} ;", i);
    swatch.on_focus = "\"play\" \"mouse_over\"";
    menu.items.push_back(std::move(swatch));
  }
  return menu;
}

Menu reticle_editor(const assets::ContentHandle& content) {
  Menu menu = build_challenges_style_page(*content, "tarnwick_reticle", "RETICLE", "creticleBack");
  const std::pair<const char*, const char*> rows[] = {
      {"Shape:", "ccamo_ret_shape"}, {"Colour:", "ccamo_ret_colour"}, {"Size:", "ccamo_ret_size"}};
  const std::vector<std::string> choices[] = {labels_of(kReticleShapes), labels_of(kReticleColours),
                                              labels_of(kReticleSizes)};
  for (std::size_t m = 0; m < 3; ++m) {
    auto items = clone_challenges_button(*content, row_rect(34 + 24.0f * m), static_cast<std::int32_t>(m + 1),
                                         rows[m].first, "creticleChanged", false);
    for (Item& item : items)
      if (item.item_type == 1) {
        item.item_type = 12;
        item.dvar = rows[m].second;
        item.type_data = choice_item_data(choices[m]);
      }
    append(menu, std::move(items));
  }
  // Fixed places for three rows: a fourth would start at 106 and overlap this button at 118.
  append(menu, clone_challenges_button(*content, row_rect(118), 10, "Save Reticle", "creticleSave", false));
  append(menu, clone_challenges_button(*content, row_rect(142), 11, "Classic Red Dot", "creticleReset", false));
  append(menu, clone_challenges_frame(*content, kFrame));
  return menu;
}

}  // namespace

std::shared_ptr<const Menu> reticle_menu_build(std::shared_ptr<const Menu> existing,
                                               const assets::ContentHandle& content, std::string_view name) {
  // Checked before the name, so a menu handed in is returned whatever name is asked for.
  if (existing) return existing;
  if (name != "tarnwick_reticle") return nullptr;
  return std::make_shared<const Menu>(reticle_editor(content));
}

std::optional<Menu> build_custom_camo_menus(const MenuCore& core, const StatsStore& stats,
                                            const assets::ContentHandle& content, std::string_view name) {
  if (name == "tarnwick_camo_picker") return camo_picker(core, stats, content);
  if (name == "tarnwick_camo_editor") return camo_editor(core, content);
  return std::nullopt;
}

}  // namespace ui::camos
