// The class editor's choice screens: the header with the class name and
// the picker's title, the list of choices (labels with the locked level,
// option rows, camo swatches, perk pictures, attachment boxes), the panel of
// the popup's side texts and the footer.
#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/progression/unlock_lines.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/record_painter.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/picker_panel.hpp"
#include "game/ui/state_context.hpp"

#include <cmath>

#include <fmt/format.h>

namespace ui::frontend::custom_camo {
namespace {

using namespace ui::frontend;
namespace gen = drelk::zone::generic;

// The dark tick drawn on an accent-filled attachment box; ticks on the plain rows use the accent
// colour instead.
constexpr Colour kMark{0.0431f, 0.0510f, 0.0392f, 1};
constexpr Colour kFrameWhite{1, 1, 1, 0.2f}, kBoxWhite{1, 1, 1, 0.42f}, kBoxShade{0, 0, 0, 0.4f};
// Both are regions of the shared "next:icons_menu" picture: the tick marks a current choice, the
// chevron ends a label row.
constexpr TexRect kCheck{0.0645f, 0.5654f, 0.2373f, 0.6963f}, kChevron{0.5615f, 0.3115f, 0.6846f, 0.4795f};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The row number after a prefix ("pick_7", "pick_+7"); none otherwise.
std::optional<std::size_t> row_number(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // The digits-only test also keeps the prefixes apart: "pick_label_3" read with the prefix
  // "pick_" leaves "label_3" and gives none.
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto n = base::parse_u64(rest);
  // The cap bounds the painter's row loop, which runs up to the highest number found.
  if (!n || *n > 4096) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

// Several items can carry one row name, because source items at the same position get the same
// number. The first one visible now stands for the row, and its index is returned since the focus
// and item_slots go by index.
std::optional<std::size_t> first_visible(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content, const BrowserView& browser,
                                         const OpenMenu& entry, const std::string& name) {
  for (std::size_t i = 0; i < entry.menu->items.size(); ++i)
    if (entry.menu->items[i].window.name == name && menu_item_visible(core, stats, content, browser, entry, i))
      return i;
  return std::nullopt;
}

// Finds the row by its key in column 4 and reads another column as a number; none when the cell is
// empty or not a whole number.
std::optional<std::int32_t> statstable_int(const assets::ContentHandle& content, std::string_view key,
                                           std::int32_t column) {
  return base::parse_i32(base::trim_ascii(ui_table_lookup(*content, "mp/statstable.csv", 4, key, column)));
}

// The two side strips are shortened by the thickness at both ends, so no corner is painted twice
// and a translucent colour stays even. A 40-unit box with t 1 gets sides 38 high.
void frame_box(NextCanvas& c, float x, float y, float w, float h, float t, const Colour& colour) {
  next_draw_solid(c, {x, y, w, t}, colour);
  next_draw_solid(c, {x, y + h - t, w, t}, colour);
  next_draw_solid(c, {x, y + t, t, h - 2 * t}, colour);
  next_draw_solid(c, {x + w - t, y + t, t, h - 2 * t}, colour);
}

// What the picker's name and the open editor tell about the screen, worked out once by
// draw_next_cac_editor and handed to the row and panel painters.
struct Screen {
  bool perk = false, camo = false, attachment = false;
  // slot_stat is the stat of the weapon slot being edited, or 0 for the highlighted weapon;
  // perk_stat is the stat holding the class's current perk or grenade. Either may be absent, and
  // then no tick is drawn from it.
  std::optional<std::int32_t> slot_stat, perk_stat;
  std::uint32_t icon = 2;
};

// The class slot of the editor the picker was opened over (0 to 4), none outside a custom class.
std::optional<std::int32_t> class_slot(const MenuCore& core) {
  static constexpr std::array<std::string_view, 5> kClasses = {"assault", "specops", "heavygunner", "demolitions",
                                                               "sniper"};
  // Searched from the top, so the topmost editor decides. If that one was opened under a name
  // outside the list, the search ends with none and does not go on to an editor further down.
  for (std::size_t i = core.open.size(); i-- > 0;) {
    if (!core.open[i].menu || core.open[i].menu->window.name != "next_cac_edit") continue;
    for (std::size_t k = 0; k < kClasses.size(); ++k)
      if (core.open[i].name == "menu_cac_" + std::string(kClasses[k])) return static_cast<std::int32_t>(k);
    return std::nullopt;
  }
  return std::nullopt;
}

// Draws the row for a choice that is not visible now: its label, a chevron and, when known, what
// unlocks it. The unlock text is not on the label itself, so it is found through the scripts of
// the "pick_" item with the same row number.
void draw_label_row(NextCanvas& c, const assets::ContentHandle& content, const OpenMenu& entry, const gen::Item& label,
                    std::size_t r, float y, float b) {
  const float cy = y + b / 2;
  next_draw_line(c, 120, y + b, 656, y + b, 1, kRule);
  next_draw_text(c, 120, cy - 14, {28, 0.01f, 1, false}, label.text, kDim, Align::Left);
  next_draw_image_region(c, {622.09f, cy - 10.8f, 15.83f, 21.6f}, "next:icons_menu", kChevron, kDim);
  const std::string pick = "pick_" + std::to_string(r);
  for (const gen::Item& item : entry.menu->items) {
    if (item.window.name != pick) continue;
    // The script argument is the key into the stats table, a weapon or else a perk. Just the first
    // item with the row's name is consulted, whether or not it yields a key.
    auto value = item_script_arg_after(item, "ui_primary_highlighted");
    if (!value) value = item_script_arg_after(item, "ui_perk_highlighted");
    if (!value) break;
    const std::string key = ui_table_lookup(*content, "mp/statstable.csv", 4, *value, 10);
    // Column 10 holds the name of a text, and the "@" prefix asks localize_text for its
    // translation.
    std::string text = key.empty() ? std::string() : localize_text(*content, "@" + key);
    // Without an unlock text: the level the progression unlocks it at, when it has one.
    if (key.empty()) {
      const auto levels = progression::statstable_index_map(*content);
      if (const auto it = levels.find(*value); it != levels.end()) text = "Level " + std::to_string(it->second);
    }
    if (!text.empty()) next_draw_text(c, 604, cy - 8.5f, {17, 0.02f, 0, false}, text, kDim, Align::Right);
    break;
  }
}

// Paints one choice in one of three forms: a multiple choice with its value, the accept button, or
// a list row. A list row then gains extras according to which setting its focus script writes
// (camo, perk, grenade or weapon) and whether it has an attachment slot. index is the item's place
// in the menu, not the row number.
void draw_choice_row(NextCanvas& c, const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const OpenMenu& entry, const Screen& screen, std::size_t index, float y, float b, bool focused) {
  const gen::Item& item = entry.menu->items[index];
  const float cy = y + b / 2;
  if (const auto* multi = std::get_if<gen::Multi>(&item.type_data)) {
    std::string label = item.text;
    while (label.ends_with(':')) label.pop_back();
    std::string value;
    if (!multi->dvar_list.empty()) {
      const std::string current = dvar_get(core, item.dvar);
      // Stays 0 when the setting matches none of the values, so the first option shows. With
      // values "0", "1" and texts "Off", "On", a setting of "1" shows "On" and "5" shows "Off".
      // The outer test guarantees that entry 0 exists.
      std::size_t chosen = 0;
      for (std::size_t i = 0; i < multi->dvar_str.size() && i < multi->dvar_list.size(); ++i)
        if (multi->dvar_str[i] == current) {
          chosen = i;
          break;
        }
      value = localize_text(*content, multi->dvar_list[chosen]);
    }
    next_draw_tick_row(c, {96, y, 560, b}, label, value, focused);
    return;
  }
  if (base::iequals(item.text, "accept")) {
    next_draw_chevron_button(c, {96, y, 560, b}, item.text, focused);
    return;
  }
  next_draw_list_row(c, {96, y, 560, b}, item.text, focused, std::nullopt);
  // Pictures at the right end are placed back from this edge, which moves 32 units left on the
  // focused row; a camo swatch then starts at 560 instead of 592.
  const float xr = focused ? 604 : 636;
  if (const auto camo = item_script_arg_after(item, "ui_camo_highlighted")) {
    const float sx = xr - 44, sy = cy - 20;
    // These two entries lead to screens of their own rather than naming a camo, so they get an
    // icon and neither a table picture nor a tick.
    if (*camo == "camo_reticle" || *camo == "camo_custom") {
      next_draw_atlas_icon(c, "next:icons_menu", *camo == "camo_reticle" ? 1 : 7, sx + 20, sy + 20, 40, 40, kMuted);
    } else {
      const std::string image = ui_table_lookup(*content, "mp/attachmenttable.csv", 4, *camo, 6);
      if (!image.empty() && image != "weapon_missing_image") {
        next_draw_image(c, {sx, sy, 40, 40}, image, kWhite);
        frame_box(c, sx, sy, 40, 40, 1, kFrameWhite);
      } else {
        // A camo without a picture still gets a swatch: an empty frame with a diagonal stroke.
        frame_box(c, sx, sy, 40, 40, 1, kFrameWhite);
        next_draw_line(c, sx + 6, sy + 34, sx + 34, sy + 6, 1.5f, kDim);
      }
      const auto number =
          base::parse_i32(base::trim_ascii(ui_table_lookup(*content, "mp/attachmenttable.csv", 4, *camo, 11)));
      // The sign is tested before the cast because -1 would turn into a huge unsigned number. The
      // tick goes to the camo the slot holds, not to the highlighted one.
      if (screen.slot_stat && number && *number >= 0 &&
          static_cast<std::uint32_t>(*number) == camos::class_slot_camo(stats, content, *screen.slot_stat))
        next_draw_image_region(c, {xr - 70 - 12.675f, cy - 9.6f, 25.35f, 19.2f}, "next:icons_menu", kCheck, kAccent);
    }
  }
  auto perk = item_script_arg_after(item, "ui_perk_highlighted");
  if (!perk) perk = item_script_arg_after(item, "ui_sgrenade_highlighted");
  if (perk) {
    const std::string image = ui_table_lookup(*content, "mp/statstable.csv", 4, *perk, 6);
    if (!image.empty()) next_draw_image(c, {xr - 46, cy - 21, 42, 42}, image, {1, 1, 1, focused ? 1.0f : 0.8f});
    if (screen.perk_stat) {
      const std::int32_t held = stat_get(stats, *screen.perk_stat);
      const auto id = statstable_int(content, *perk, 1);
      // Column 1 identifies the perk when it holds a number; otherwise column 0 is compared. If
      // neither is a number nothing matches, since an empty optional never equals a held value.
      const bool current = id ? held == *id : statstable_int(content, *perk, 0) == std::optional<std::int32_t>(held);
      if (current)
        next_draw_image_region(c, {xr - 70 - 14.255f, cy - 10.8f, 28.51f, 21.6f}, "next:icons_menu", kCheck, kAccent);
    }
  }
  if (const auto weapon = item_script_arg_after(item, "ui_primary_highlighted")) {
    const std::string model = ui_table_lookup(*content, "mp/statstable.csv", 4, *weapon, 6);
    if (!model.empty()) next_draw_model_preview(c, {xr - 112, cy - 22, 112, 44}, model);
    // An unlock the player has not seen yet.
    if (const auto stat = statstable_int(content, *weapon, 1);
        stat && *stat > 0 && (stat_get(stats, *stat) & 0x10000) != 0) {
      // The badge follows the name, so the text is measured in the style given here: it starts 12
      // units after a name that begins at 120.
      const float w = next_text_size(c, {28, 0.01f, 1, false}, item.text);
      next_draw_image(c, {120 + w + 12, cy - 13, 74, 26}, "next:badge_new", kWhite);
    }
  }
  // item_slots runs parallel to the menu's items but may be shorter, hence the bounds test. An
  // entry pairs a weapon's stat with an attachment key, and "none" gets no box.
  if (index < entry.item_slots.size() && entry.item_slots[index] && entry.item_slots[index]->second != "none") {
    const auto& [stat, key] = *entry.item_slots[index];
    const std::int32_t mask = cac::weapon_unlock_stat_lookup(stats, content, static_cast<std::int32_t>(stat - 1));
    const auto bit = assets::attachment_bit(base::to_ascii_lower(key));
    // An attachment without a known bit is never shown as selected; the others are selected when
    // their bit is set in the weapon's mask.
    const bool selected = bit && (mask & *bit) != 0;
    const std::string image = ui_table_lookup(*content, "mp/attachmenttable.csv", 4, key, 6);
    if (!image.empty() && image != "weapon_missing_image")
      next_draw_image(c, {518, cy - 20, 40, 40}, image, {1, 1, 1, focused ? 1.0f : 0.75f});
    const float ty = cy - 13;
    next_draw_solid(c, {574, ty, 26, 26}, selected ? kAccent : kBoxShade);
    frame_box(c, 574, ty, 26, 26, 1.5f, selected ? kAccent : kBoxWhite);
    if (selected) next_draw_image_region(c, {575.91f, ty + 4.6f, 22.18f, 16.8f}, "next:icons_menu", kCheck, kMark);
  }
}

// Where the descriptions start and the texts the panel already shows.
struct Texts {
  // The weapon panel moves this start to clear what it has drawn, and notes its own texts in shown
  // so that draw_descriptions does not print them twice.
  float x = 870, y = 668;
  std::vector<std::string> shown;
};

std::string table_text(const assets::ContentHandle& content, const char* table, std::string_view key,
                       std::int32_t column) {
  return ui_table_lookup(*content, table, 4, key, column);
}
std::string localized_column(const assets::ContentHandle& content, const char* table, std::string_view key,
                             std::int32_t column) {
  const std::string v = table_text(content, table, key, column);
  return v.empty() ? std::string() : localize_text(*content, "@" + v);
}
bool has_picture(std::string_view image) { return !image.empty() && image != "weapon_missing_image"; }

// The 64-unit picture of the camo or custom camo with its thin frame.
void framed_swatch(NextCanvas& c, std::string_view image) {
  next_draw_image(c, {870, 596, 64, 64}, image, kWhite);
  next_draw_solid(c, {870, 596, 64, 1}, kFrameWhite);
  next_draw_solid(c, {870, 659, 64, 1}, kFrameWhite);
  next_draw_solid(c, {870, 597, 1, 62}, kFrameWhite);
  next_draw_solid(c, {933, 597, 1, 62}, kFrameWhite);
}

// Shows the weapon of the slot with its name, then either the highlighted camo or the stat bars
// with the highlighted attachment. screen.slot_stat must be set, as it is read without a test; the
// caller checks it. When the slot gives no weapon nothing is drawn.
void draw_weapon_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                       const assets::ContentHandle& content, const Screen& screen, std::optional<std::int32_t> number,
                       std::optional<std::int32_t> k, Texts& texts) {
  const auto slot = cac_popup_ownerdraw(core, stats, content, *screen.slot_stat);
  if (!slot) return;
  const auto& [spec, camo] = *slot;
  // The part before ':' is the weapon's key in the stats table; a spec without ':' is used whole.
  const std::string base = spec.substr(0, spec.find(':'));
  const std::string picture = table_text(content, "mp/statstable.csv", base, 6);
  next_draw_preview(c, {910, 216, 830, screen.camo ? 300.0f : 290.0f}, static_cast<std::uint32_t>(*screen.slot_stat),
                    spec, camo, picture);
  std::string name = localized_column(content, "mp/statstable.csv", base, 3);
  // A weapon with no translated name shows its table key, so the heading is not blank.
  if (name.empty()) name = base;
  next_draw_text(c, 870, 522, {48, 0.02f, 2, true}, name, kText, Align::Left);
  texts.shown.push_back(name);

  std::optional<std::string> compare;
  // A missing number counts as "not 0" here. For a fixed slot the bars are compared on the
  // attachment screen alone, with the attachments the weapon holds now; for 0, the highlighted
  // weapon, they are compared with the weapon the class already carries.
  if (number != std::optional<std::int32_t>(0)) {
    if (screen.attachment)
      compare =
          base + ":" + attachments_of_mask(base, cac::weapon_unlock_stat_lookup(stats, content, *screen.slot_stat));
  } else if (k) {
    // The stat of the class's own weapon: the third class (k = 2) has 221 for its primary and 223
    // for its secondary.
    const std::int32_t own = 201 + 10 * *k + (top_menu_is_secondary_weapon(core.open) ? 2 : 0);
    if (const auto other = cac_popup_ownerdraw(core, stats, content, own)) compare = other->first;
  }

  if (screen.camo) {
    // This is the highlighted camo, which may differ from the one the slot holds. Without a
    // picture the function ends early and the descriptions keep their default place.
    const std::string key = dvar_get(core, "ui_camo_highlighted");
    const std::string image = table_text(content, "mp/attachmenttable.csv", key, 6);
    if (!has_picture(image)) return;
    framed_swatch(c, image);
    const std::string camo_name = localized_column(content, "mp/attachmenttable.csv", key, 3);
    next_draw_text(c, 954, 600, {28, 0, 1, false}, camo_name, kText, Align::Left);
    texts.shown.push_back(camo_name);
    texts.x = 954;
    texts.y = 636;
    return;
  }
  // Reached on weapon and attachment screens, as the camo branch returns before it. The bars take
  // no comparison when compare is empty.
  next_draw_weapon_bars(c, 1343.2f, 528, 436.8f, spec, compare);
  if (!screen.attachment) return;
  const std::string key = dvar_get(core, "ui_attachment_highlighted");
  if (key.empty() || key == "none") return;
  const std::string image = table_text(content, "mp/attachmenttable.csv", key, 6);
  if (!image.empty()) next_draw_image(c, {870, 592, 56, 56}, image, kWhite);
  const std::string att_name = localized_column(content, "mp/attachmenttable.csv", key, 3);
  const std::string about = localized_column(content, "mp/attachmenttable.csv", key, 7);
  next_draw_text(c, 942, 596, {26, 0, 1, false}, att_name, kText, Align::Left);
  next_draw_wrapped_text(c, 942, 628, 365, {18, 0.02f, 0, false}, about, kMuted, 1.25f);
  texts.shown.push_back(att_name);
  texts.shown.push_back(about);
  // Moves the descriptions below the attachment's picture and its own wrapped text.
  texts.x = 870;
  texts.y = 712;
}

// A setting read as a whole number 0..255; 0 when missing or not one.
std::uint32_t byte_setting(const MenuCore& core, std::string_view name) {
  // A number above 255 becomes 0 and is not held to 255; reticle_code and reticle_label then
  // narrow shape and colour further.
  const auto v = base::parse_u64(base::trim_ascii(dvar_get(core, name)));
  return v && *v <= 255 ? static_cast<std::uint32_t>(*v) : 0;
}

// Previews the reticle being composed from the ccamo_ret_ settings, so it follows each change
// without the choice having to be stored. Stat 201 stands in when the setting names no weapon
// slot.
void draw_reticle_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                        const assets::ContentHandle& content, float h) {
  const std::int32_t stat = base::parse_i32(base::trim_ascii(dvar_get(core, "ccamo_ret_stat"))).value_or(201);
  const ReticleChoice r{byte_setting(core, "ccamo_ret_shape"), byte_setting(core, "ccamo_ret_colour"),
                        byte_setting(core, "ccamo_ret_size")};
  const auto slot = cac_popup_ownerdraw(core, stats, content, stat);
  // The weapon's spec lists its attachments, so finding "reflex" in it tells which of the two
  // notes below applies.
  const bool red_dot = slot && slot->first.find("reflex") != std::string::npos;
  draw_reticle_preview(c, {838, 204, 974, h - 190}, reticle_code(r));
  // Drawn after the preview so that the frame's border lies over the picture's edges. With h at
  // 780 the picture ends at y 794 and the label starts at 836.
  next_draw_nine_slice(c, {826, 192, 998, h}, "next:panels/frame_big", 569, 256, 84, 1, kWhite);
  next_draw_text(c, 870, 192 + h - 136, {36, 0.02f, 2, true}, reticle_label(r), kText, Align::Left);
  next_draw_text(c, 870, 192 + h - 84, {20, 0, 0, false},
                 red_dot ? "Shown in this weapon's Red Dot Sight." : "Shown when this weapon has a Red Dot Sight.",
                 kMuted, Align::Left);
}

// Shows the highlighted custom camo slot on the weapon being edited, or an invitation to design
// one when the slot is empty. The "ak47:" spec stands in when the stage stat gives no weapon.
void draw_custom_camo_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                            const assets::ContentHandle& content) {
  const std::int32_t stat = camos::ccamo_stage(core);
  const auto slot_spec = cac_popup_ownerdraw(core, stats, content, stat);
  const std::string spec = slot_spec ? slot_spec->first : std::string("ak47:");
  const std::uint32_t slot = camos::ccamo_slot(core);
  // Custom camo slots count from 0 and are stored as camo values from 300, so slot 2 is 302, shown
  // as "Slot 3" when empty and pictured by "tarnwick_ccamo_302".
  const std::int32_t value = 300 + static_cast<std::int32_t>(slot);
  const auto def = camos::custom_camo_table_get(core, value);
  const std::string picture = table_text(content, "mp/statstable.csv", spec.substr(0, spec.find(':')), 6);
  // An empty slot is previewed with camo 0 instead of a value that has no definition behind it.
  next_draw_preview(c, {910, 216, 830, 300}, 2100, spec, def ? static_cast<std::uint64_t>(value) : 0, picture);
  const CustomCamoSummary sum = custom_camo_summary(def.get(), slot);
  next_draw_text(c, 870, 522, {48, 0.02f, 2, true}, sum.title, kText, Align::Left);
  const NextTextStyle note{20, 0, 0, false};
  if (!def) {
    next_draw_text(c, 870, 596, note, "Select it to design a new camo.", kMuted, Align::Left);
    next_draw_text(c, 870, 626, note, "Custom camos work on every weapon.", kDim, Align::Left);
    return;
  }
  // Compares what the class's weapon slot stores with this slot's value, so the note changes once
  // the camo is equipped.
  const bool equipped = camos::class_slot_camo(stats, content, stat) == static_cast<std::uint32_t>(value);
  framed_swatch(c, "tarnwick_ccamo_" + std::to_string(value));
  next_draw_text(c, 954, 598, {26, 0, 1, false}, sum.label, kText, Align::Left);
  next_draw_text(c, 954, 634, {19, 0.02f, 0, false}, sum.summary, kMuted, Align::Left);
  next_draw_text(c, 870, 680, note, equipped ? "Equipped on this weapon." : "Select the slot to equip it.", kMuted,
                 Align::Left);
  next_draw_text(c, 870, 710, note, "Custom camos work on every weapon.", kDim, Align::Left);
}

