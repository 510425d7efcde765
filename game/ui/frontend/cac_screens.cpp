/*
 * Paints the class list and the class editor of Create a Class by appending draw commands through
 * a canvas, so the order of the calls decides what lies on top. Each page first checks that the
 * entry holds its own menu, then works out a class slot, gets that class's loadout under the
 * 1-based name "custom1" to "custom5", and draws rows on the left and details on the right. The
 * two pages share ScreenMemory: both write the class slot, which lets the list come back to the
 * class just edited, and the editor also keeps its last focused row. The small string helpers turn
 * item names, stack names and the forced-slot text into slot numbers and yield nothing on a
 * mismatch.
 */
#include "game/ui/frontend/cac_screens.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "drelk/generic/menu.hpp"
#include "game/laser/ray.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/match_panels.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {


// The last field of a style sets capitals: "Perk 2" in kHeading is drawn as PERK 2, while
// kRowLabel leaves "IR Laser" as written.
constexpr NextTextStyle kHeading{16, 0.2f, 1, true};
constexpr NextTextStyle kBigName{52, 0.02f, 2, true};
constexpr NextTextStyle kRowLabel{24, 0.01f, 1, false};
constexpr NextTextStyle kRowValue{19, 0.01f, 0, false};
constexpr NextTextStyle kNote{19, 0.02f, 0, false};
// These two arrays run in the same order as the result of next_class_perk_refs, since one index is
// used for all three. Reordering one alone would put a perk under the wrong heading.
constexpr std::array<std::string_view, 4> kPerkRows = {"cac_perk1", "cac_perk2", "cac_perk3", "cac_special"};
constexpr std::array<std::string_view, 4> kPerkHeadings = {"Perk 1", "Perk 2", "Perk 3", "Special grenade"};
// Indexed by streak kind, as is kStreakImages. Range checks test only the size of kStreakImages
// before both are read, so the two must stay the same length.
constexpr std::array<std::string_view, 5> kStreakNames = {"UAV", "Care Package", "Airstrike", "Sentry Gun",
                                                          "Helicopter"};
constexpr std::array<std::string_view, 5> kStreakImages = {"ks:uav", "ks:care_package", "ks:airstrike", "ks:sentry_gun",
                                                           "ks:helicopter"};

// Takes the whole text or nothing: "+7" gives 7, while "", "1x", "-1", "++7" and a number too
// large for 32 bits all give nullopt. The plus is removed by hand because from_chars does not
// accept one.
std::optional<std::uint32_t> parse_number(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// True when a menu later in the open stack covers this one; later entries lie above earlier ones.
bool covered(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
             const OpenMenu& entry) {
  // The entry is found by address, not by name, so it must be the element inside core.open. A copy
  // is not found and counts as uncovered.
  const auto self = std::find_if(core.open.begin(), core.open.end(), [&](const OpenMenu& e) { return &e == &entry; });
  if (self == core.open.end()) return false;
  for (auto above = self + 1; above != core.open.end(); ++above)
    if (above->menu && next_menu_covers(core, stats, content, *above->menu)) return true;
  return false;
}

// Three pieces, 60 + 790 + 60 = 910 units wide from x 870 to 1780. Only the middle piece is
// stretched, so the ends keep their shape.
void divider(NextCanvas& c, float y) {
  next_draw_image_region(c, {870, y, 60, 14}, "next:panels/divider", {0, 0, 0.338983f, 1}, kWhite);
  next_draw_image_region(c, {930, y, 790, 14}, "next:panels/divider", {0.338983f, 0, 0.661017f, 1}, kWhite);
  next_draw_image_region(c, {1720, y, 60, 14}, "next:panels/divider", {0.661017f, 0, 1, 1}, kWhite);
}

void weapon_preview(NextCanvas& c, const NextRect& r, std::uint32_t stat, const camos::ClassWeapon& w) {
  next_draw_class_weapon_preview(c, r, static_cast<std::int32_t>(stat), w.spec, w.camo);
}

// The focused row's highlight in three pieces over the row.
void row_focus(NextCanvas& c, const NextRect& r) {
  // The highlight reaches 4 units past the row on the left and right and 3 above and below.
  const float W = r.w + 8, H = r.h + 6, x = r.x - 4, y = r.y - 3;
  // The end pieces scale with the height: a row 82 high gives H = 88, so they are 70 and 80 wide.
  // On a narrow row each is held to half the width, so they never overlap and the middle shrinks
  // to zero.
  const float L = std::min(W / 2, H / 88 * 70), R = std::min(W / 2, H / 88 * 80);
  next_draw_image_region(c, {x, y, L, H}, "next:panels/row_focus", {0, 0, 0.155556f, 1}, kWhite);
  next_draw_image_region(c, {x + L, y, std::max(W - L - R, 0.0f), H}, "next:panels/row_focus",
                         {0.155556f, 0, 0.822222f, 1}, kWhite);
  next_draw_image_region(c, {x + W - R, y, R, H}, "next:panels/row_focus", {0.822222f, 0, 1, 1}, kWhite);
  next_draw_ramp(c, {r.x + 8, r.y + 4, 0.7f * r.w, r.h - 8}, kAccent, 0.22f, 0, false);
}

// Looks the item up by name and asks whether it is visible now; a name the menu does not have
// counts as unavailable. entry.menu must be set, which the editor checks before it calls this.
bool row_available(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                   const BrowserView& browser, const OpenMenu& entry, std::string_view name) {
  const auto& items = entry.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].window.name == name && menu_item_visible(core, stats, content, browser, entry, i)) return true;
  return false;
}

}  // namespace

