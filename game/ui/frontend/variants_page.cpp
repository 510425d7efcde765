/*
 * Turns the template's equip buttons into focusable rows and paints the page over them on each
 * draw. The builder and the painter share no layout data: both take the pitch from
 * variant_row_pitch and start at the same x, y and width, so a change to one must be made in the
 * other or the focus regions leave the drawn rows. The painter tells rows from the Back button by
 * the "variant_" name prefix, and reads each row's variant id back out of its action text.
 * draw_next_variants gathers the equipped id and owned count from the supply record, then hands
 * them to draw_next_variants_page, which needs no access to that record.
 */
#include "game/ui/frontend/variants_page.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

constexpr NextTextStyle kCaption{16, 0.2f, 1, true};
constexpr NextTextStyle kRowExtra{18, 0.02f, 0, false};
constexpr NextTextStyle kName{52, 0.02f, 2, true};
constexpr NextTextStyle kSource{20, 0.02f, 0, false};
constexpr NextTextStyle kLine{22, 0, 0, false};
constexpr NextTextStyle kStatus{19, 0.02f, 0, false};
constexpr std::uint32_t kTickCell = 8;
// One fixed id for this page's preview, whatever slot or variant it shows. The class weapon
// previews use their slot number, such as 201, as the id instead.
constexpr std::uint32_t kPreviewId = 9300;

Colour tier_colour(std::uint8_t tier) {
  const auto& c = supply::supply_tier(tier).colour;
  return {c[0], c[1], c[2], 1};
}

// Decided by the prefix of the weapon reference alone: "ak47" has neither prefix and gets the last
// name.
std::string_view source_game(std::string_view weapon) {
  if (weapon.starts_with("peskar_")) return "GRENMARK";
  if (weapon.starts_with("ulkor_")) return "OSTVALD";
  return "HARNAK";
}

}  // namespace

// The rows share 734 units of height. Up to 13 rows keep the full pitch of 54 (13 * 54 = 702); 14
// would need 756, so they shrink to 734 / 14 = 52.4 with a height of 48.4. The gap between rows
// stays at 4 units, and n = 0 counts as 1 to keep the division valid.
std::pair<float, float> variant_row_pitch(std::size_t n) {
  const float pitch = std::min(54.0f, 734.0f / static_cast<float>(std::max<std::size_t>(n, 1)));
  return {pitch, std::min(50.0f, pitch - 4)};
}

std::optional<Menu> build_next_variants_menu(const Menu& tmpl) {
  Menu menu = tmpl;
  menu.window.name = "next_variants";
  menu.items.clear();
  // The pointers go into the template's items, not the copy's, so they stay valid while menu.items
  // is cleared and grows.
  std::vector<const Item*> equips;
  for (const Item& item : tmpl.items)
    if (item.item_type == 1 && item.action.find("\"supplyEquip\"") != std::string::npos) equips.push_back(&item);
  if (equips.empty()) return std::nullopt;
  const auto [pitch, height] = variant_row_pitch(equips.size());
  for (std::size_t k = 0; k < equips.size(); ++k) {
    Item row = *equips[k];
    next_item_as_region(row, {96, 226 + static_cast<float>(k) * pitch, 560, height}, fmt::format("variant_{}", k));
    // Every row must show, since the pitch was worked out for all of them; a condition left from
    // the template could leave a gap.
    row.visible_exp.clear();
    menu.items.push_back(std::move(row));
  }
  // The Back button is made from the first row, so this has to come after the loop, and the early
  // return for no equip buttons guarantees that a row exists. Its action is what the template does
  // on escape.
  menu.items.push_back(next_back_item(menu.items.front(), tmpl.on_esc));
  return menu;
}

// Slot numbers go up by 10 per class, so the last digit tells the weapon: 201 and 211 are
// primaries, 203 and 213 are secondaries.
std::string_view variants_title(std::int32_t slot) { return slot % 10 == 1 ? "Primary Variant" : "Secondary Variant"; }