// Whether a visibility expression holds: not 0, not empty, not a text reading as 0.
bool expression_holds(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const gen::Expression& e) {
  // No expression means no condition, so the item shows. A text that is not a number, such as
  // "abc", holds too.
  if (e.empty()) return true;
  StateContext ctx(core, stats, content);
  const std::string v = expr::menu_value_to_string(expr::evaluate(e, ctx));
  return !v.empty() && base::parse_f64(base::trim_ascii(v)) != std::optional<double>(0.0);
}

// Shows one large perk picture: the first side value that is visible and whose picture belongs to
// the stats table. The rest are passed over.
void draw_perk_box(NextCanvas& c, const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                   const PickerPanel& panel) {
  StateContext ctx(core, stats, content);
  for (const gen::Item& item : panel.side_values) {
    if (!expression_holds(core, stats, content, item.visible_exp) || item.material_exp.empty()) continue;
    const std::string name = expr::menu_value_to_string(expr::evaluate(item.material_exp, ctx));
    // Looks for the picture in column 6 and returns that same column, which makes it a test of
    // presence; it keeps out popup images that are not in the table.
    if (name.empty() || ui_table_lookup(*content, "mp/statstable.csv", 6, name, 6).empty()) continue;
    next_draw_nine_slice(c, {870, 228, 196, 196}, "next:panels/box_square", 130, 126, 30, 1, kWhite);
    next_draw_image(c, {878, 236, 180, 180}, name, kWhite);
    return;
  }
}