// There is no upper limit here: "cac_slot_7" gives 7, and the class list clamps it when it draws.
std::optional<std::uint32_t> cac_slot_number(std::string_view item_name) {
  if (!item_name.starts_with("cac_slot_")) return std::nullopt;
  return parse_number(item_name.substr(9));
}

std::optional<std::uint32_t> cac_forced_slot(std::optional<std::string_view> uinext) {
  if (!uinext) return std::nullopt;
  const std::size_t colon = uinext->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = uinext->substr(colon + 1);
  // parse_number would accept a leading plus, which is allowed in item names but not here, so
  // "cac:+2" is turned down first.
  if (rest.starts_with('+')) return std::nullopt;
  const auto m = parse_number(rest);
  if (!m) return std::nullopt;
  // Slots are asked for counting from 1, so "cac:2" gives slot 1. Zero is handled apart because 0
  // - 1 would wrap round to a huge unsigned number.
  return *m == 0 ? 0 : *m - 1;
}

// The key must match in full, and its place in kClassKeys is the slot: "menu_cac_demolitions"
// gives 3, "menu_cac_snipers" gives nothing.
std::optional<std::uint32_t> cac_menu_class_slot(std::string_view stack_name) {
  if (!stack_name.starts_with("menu_cac_")) return std::nullopt;
  const std::string_view key = stack_name.substr(9);
  for (std::uint32_t k = 0; k < kClassKeys.size(); ++k)
    if (kClassKeys[k] == key) return k;
  return std::nullopt;
}

std::string_view cac_camo_name(std::uint32_t camo) {
  static constexpr std::array<std::string_view, 7> kNames = {"None",      "Desert",     "Woodland", "Digital",
                                                             "Red Tiger", "Blue Tiger", "Gold"};
  // Numbers between the named groups, 7 to 199 and 202 to 299, fall through to the plain "Camo" at
  // the end.
  if (camo < kNames.size()) return kNames[camo];
  if (camo == 200) return "Platinum";
  if (camo == 201) return "Diamond";
  if (camo >= 300) return "Custom Camo";
  return "Camo";
}

bool cac_row_indented(std::string_view item) {
  return item == "cac_camo" || item == "cac_primary_variant" || item == "cac_primary_laser" ||
         item == "cac_secondary_variant" || item == "cac_secondary_laser";
}

std::string stats_table_description(const assets::ContentHandle& content, std::string_view reference) {
  const std::string key = ui_table_lookup(*content, "mp/statstable.csv", 4, reference, 7);
  if (key.empty() || !content) return {};
  return localize_text(*content, "@" + key);
}