void draw_next_variants_page(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                             const VariantsView& view) {
  if (!entry.menu || entry.menu->window.name != "next_variants") return;
  const std::optional<std::int32_t> slot = supply::supply_setting_int(core, "ui_supply_slot");
  if (!slot) return;
  const std::string weapon = supply::supply_slot_weapon(stats, content, *slot);
  const std::string weapon_name = combat_record::weapon_display_name(content, weapon);
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_loadout_backdrop(c);
  next_draw_standard_header(c, "Loadout  /  Create a Class", variants_title(*slot));
  next_draw_label_divider(c, 96, 192, 560, fmt::format("{} variants", weapon_name));

  const auto& items = entry.menu->items;
  std::size_t n = 0;
  // Only the rows count; including the Back button would give a smaller pitch than the builder
  // used once the list is long.
  for (const Item& item : items) n += item.window.name.starts_with("variant_") ? 1 : 0;
  const auto [pitch, row_h] = variant_row_pitch(n);
  const std::optional<std::size_t> focused = next_focused_index(core, entry);
  std::optional<std::string> highlighted;
  std::size_t row = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].window.name.starts_with("variant_")) continue;
    // The row counter moves on before the action is parsed, so a row that is skipped below still
    // keeps its place and the later ones stay on their regions.
    const NextRect r{96, 226 + static_cast<float>(row++) * pitch, 560, row_h};
    const std::optional<std::string> variant = supply::script_supply_equip_args(items[i].action);
    if (!variant) continue;
    // The focused index counts all the menu's items, so it is compared with i and not with the row
    // number. Without a focus no row matches.
    const bool on = focused == i;
    if (on) highlighted = variant;
    const loadout::WeaponVariant* v = loadout::weapon_catalog_find(*variant);
    next_draw_list_row(c, r, v ? std::string_view(v->display_name) : "Standard Issue", on, std::nullopt);
    const float xr = on ? 600 : 636, centre = r.y + r.h / 2;
    // The returned width of the tier text places the tick 24 units to its left, whatever the
    // length of the tier's name.
    const float tw = v ? next_draw_text(c, xr, centre - 9, kRowExtra, supply::supply_tier(v->tier).name,
                                        tier_colour(v->tier), Align::Right)
                       : next_draw_text(c, xr, centre - 9, kRowExtra, "Standard", kMuted, Align::Right);
    if (base::iequals(*variant, view.equipped))
      next_draw_atlas_icon(c, "next:icons_menu", kTickCell, xr - tw - 24, centre, 28.513975f, 21.6f, kAccent);
  }
  // With the focus on Back or nowhere, the panel falls back to the equipped variant. An id the
  // catalogue does not hold, "none" among them, shows as the standard weapon.
  const std::string shown = highlighted.value_or(view.equipped);
  const loadout::WeaponVariant* v = loadout::weapon_catalog_find(shown);

  next_draw_frame_panel(c, {826, 192, 998, 780}, 84, 1);
  next_draw_text(c, 870, 228, kCaption, weapon_name, kAccent, Align::Left);
  next_draw_text(c, 870, 252, kName, v ? std::string_view(v->display_name) : "Standard Issue",
                 v ? tier_colour(v->tier) : kText, Align::Left);
  next_draw_preview(c, {866, 322, 918, 360}, kPreviewId, weapon + ":", v ? v->camo : 0, "");
  if (v) {
    next_draw_text(c, 870, 712, kSource,
                   fmt::format("{}  \u00b7  {}", supply::supply_tier(v->tier).name, source_game(v->weapon)), kMuted,
                   Align::Left);
    const auto lines = supply::variant_modifier_lines(*v);
    for (std::size_t k = 0; k < lines.size(); ++k)
      next_draw_text(c, 870, 752 + 32 * static_cast<float>(k), kLine, lines[k].first, lines[k].second ? kAccent : kRed,
                     Align::Left);
    // The camo line follows the modifier lines with 8 units more space: after two lines it stands
    // at 752 + 64 + 8 = 824.
    if (v->camo != 0)
      next_draw_text(c, 870, 752 + 32 * static_cast<float>(lines.size()) + 8, kSource,
                     fmt::format("Signature camo: {}", supply::supply_camo_name(content, v->camo)), kAmber,
                     Align::Left);
  } else {
    next_draw_wrapped_text(c, 870, 712, 910, kLine, fmt::format("The {} as issued.", weapon_name), kMuted, 1.3f);
    if (view.owned == 0)
      next_draw_wrapped_text(c, 870, 756, 910, kSource,
                             fmt::format("No {} variants yet. Supply drops from the main menu hold them.", weapon_name),
                             kDim, 1.3f);
  }
  next_draw_text(c, 870, 912, kStatus, base::iequals(shown, view.equipped) ? "Equipped." : "Select to equip.", kDim,
                 Align::Left);
  const std::array<Prompt, 2> prompts{{{0, "Equip"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

void draw_next_variants(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  // Checked here as well as in the painter, so that the supply record is not locked for another
  // menu or an unusable slot.
  if (!entry.menu || entry.menu->window.name != "next_variants") return;
  const std::optional<std::int32_t> slot = supply::supply_setting_int(core, "ui_supply_slot");
  if (!slot) return;
  const std::string weapon = supply::supply_slot_weapon(stats, content, *slot);
  // The record is held only while the two values are copied.
  const VariantsView view = core.supply.with([&](::supply::SupplyState& s) {
    // The defaults stand when the slot wears no variant: equipped stays "none", which is the id
    // the standard weapon's row carries.
    VariantsView out;
    // The variant the slot's gun wears: of that gun and owned, as in the class editor.
    if (const auto* v = camos::slot_equipped_variant(s, *slot, weapon)) out.equipped = v->id;
    out.owned = ::supply::supply_owned_variants(s, weapon, loadout::weapon_catalog()).size();
    return out;
  });
  draw_next_variants_page(core, stats, content, entry, width, height, list, view);
}

}  // namespace ui::frontend