// Prints the popup's visible side texts from top to bottom, starting at t and moving t.y down past
// what it draws. On perk screens the first text printed becomes the large heading.
void draw_descriptions(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                       const assets::ContentHandle& content, const PickerPanel& panel, bool perk, float h, Texts& t) {
  bool heading = perk;
  for (const gen::Item& item : panel.side_texts) {
    if (!expression_holds(core, stats, content, item.visible_exp)) continue;
    const std::string text = menu_item_text_expr_untrimmed(core, stats, content, item);
    // Texts of one or two bytes are skipped, as are exact repeats of what the panel or an earlier
    // side text has shown.
    if (text.size() <= 2 || std::find(t.shown.begin(), t.shown.end(), text) != t.shown.end()) continue;
    t.shown.push_back(text);
    if (heading) {
      next_draw_text(c, t.x, t.y, {48, 0.02f, 2, true}, text, kText, Align::Left);
      t.y += 72;
      heading = false;
      continue;
    }
    t.y += next_draw_wrapped_text(c, t.x, t.y, 1780 - t.x, {22, 0, 0, false}, text, kMuted, 1.3f) + 10;
    // Checked after drawing, so the text that crosses the limit is still printed and those after
    // it are not. On a 600-unit panel the limit is 732.
    if (t.y > 192 + h - 60) break;
  }
}

}  // namespace