void draw_next_cac_select(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<DrawCommand>& list, std::optional<std::string_view> uinext,
                          ScreenMemory& memory) {
  if (!entry.menu || entry.menu->window.name != "next_cac_select") return;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  next_draw_loadout_backdrop(c);
  const float fade = next_open_fade(next_now_ms(ui.core), ui.front_end.next_opened.cac_select);
  c.alpha = fade;
  next_draw_standard_header(c, "Loadout", "Create a Class");

  const auto& items = entry.menu->items;
  // The slot comes from the focused item first, then from the forced value, then from memory.
  // Focus on Back is not a slot, so a forced value still applies there; with neither, memory is
  // left as it was.
  std::optional<std::uint32_t> chosen;
  if (const auto index = next_focused_index(ui.core, entry); index && *index < items.size())
    chosen = cac_slot_number(items[*index].window.name);
  if (!chosen) chosen = cac_forced_slot(uinext);
  if (chosen) memory.class_slot = *chosen;
  // Only the drawn slot is clamped to the five classes; memory keeps the number as given. Focus on
  // "cac_slot_7" stores 7 and shows class 5.
  const std::uint32_t slot = std::min<std::uint32_t>(memory.class_slot, 4);

  // While the page fades in, the left column slides in from the left and the right column from the
  // right: at fade 0.5 they are 12 units off, at 1 they are in place.
  c.dx = (1 - fade) * -24;
  next_draw_section_header(c, 96, 192, 560, "Custom classes", 2u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto n = cac_slot_number(items[i].window.name);
    if (!n || !menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, i)) continue;
    // The row's place follows the number in the item's name, not its index in the menu, so hidden
    // or reordered items do not shift the others. Slot 2 lies at 226 + 124 = 350.
    const NextRect r{96, 226 + 62 * static_cast<float>(*n), 560, 56};
    const auto summary =
        class_summary_for_response(ui.core, ui.stats, ui.content.content, "custom" + std::to_string(*n + 1));
    next_draw_list_row(c, r, summary ? std::string_view(summary->name) : std::string_view(items[i].text), *n == slot,
                       std::nullopt);
    if (summary && !summary->weapons.empty())
      next_draw_text(c, *n == slot ? 600 : 636, r.y + 19, {18, 0.02f, 0, false}, summary->weapons[0].display_name, kDim,
                     Align::Right);
  }

  c.dx = (1 - fade) * 24;
  next_draw_frame_panel(c, {826, 192, 998, 780}, 84, 1);
  if (const auto summary =
          class_summary_for_response(ui.core, ui.stats, ui.content.content, "custom" + std::to_string(slot + 1))) {
    next_draw_text(c, 870, 228, kHeading, "Custom class " + std::to_string(slot + 1), kAccent, Align::Left);
    next_draw_text(c, 870, 252, kBigName, summary->name, kText, Align::Left);
    divider(c, 320);
    float y = 352;
    if (!summary->weapons.empty()) {
      const camos::ClassWeapon& primary = summary->weapons[0];
      next_draw_text(c, 870, 352, kHeading, "Primary", kMuted, Align::Left);
      next_draw_text(c, 870, 374, {40, 0.02f, 2, true}, primary.display_name, kText, Align::Left);
      // The result is the height the chips take up, not a y position; the bars and the secondary
      // weapon below are moved down by it.
      const float chips =
          next_draw_attachment_chips(c, 870, 424, 1288.6f, next_weapon_attachment_chips(ui.content.content, primary));
      next_draw_weapon_bars(c, 870, chips + 436, 382.2f, primary.spec, std::nullopt);
      // Each class has a block of ten stats, with the primary weapon at 201 and the secondary at
      // 203 for slot 0; slot 2 uses 221 and 223.
      weapon_preview(c, {1252.2f, 332, 527.8f, 260}, 201 + 10 * slot, primary);
      // Up to 32 units of chips leave the secondary weapon at 602, so it stays put for short chip
      // lists and moves down only for taller ones.
      y = std::max(chips, 32.0f) + 570;
      if (summary->weapons.size() > 1) {
        const camos::ClassWeapon& secondary = summary->weapons[1];
        next_draw_text(c, 870, y, kHeading, "Secondary", kMuted, Align::Left);
        next_draw_text(c, 870, y + 22, {32, 0.02f, 2, true}, secondary.display_name, kText, Align::Left);
        next_draw_attachment_chips(c, 870, y + 64, 1325, next_weapon_attachment_chips(ui.content.content, secondary));
        weapon_preview(c, {1325, y - 20, 418.6f, 160}, 203 + 10 * slot, secondary);
        y += 130;
      }
    }
    const auto refs = next_class_perk_refs(ui.stats, ui.content.content, slot);
    const std::vector<std::pair<std::string, std::string>> perks = class_slot_labels(refs);
    // At least one column is counted, so an empty perk list does not divide by zero below.
    const float n = static_cast<float>(std::max<std::size_t>(perks.size(), 1));
    // The columns share 910 units with gaps of 16: four perks get (910 - 48) / 4 = 215.5 each. The
    // row starts at 782 unless the weapons above reach further: with a secondary, y is 732 for
    // short chips, so only chips taller than 82 push it down.
    const float cw = (910 - 16 * (n - 1)) / n, top = std::max(y, 782.0f);
    for (std::size_t i = 0; i < perks.size(); ++i) {
      const float x = 870 + static_cast<float>(i) * (cw + 16);
      next_draw_text(c, x, top, {13, 0.16f, 1, true}, perks[i].first, kMuted, Align::Left);
      const ItemDisplay info = next_item_display_info(ui.content.content, perks[i].second);
      if (!info.image.empty()) {
        next_draw_nine_slice(c, {x, top + 20, 84, 84}, "next:panels/box_square", 130, 126, 30, 0.646154f, kWhite);
        next_draw_image(c, {x + 6, top + 26, 72, 72}, info.image, kWhite);
      }
      next_draw_wrapped_text(c, x, top + 108, cw, {20, 0, 1, false}, info.name, kText, 1.1f);
    }
  }
  // The footer fades with the page but does not slide, so the offset is cleared first.
  c.dx = 0;
  const std::array<Prompt, 2> prompts{{{0, "Edit Class"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

void draw_next_cac_edit(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                        std::vector<DrawCommand>& list, ScreenMemory& memory) {
  if (!entry.menu || entry.menu->window.name != "next_cac_edit") return;
  // The menu's own name is the same for every class; the name on the stack tells which class is
  // being edited. An entry without a class key draws nothing and leaves memory untouched.
  const std::optional<std::uint32_t> k = cac_menu_class_slot(entry.name);
  if (!k) return;
  memory.class_slot = *k;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  next_draw_loadout_backdrop(c);
  const float fade = next_open_fade(next_now_ms(ui.core), ui.front_end.next_opened.cac_edit);
  c.alpha = fade;
  const std::string response = "custom" + std::to_string(*k + 1);
  const std::optional<camos::ClassLoadout> summary =
      class_summary_for_response(ui.core, ui.stats, ui.content.content, response);
  next_draw_standard_header(c, "Loadout  /  Create a Class",
                            summary ? summary->name : "Custom Slot " + std::to_string(*k + 1));

  // While a menu covers the editor, focused stays empty: no row is highlighted, and the remembered
  // row, with its detail panel, does not change.
  const bool is_covered = covered(ui.core, ui.stats, ui.content.content, entry);
  const auto& items = entry.menu->items;
  std::optional<std::string> focused;
  if (!is_covered)
    if (const auto index = next_focused_index(ui.core, entry); index && *index < items.size())
      focused = items[*index].window.name;

  // These point into summary, so they are valid only while it lives. Either may be null, when the
  // class has no loadout or fewer weapons, and each use below checks for that.
  const camos::ClassWeapon* primary = summary && !summary->weapons.empty() ? &summary->weapons[0] : nullptr;
  const camos::ClassWeapon* secondary = summary && summary->weapons.size() > 1 ? &summary->weapons[1] : nullptr;
  const auto perks = next_class_perk_refs(ui.stats, ui.content.content, *k);
  const std::vector<std::uint8_t> streaks = streak_choices_from_stats(ui.stats);

  const CacEditorLayout layout = cac_editor_layout();
  c.dx = (1 - fade) * -20;
  for (const auto& [y, section] : layout.headers) next_draw_label_divider(c, 96, y, 560, section);
  // The row table and the layout's rectangles are matched by index, so they must keep the same
  // order.
  for (std::size_t i = 0; i < CAC_EDITOR_ROWS.size(); ++i) {
    const CacEditorRow& row = CAC_EDITOR_ROWS[i];
    const NextRect r = layout.rows[i];
    const bool available = row_available(ui.core, ui.stats, ui.content.content, ui.browser, entry, row.item);
    const bool on = focused == row.item;
    if (on) row_focus(c, r);
    else next_draw_line(c, r.x + 24, r.y + r.h, r.x + r.w, r.y + r.h, 1, kRule);
    // An unavailable row keeps the dim colour even while it is focused.
    const Colour& label_colour = !available ? kDim : on ? kText : kMuted;
    next_draw_text(c, r.x + (cac_row_indented(row.item) ? 44 : 24), r.y + r.h / 2 - 12, kRowLabel, row.label,
                   label_colour, Align::Left);

    float right = r.x + r.w - 16;
    const float vy = r.y + r.h / 2 - 9.5f;
    const Colour& value_colour = on ? kText : kDim;
    const Colour icon_tint{1, 1, 1, on ? 1.0f : 0.8f};
    // The prefix also takes in the primary's variant and laser rows; the camo row lacks the prefix
    // and is named by itself.
    const bool primary_row = row.item.starts_with("cac_primary") || row.item == "cac_camo";
    const camos::ClassWeapon* weapon = primary_row                             ? primary
                                       : row.item.starts_with("cac_secondary") ? secondary
                                                                               : nullptr;
    // Stays empty when the class has no such weapon or perk, which the icon test after the streaks
    // relies on. The exact names are tested before the endings, so only the sub-rows reach the
    // "_variant" and "_laser" cases.
    std::optional<std::string> value;
    if (row.item == "cac_primary" || row.item == "cac_secondary") {
      if (weapon) value = weapon->display_name;
    } else if (row.item == "cac_camo") {
      // Only the low 16 bits are the camo's number here; 0x10004 would be named as 4, "Red Tiger".
      if (weapon) value = std::string(cac_camo_name(weapon->camo & 0xffff));
    } else if (row.item.ends_with("_variant")) {
      // The variant the class's gun carries: an equip entry for another gun
      // of the slot, or for a variant not owned, is not worn.
      if (weapon) value = weapon->variant ? "Equipped" : "None";
    } else if (row.item.ends_with("_laser")) {
      if (weapon) value = loadout::weapon_has_irlaser(weapon->spec) ? "On" : "Off";
    } else if (const auto at = std::find(kPerkRows.begin(), kPerkRows.end(), row.item); at != kPerkRows.end()) {
      if (const auto& ref = perks[static_cast<std::size_t>(at - kPerkRows.begin())]) {
        const ItemDisplay info = next_item_display_info(ui.content.content, *ref);
        if (!info.image.empty()) {
          next_draw_image(c, {right - 30, r.y + r.h / 2 - 15, 30, 30}, info.image, icon_tint);
          // The text ends 10 units left of the 30-unit icon.
          right -= 40;
        }
        value = info.name;
      }
    }
    if (value) next_draw_text(c, right, vy, kRowValue, *value, value_colour, Align::Right);
    bool shows_something = value.has_value();
    if (row.item == "cac_streaks") {
      // Icons are placed from the right edge leftwards, starting with the last choice, so they
      // read in their stored order from left to right. With more than three choices the last three
      // are shown.
      for (std::size_t j = 0; j < std::min<std::size_t>(streaks.size(), 3); ++j) {
        const std::uint8_t kind = streaks[streaks.size() - 1 - j];
        // A kind beyond the tables is skipped, but its place stays blank because positions follow
        // j.
        if (kind >= kStreakImages.size()) continue;
        next_draw_image(c, {right - 34 - 40 * static_cast<float>(j), r.y + r.h / 2 - 16, 32, 32}, kStreakImages[kind],
                        icon_tint);
        shows_something = true;
      }
    }
    // An unavailable row gets this icon only if it has nothing else to show, so a perk set for the
    // class still shows its name. Reset and Rename never have a value and are left out.
    if (!available && !shows_something && row.item != "cac_reset" && row.item != "cac_rename")
      next_draw_image_region(c, {right - 10 - 7.034286f, r.y + r.h / 2 - 9.6f, 14.068571f, 19.2f}, "next:icons_menu",
                             {0.5615f, 0.3115f, 0.6846f, 0.4795f}, kDim);
  }

  // Back is not remembered, so moving to it leaves the detail panel on the row focused before it.
  // This must come before last is read, or the panel would trail the focus by one frame.
  if (focused && focused->starts_with("cac_") && *focused != "cac_back") memory.class_row = *focused;
  const std::string last = memory.class_row;

  c.dx = (1 - fade) * 20;
  const bool primary_detail =
      last == "cac_primary" || last == "cac_camo" || last == "cac_primary_variant" || last == "cac_primary_laser";
  const bool secondary_detail =
      last == "cac_secondary" || last == "cac_secondary_variant" || last == "cac_secondary_laser";
  const auto perk_at = std::find(kPerkRows.begin(), kPerkRows.end(), last);
  if (primary_detail || secondary_detail) {
    next_draw_frame_panel(c, {826, 192, 998, 780}, 84, 1);
    // Without a weapon in this slot the panel is drawn as an empty frame.
    if (const camos::ClassWeapon* w = primary_detail ? primary : secondary) {
      next_draw_text(c, 870, 228, kHeading, primary_detail ? "Primary weapon" : "Secondary weapon", kAccent,
                     Align::Left);
      next_draw_text(c, 870, 252, kBigName, w->display_name, kText, Align::Left);
      // For class slot 3 the primary is stat 231 and the secondary 233, the same numbering as in
      // the class list.
      weapon_preview(c, {866, 322, 918, 380}, (primary_detail ? 201 : 203) + 10 * *k, *w);
      const float chips =
          next_draw_attachment_chips(c, 870, 732, 1780, next_weapon_attachment_chips(ui.content.content, *w));
      next_draw_weapon_bars(c, 870, 752 + chips, 546, w->spec, std::nullopt);
      if (last.ends_with("_laser"))
        next_draw_text(c, 870, chips + 900, kNote,
                       "Seen only through night vision, where aiming cants the gun to the laser. No stat changes.",
                       kMuted, Align::Left);
    }
  } else if (perk_at != kPerkRows.end()) {
    const std::size_t p = static_cast<std::size_t>(perk_at - kPerkRows.begin());
    next_draw_frame_panel(c, {826, 192, 998, 420}, 84, 1);
    next_draw_text(c, 870, 228, kHeading, kPerkHeadings[p], kAccent, Align::Left);
    if (const auto& ref = perks[p]) {
      const ItemDisplay info = next_item_display_info(ui.content.content, *ref);
      next_draw_text(c, 870, 252, kBigName, info.name, kText, Align::Left);
      if (!info.image.empty()) {
        next_draw_box_square(c, {870, 342, 180, 180});
        next_draw_image(c, {888, 360, 144, 144}, info.image, kWhite);
      }
      next_draw_wrapped_text(c, 1080, 352, 700, {22, 0, 0, false}, stats_table_description(ui.content.content, *ref),
                             kMuted, 1.3f);
    }
    // The perk row is remembered although its item is hidden, so the panel still shows the perk
    // and adds this note.
    if (!row_available(ui.core, ui.stats, ui.content.content, ui.browser, entry, last))
      next_draw_text(c, 870, 552, kNote, "Set by the primary weapon's attachment.", kDim, Align::Left);
  } else if (last == "cac_streaks") {
    next_draw_frame_panel(c, {826, 192, 998, 420}, 84, 1);
    next_draw_text(c, 870, 228, kHeading, "Kill streaks", kAccent, Align::Left);
    next_draw_text(c, 870, 252, {40, 0.02f, 2, true}, "Yours, in every class", kText, Align::Left);
    // Unlike the small icons in the row, these run forwards from the left, at x 870, 1178.67 and
    // 1487.33 for the first three.
    for (std::size_t j = 0; j < streaks.size(); ++j) {
      const std::uint8_t kind = streaks[j];
      if (kind >= kStreakImages.size()) continue;
      const float x = 870 + 308.66666f * static_cast<float>(j);
      next_draw_nine_slice(c, {x, 322, 150, 150}, "next:panels/box_square", 130, 126, 30, 1, kWhite);
      next_draw_image(c, {x + 15, 337, 120, 120}, kStreakImages[kind], kWhite);
      next_draw_text(c, x, 488, {26, 0, 1, false}, kStreakNames[kind], kText, Align::Left);
      // The kill count follows from the kind: 0, the UAV, needs 3 kills and 4, the Helicopter,
      // needs 7.
      next_draw_text(c, x, 522, {13, 0.16f, 1, true}, std::to_string(kind + 3) + " kills", kMuted, Align::Left);
    }
  } else {
    // Reached for Rename, Reset to Default and an empty memory, before any row has had focus. It
    // takes the start of the class's stat block, 210 for slot 1.
    next_draw_class_panel(c, {826, 192, 998, 780}, response, "Custom class", 200 + 10 * *k);
  }

  c.dx = 0;
  // Drawn after the rows and the panel so that it dims them, and before the Back button, which
  // therefore stays at full brightness.
  if (is_covered) next_draw_solid(c, next_visible_area(c), {0.0196f, 0.0235f, 0.0275f, 0.45f});
  next_draw_back_button(c, focused == std::optional<std::string>("cac_back"));
  // The prompts are dropped under another menu, since this page does not have the focus then.
  if (!is_covered) {
    const std::array<Prompt, 2> prompts{{{0, "Change"}, {1, "Back"}}};
    next_draw_footer(c, std::nullopt, prompts);
  }
}

}  // namespace ui::frontend
