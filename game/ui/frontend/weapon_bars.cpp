/*
 * Works out the numbers behind a weapon's attribute bars and draws them, and decides which spec
 * and camo a class slot's preview shows. For the bars, a spec is split at its colon, the gun's row
 * and a row per attachment are read from the table, and the differences are added up before
 * drawing. For the preview, the slot's stored weapon is the starting point, and a choice screen
 * for that slot on top of the open menus replaces the camo or the attachments with what its
 * highlight dvar names. Nothing here writes to the menus or the stats.
 */
#include "game/ui/frontend/weapon_bars.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/dev/list_filters.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/cac_preview.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

// The order is that of the table's columns 2 to 6, since bar i reads column i + 2.
constexpr std::array<std::string_view, 5> kBarLabels = {"Accuracy", "Damage", "Range", "Fire rate", "Mobility"};
constexpr Colour kTrack{1, 1, 1, 0.12f}, kSeparator{0.0431f, 0.0549f, 0.0588f, 1};
constexpr NextTextStyle kBarStyle{13, 0.16f, 1, true};

// The pieces after the spec's colon, without empty ones and the IR laser.
std::vector<std::string_view> spec_attachments(std::string_view spec) {
  const std::size_t colon = spec.find(':');
  if (colon == std::string_view::npos) return {};
  return dev::split_attachment_list(spec.substr(colon + 1));
}

// Without a colon, find gives npos and substr takes the whole text, so "ak47" and "ak47:acog" both
// give "ak47". The result is a view into the spec.
std::string_view spec_weapon(std::string_view spec) { return spec.substr(0, spec.find(':')); }

// The popup's name of the choice screen open on top for class slot `stat`; none without one.
std::optional<std::string_view> choice_screen_kind(const MenuCore& core, std::int32_t stat) {
  if (core.open.empty() || !core.open.back().menu) return std::nullopt;
  const std::string& top = core.open.back().menu->window.name;
  // The bar after the number keeps slot 20 from matching a screen of slot 201.
  const std::string prefix = "next_pick|" + std::to_string(stat) + "|";
  if (!top.starts_with(prefix)) return std::nullopt;
  // The view points into the open menu's window name, so it must not be kept past a change to the
  // open menus.
  return std::string_view(top).substr(prefix.size());
}

// A cell of "45" gives 0.45. Text that is not a number gives none, which lets the caller tell a
// missing value from a real 0.
std::optional<float> table_percent(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                   const std::string& key, std::int32_t column) {
  const auto v = base::parse_f64(
      base::trim_ascii(supply::attribute_bar_value(core, stats, content, key, column, loadout::weapon_catalog())));
  if (!v) return std::nullopt;
  return static_cast<float>(*v / 100.0);
}

}  // namespace

float weapon_attribute(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       std::string_view weapon, std::optional<std::string_view> attachment, std::int32_t column) {
  const float base = table_percent(core, stats, content, std::string(weapon), column).value_or(0.0f);
  if (!attachment) return base;
  // The row of a gun with an attachment is keyed by both names, such as "ak47_acog". When it is
  // missing or gives 0 the gun's own value is returned, which callers read as no change.
  const auto with = table_percent(core, stats, content, std::string(weapon) + "_" + std::string(*attachment), column);
  return with && *with > 0 ? *with : base;
}

std::array<float, 5> weapon_bar_stats(const MenuCore& core, const StatsStore& stats,
                                      const assets::ContentHandle& content, std::string_view spec) {
  const std::string_view weapon = spec_weapon(spec);
  const auto attachments = spec_attachments(spec);
  std::array<float, 5> out{};
  for (std::int32_t i = 0; i < 5; ++i) {
    const float base = weapon_attribute(core, stats, content, weapon, std::nullopt, i + 2);
    float value = base;
    // An attachment's row holds the full value with it fitted, so only its difference from the gun
    // is added. With a gun at 0.50, a grip row of 0.60 and a silencer row of 0.30, the sum is 0.50
    // + 0.10 - 0.20 = 0.40.
    for (std::string_view a : attachments) value += weapon_attribute(core, stats, content, weapon, a, i + 2) - base;
    // Held to the range only after all the changes are in: a gun at 0.9 with changes of +0.2 and
    // -0.2 ends at 0.9, while clamping at each step would give 0.8.
    out[static_cast<std::size_t>(i)] = std::clamp(value, 0.0f, 1.0f);
  }
  return out;
}