// Shape takes the low four bits, colour the next three, and the size bits 8 and 9. Shape 3, colour
// 2, small gives 3 + 32 + 512 = 547. The limits keep a large shape from spilling into the colour
// bits.
std::uint32_t reticle_code(const ReticleChoice& r) {
  const std::uint32_t shape = std::min(r.shape, 6u), colour = std::min(r.colour, 7u);
  return shape + 16 * colour + (r.size == 0 ? 512 : r.size == 2 ? 256 : 0);
}

// Uses the same limits and size rule as reticle_code, so the words match the picture. A default
// ReticleChoice reads "Red Classic - Medium".
std::string reticle_label(const ReticleChoice& r) {
  static constexpr std::array<std::string_view, 7> kShapes = {"Classic", "Dot", "Cross", "Circle Dot", "Chevron",
                                                              "Holo", "T"};
  static constexpr std::array<std::string_view, 8> kColours = {"Red", "Green", "Blue", "Yellow",
                                                               "White", "Cyan", "Magenta", "Orange"};
  const std::string_view size = r.size == 0 ? "Small" : r.size == 2 ? "Large" : "Medium";
  return std::string(kColours[std::min(r.colour, 7u)]) + " " + std::string(kShapes[std::min(r.shape, 6u)]) + " - " +
         std::string(size);
}

// A null def means an empty slot and fills in the title alone; label and summary stay empty. The
// slot counts from 0 and is shown from 1.
CustomCamoSummary custom_camo_summary(const camos::CustomCamo* def, std::uint32_t slot) {
  CustomCamoSummary out;
  if (!def) {
    out.title = "Slot " + std::to_string(slot + 1) + " - Empty";
    return out;
  }
  // The table holds checked values; out-of-range ones are held to the tables' ends all the same.
  const std::uint32_t pattern = std::min(def->pattern, 8u), finish = std::min(def->finish, 2u);
  const std::uint32_t scale = std::min(def->scale, 8u);
  out.title = def->name;
  out.label = std::string(camos::kCamoPatterns[pattern].name) + " - " + camos::kCamoFinishes[finish];
  // A solid pattern counts as one colour whatever is stored; other patterns are held to 2 to 4, so
  // a stored 7 is shown as 4.
  const std::uint32_t count = pattern == camos::kSolidPattern ? 1 : std::clamp(def->count, 2u, 4u);
  out.summary = fmt::format("{} colours, scale {:.0f}%, {} deg", count, camos::kCamoScales[scale] * 100.0f,
                            def->rotation);
  return out;
}

// Paints from back to front: a dark ground with a ramp, the sight's ring with a thin inner
// highlight, then the reticle in the centre. Everything scales with the rectangle, so the preview
// works at other sizes.
void draw_reticle_preview(NextCanvas& c, const NextRect& r, std::uint32_t code) {
  next_draw_solid(c, r, {0.035f, 0.04f, 0.045f, 1});
  next_draw_ramp(c, r, {0.25f, 0.30f, 0.35f, 1}, 0.12f, 0, true);
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, radius = 0.42f * std::min(r.w, r.h);
  auto ring = [&](float rr, float thickness, const Colour& colour) {
    constexpr float kTurn = 6.28318530718f;
    // The circle is made of 72 straight pieces of 5 degrees each, the end of one being the start
    // of the next.
    for (int i = 0; i < 72; ++i) {
      const float a0 = kTurn * static_cast<float>(i) / 72, a1 = kTurn * static_cast<float>(i + 1) / 72;
      next_draw_line(c, cx + rr * std::cos(a0), cy + rr * std::sin(a0), cx + rr * std::cos(a1),
                     cy + rr * std::sin(a1), thickness, colour);
    }
  };
  ring(radius, 0.035f * r.h, {0, 0, 0, 0.85f});
  ring(radius - 0.02f * r.h, 0.004f * r.h, {0.5f, 0.55f, 0.6f, 0.35f});
  // The reticle's side follows the height: a rectangle 590 high gives about 140.5 units, and the
  // faint copy behind it is half as large again.
  const float a = r.h / 900 * 1.6f * 134;
  const std::string image = "next:reticle_" + std::to_string(code);
  next_draw_image(c, {cx - 0.75f * a, cy - 0.75f * a, 1.5f * a, 1.5f * a}, image, {1, 1, 1, 0.35f});
  // The second copy on the same spot strengthens the picture's half-transparent pixels.
  for (int i = 0; i < 2; ++i) next_draw_image(c, {cx - a / 2, cy - a / 2, a, a}, image, kWhite);
}