void next_draw_weapon_bars(NextCanvas& c, float x, float y, float width, std::string_view spec,
                           std::optional<std::string_view> compare) {
  const std::array<float, 5> t = weapon_bar_stats(c.core, c.stats, c.content, spec);
  // Without a comparison both sets are equal, so the plain fill is the full value and no coloured
  // part is drawn.
  const std::array<float, 5> u = compare ? weapon_bar_stats(c.core, c.stats, c.content, *compare) : t;
  // The labels take the first 130 units, so a width of 530 leaves bars of 400.
  const float bx = x + 130, l = width - 130;
  for (std::size_t i = 0; i < 5; ++i) {
    const float row = y + 26.0f * static_cast<float>(i), by = row + 4;
    next_draw_text(c, x, row, kBarStyle, kBarLabels[i], kMuted, Align::Left);
    next_draw_solid(c, {bx, by, l, 6}, kTrack);
    // The plain part runs to the smaller value and the coloured part from there to the larger. For
    // 0.7 against 0.5 on a 400 unit bar that is 200 plain and then 80 in the accent colour; the
    // other way round the 80 are red. Differences of up to 0.001 draw no coloured part.
    next_draw_solid(c, {bx, by, std::min(t[i], u[i]) * l, 6}, kText);
    if (t[i] > u[i] + 0.001f) next_draw_solid(c, {bx + u[i] * l, by, (t[i] - u[i]) * l, 6}, kAccent);
    else if (u[i] > t[i] + 0.001f) next_draw_solid(c, {bx + t[i] * l, by, (u[i] - t[i]) * l, 6}, kRed);
    // Drawn after the fills so that the nine lines cut the track and the fills alike into ten
    // parts.
    for (int k = 1; k <= 9; ++k) {
      const float sx = bx + static_cast<float>(k) * l / 10;
      next_draw_line(c, sx, by, sx, by + 6, 2, kSeparator);
    }
  }
}

std::string attachments_of_mask(std::string_view weapon, std::int32_t mask) {
  return cac::mask_attachment_names(weapon, mask);
}

std::optional<std::pair<std::string, std::uint64_t>> cac_popup_ownerdraw(const MenuCore& core, const StatsStore& stats,
                                                                         const assets::ContentHandle& content,
                                                                         std::int32_t stat) {
  // Row 0: the weapon under the pointer of a weapon list.
  if (stat == 0) {
    const auto highlighted = cac::cac_slot_gun_preview(core, stats, content, 0);
    if (!highlighted) return std::nullopt;
    return std::pair{highlighted->spec, highlighted->camo};
  }
  if (stat < 0) return std::nullopt;
  const std::string weapon = camos::stats_table_weapon_index(stats, content, stat);
  // An empty slot ends here, before any attachment or camo is looked up for it.
  if (weapon.empty()) return std::nullopt;
  std::string attachments = attachments_of_mask(weapon, cac::weapon_unlock_stat_lookup(stats, content, stat));
  std::uint64_t camo = camos::class_slot_camo(stats, content, stat);
  // A choice screen of this slot on top shows what is under the pointer.
  if (const auto kind = choice_screen_kind(core, stat)) {
    if (kind->find("camo") != std::string_view::npos) {
      const std::string key = dvar_get(core, "ui_camo_highlighted");
      // The highlighted name is looked up in column 4 and its camo number read from column 11. An
      // empty name, a cell that is no number or a negative one leaves the slot's own camo in
      // place.
      const auto n = base::parse_i32(base::trim_ascii(ui_table_lookup(*content, "mp/attachmenttable.csv", 4, key, 11)));
      if (!key.empty() && n && *n >= 0) camo = static_cast<std::uint64_t>(*n);
    } else if (kind->find("attachment") != std::string_view::npos) {
      // The gun as a click on the row would leave it.
      const std::string key = base::to_ascii_lower(dvar_get(core, "ui_attachment_highlighted"));
      const std::int32_t mask = cac::slot_attachment_mask(stats, content, stat);
      const auto bit = assets::attachment_bit(key);
      // An attachment already in the slot's mask is not toggled, so pointing at it keeps the
      // slot's own attachments in the preview. An empty name or "0" changes nothing either.
      if (!key.empty() && key != "0" && !(bit && (mask & *bit) != 0))
        attachments = attachments_of_mask(weapon, cac::toggle_for_weapon_name(weapon, mask, key));
    }
  }
  // The colon is there even without attachments; "ak47:" reads as the bare gun.
  return std::pair{weapon + ":" + attachments, camo};
}

void next_draw_class_weapon_preview(NextCanvas& c, const NextRect& r, std::int32_t stat, std::string_view spec,
                                    std::uint64_t camo) {
  const std::string icon = next_item_display_info(c.content, spec_weapon(spec)).image;
  // The screen is checked first because cac_popup_ownerdraw also answers without one, with the
  // slot's stored weapon, and that would replace the spec and camo the caller passed. The picture
  // stays that of the passed spec in both cases.
  if (const auto shown =
          choice_screen_kind(c.core, stat) ? cac_popup_ownerdraw(c.core, c.stats, c.content, stat) : std::nullopt)
    return next_draw_preview(c, r, static_cast<std::uint32_t>(stat), shown->first, shown->second, icon);
  next_draw_preview(c, r, static_cast<std::uint32_t>(stat), spec, camo, icon);
}

}  // namespace ui::frontend