// Paints one frame of a picker, reading nearly everything from the menu's name: the prefix, the
// stat row, then the source popup's name, whose words choose the kind of screen. Commands are
// appended to list in painting order, and the canvas keeps its alpha and shift between calls, so
// moving a block changes how it fades and slides.
void draw_next_cac_editor(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<draw::DrawCommand>& list) {
  if (!entry.menu) return;
  const std::string& name = entry.menu->window.name;
  if (name.size() < 10 || !name.starts_with("next_pick|")) return;
  const std::string_view kind = std::string_view(name).substr(10);
  Screen screen;
  screen.perk = contains(kind, "perk") || contains(kind, "extra");
  screen.camo = contains(kind, "camo");
  screen.attachment = contains(kind, "attachment");
  screen.icon = screen.perk ? 7 : screen.camo ? 5 : 2;
  const std::optional<std::int32_t> k = class_slot(ui.core);
  const auto number = base::parse_i32(kind.substr(0, kind.find('|')));
  // The row in the name comes first, as in "213"; for "-" it is worked out from the open class,
  // and without a class it stays unset and no weapon panel is drawn.
  if (number) screen.slot_stat = number;
  else if (k) screen.slot_stat = 201 + 10 * *k + (top_menu_is_secondary_weapon(ui.core.open) ? 2 : 0);
  std::optional<std::int32_t> offset;
  if (contains(kind, "perk1")) offset = 5;
  else if (contains(kind, "perk2")) offset = 6;
  else if (contains(kind, "perk3")) offset = 7;
  else if (contains(kind, "extra")) offset = 8;
  // The second class (k = 1) keeps its second perk in 200 + 10 + 6 = 216 and its special grenade
  // in 218.
  if (k && offset) screen.perk_stat = 200 + 10 * *k + *offset;

  PickerPanel panel;
  // Without a stored panel the screen is still painted, with an empty title and no side items.
  if (auto it = ui.front_end.picker_panels.find(name); it != ui.front_end.picker_panels.end() && it->second)
    panel = *it->second;
  std::string class_name = "Create a Class";
  if (k)
    if (auto loadout =
            camos::class_loadout_by_name(ui.core, ui.stats, ui.content.content, "custom" + std::to_string(*k + 1));
        loadout && !loadout->name.empty())
      class_name = loadout->name;

  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  // Drawn before alpha is set, so the backdrop stands at once while the header, lists and panels
  // fade in over it.
  next_draw_loadout_backdrop(c);
  // The choice screens open quicker than the other screens.
  const float e = next_open_fade(next_now_ms(ui.core), ui.front_end.next_opened.picker, 0.18);
  c.alpha = e;
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  next_draw_text(c, 118, 56, {16, 0.2f, 1, true}, "Create a Class  /  " + class_name, kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, panel.title, kText, Align::Left);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);

  // The list.
  c.dx = -20 * (1 - e);
  // The shift set just above slides the list in from the left while the detail panel comes from
  // the right: at half the fade they are 10 units off to either side.
  next_draw_section_header(c, 96, 192, 560, "Choose", screen.icon);
  std::size_t rows = 0;
  for (const gen::Item& item : entry.menu->items) {
    if (auto n = row_number(item.window.name, "pick_label_")) rows = std::max(rows, *n + 1);
    else if (auto m = row_number(item.window.name, "pick_")) rows = std::max(rows, *m + 1);
  }
  const std::optional<std::size_t> focused = next_focused_index(ui.core, entry);
  if (rows > 0) {
    // The same pitch and height as build_next_picker_menu gives the items' rectangles, so the
    // painted rows line up with them. The highest row number plus one equals its row count,
    // because it makes a "pick_" row for every position.
    const float p = std::min(734.0f / static_cast<float>(rows), 54.0f), b = std::min(p - 4, 50.0f);
    for (std::size_t r = 0; r < rows; ++r) {
      // For each row a visible choice wins over its label, and a row with neither leaves a gap
      // instead of moving the others up.
      const float y = 226 + static_cast<float>(r) * p;
      if (const auto i =
              first_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, "pick_" + std::to_string(r)))
        draw_choice_row(c, ui.core, ui.stats, ui.content.content, entry, screen, *i, y, b, focused == i);
      else if (const auto l = first_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry,
                                            "pick_label_" + std::to_string(r)))
        draw_label_row(c, ui.content.content, entry, entry.menu->items[*l], r, y, b);
    }
  }

  // The detail panel.
  c.dx = 20 * (1 - e);
  // Goes by the name the popup was opened under, not by the built menu's name, which carries the
  // "next_pick|" prefix.
  const bool reticle = entry.name == "tarnwick_reticle";
  const float h = screen.perk ? 430.0f : reticle ? 780.0f : 600.0f;
  next_draw_frame_panel(c, {826, 192, 998, h}, 84, 1);
  Texts texts;
  // The two special screens must be tested before the weapon panel: their pickers can have a slot
  // stat as well, and would otherwise be painted as plain weapon screens.
  if (reticle) draw_reticle_panel(c, ui.core, ui.stats, ui.content.content, h);
  else if (entry.name == "tarnwick_camo_picker") draw_custom_camo_panel(c, ui.core, ui.stats, ui.content.content);
  else if (!screen.perk && screen.slot_stat)
    draw_weapon_panel(c, ui.core, ui.stats, ui.content.content, screen, number, k, texts);
  if (screen.perk) {
    draw_perk_box(c, ui.core, ui.stats, ui.content.content, panel);
    texts.x = 870;
    // The picture box ends at y 424, so the heading starts 20 units below it.
    texts.y = 444;
  }
  // Comes after the panels because it relies on the start position and the shown texts they leave
  // in texts.
  draw_descriptions(c, ui.core, ui.stats, ui.content.content, panel, screen.perk, h, texts);

  // Footer.
  c.dx = 0;
  // The shift is back at 0 here, so the footer fades with the rest but does not slide.
  next_draw_back_button(c, next_focused_name(ui.core, entry) == std::optional<std::string_view>("cac_back"));
  next_draw_divider(c, {96, 964, 1728, 16}, 120.0f * 16 / 28);
  const Prompt prompts[] = {{0, "Select"}, {1, "Back"}};
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

}  // namespace ui::frontend::custom_camo
