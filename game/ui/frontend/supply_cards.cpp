/*
 * Turns the key of a supply-drop reward into a CardReward, and draws the unopened tile and the
 * opened card on a NextCanvas. Data flows one way: supply_card_reward fills the record from the
 * character or weapon catalogue, and next_draw_supply_card reads it, looking up the weapon and
 * camo names in the content tables as it draws. Nothing is kept between frames: the motion follows
 * from the times passed in, except the elite glow on a card, which reads the UI clock.
 */
#include "game/ui/frontend/supply_cards.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

constexpr std::array<RarityBand, 4> kBands = {{{"ENLISTED", {0.45f, 0.85f, 0.35f, 1}},
                                                {"VETERAN", {0.35f, 0.6f, 1, 1}},
                                                {"PROFESSIONAL", {0.72f, 0.42f, 1, 1}},
                                                {"ELITE", {1, 0.68f, 0.15f, 1}}}};

constexpr NextTextStyle kCaps{16, 0.2f, 1, true};
constexpr NextTextStyle kSmallCaps{13, 0.16f, 1, true};
constexpr NextTextStyle kName{40, 0.02f, 2, true};
constexpr NextTextStyle kWeapon{22, 0, 1, false};
constexpr NextTextStyle kModifier{21, 0, 0, false};

// The weapon's shown name: the localised text of its "mp/statstable.csv" row's name key (a
// reference, so "@" in front), else the key upper-cased.
std::string weapon_display_name(const assets::ContentHandle& content, std::string_view key) {
  const std::string name = ui_table_lookup(*content, "mp/statstable.csv", 4, key, 3);
  return name.empty() ? base::to_ascii_upper(key) : localize_text(*content, "@" + name);
}

std::string_view stat_label(loadout::VariantStat s) {
  switch (s) {
    case loadout::VariantStat::Damage: return "Damage";
    case loadout::VariantStat::Accuracy: return "Accuracy";
    case loadout::VariantStat::Range: return "Range";
    case loadout::VariantStat::FireRate: return "Fire Rate";
    case loadout::VariantStat::Handling: return "Handling";
    case loadout::VariantStat::Mobility: return "Mobility";
  }
  // Reached only by a value outside the listed stats; the modifier line then shows its amount with
  // no label.
  return "";
}

}  // namespace

CardReward supply_card_reward(bool character, std::string_view key, std::uint8_t tier) {
  CardReward r;
  r.key = std::string(key);
  r.display_name = std::string(key);
  r.rarity = tier;
  if (character) {
    for (const ::supply::CharacterRow& row : ::supply::character_catalogue())
      if (row.key == key) {
        r.display_name = row.display_name;
        r.rarity = row.tier;
        r.grenmark = row.grenmark;
        break;
      }
    return r;
  }
  if (const loadout::WeaponVariant* v = loadout::weapon_catalog_find(key)) {
    r.display_name = v->display_name;
    r.rarity = v->tier;
    // Camo 0 leaves the optional empty, so the card prints no camo line for it.
    if (v->camo != 0) r.camo = v->camo;
    // The + flag writes the sign both ways: 10 on Damage gives "+10 Damage", -5 on Mobility gives
    // "-5 Mobility". Amounts above 0 count as improvements, which later picks the line's colour.
    for (const loadout::VariantModifier& m : v->modifiers)
      r.modifiers.push_back({fmt::format("{:+} {}", m.amount, stat_label(m.stat)), m.amount > 0});
  }
  return r;
}

// The clamp keeps the index inside kBands: 9 reads entry 3, ELITE. The reference points at a
// constant, so callers may hold on to it.
const RarityBand& rarity_band(std::uint8_t rarity) { return kBands[std::min<std::uint8_t>(rarity, 3)]; }

std::string_view weapon_source_game(std::string_view key) {
  if (key.starts_with("peskar_")) return "GRENMARK";
  if (key.starts_with("ulkor_")) return "OSTVALD";
  return "HARNAK";
}

float supply_reveal_flash(std::int64_t ms) {
  if (ms >= 400) return 0;
  // Fades in a straight line over 400 ms: at 200 ms it gives (1 - 0.5) * 0.85 = 0.425. A negative
  // age counts as 0, so the alpha stays at or below 0.85.
  return (1 - static_cast<float>(std::max<std::int64_t>(ms, 0)) / 400) * 0.85f;
}

float supply_elite_glow(std::int64_t clock_ms) {
  // Swings between 0.1 and 0.4, one breath in about 1571 ms (2 pi / 0.004). The phase is worked
  // out in double because a float drops single milliseconds once the clock grows large.
  return 0.25f + 0.15f * static_cast<float>(std::sin(0.004 * static_cast<double>(clock_ms)));
}

void next_draw_supply_tile(NextCanvas& c, const NextRect& r, std::int64_t now_ms, bool pulsing) {
  next_draw_frame_panel(c, r, 60, 0.6f);
  // A pulsing icon moves between 0.35 and 0.85, about 628 ms a cycle; a still one holds the lower
  // bound.
  const float a =
      pulsing ? 0.35f + 0.5f * (0.5f + 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(now_ms)))) : 0.35f;
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  next_draw_atlas_icon(c, "next:icons_menu", 5, cx, cy - 30, 1000, 120, {kAmber[0], kAmber[1], kAmber[2], a});
  next_draw_text(c, cx, cy + 60, kCaps, "Supply drop", kDim, Align::Centre);
}

// Paint order matters, as later entries cover earlier ones: the glow goes under the panel, the
// band and texts go on it, and the flash comes last.
void next_draw_supply_card(NextCanvas& c, const NextRect& r, bool character, const CardReward& reward, bool is_new,
                           std::int32_t preview_base, std::int64_t ms) {
  const RarityBand& band = rarity_band(reward.rarity);
  const Colour& B = band.colour;
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  if (reward.rarity >= 3)
    next_draw_glow(c, {x - 60, y - 60, w + 120, h + 120}, {1, 0.68f, 0.15f, supply_elite_glow(next_now_ms(c.core))});
  next_draw_frame_panel(c, r, 60, 1);
  next_draw_solid(c, {x, y, w, 6}, B);
  next_draw_ramp(c, {x, y + 6, w, 140}, B, 0.1f, 0, true);
  next_draw_text(c, x + 28, y + 28, kCaps, band.name, B, Align::Left);
  if (is_new) next_draw_image(c, {x + w - 108, y + 22, 85, 30}, "next:badge_new", kWhite);
  // Each preview_base gives its own preview id: the reveal passes the card's index, so its first
  // two cards use 1000 and 1001.
  const auto id = static_cast<std::uint32_t>(preview_base + 1000);
  if (character) {
    next_draw_preview(c, {x + 16, y + 70, w - 32, 470}, id, "char:" + reward.key, 0, "");
    next_draw_wrapped_text(c, x + 28, y + 560, w - 56, kName, reward.display_name, kText, 1.0f);
    next_draw_text(c, x + 28, y + h - 80, kSmallCaps, "Character", kMuted, Align::Left);
    next_draw_text(c, x + 28, y + h - 52, kSmallCaps, reward.grenmark ? "GRENMARK" : "HARNAK", kDim, Align::Left);
  } else {
    next_draw_preview(c, {x + 16, y + 90, w - 32, 220}, id, reward.key + ":", reward.camo.value_or(0),
                      ui_table_lookup(*c.content, "mp/statstable.csv", 4, reward.key, 6));
    next_draw_wrapped_text(c, x + 28, y + 340, w - 56, kName, reward.display_name, kText, 1.0f);
    next_draw_text(c, x + 28, y + 396, kWeapon, weapon_display_name(c.content, reward.key), kMuted, Align::Left);
    next_draw_text(c, x + 28, y + 428, kSmallCaps, weapon_source_game(reward.key), kDim, Align::Left);
    next_draw_line(c, x + 28, y + 472, x + w - 28, y + 472, 1, {B[0], B[1], B[2], 0.5f});
    float line = y + 488;
    // Lines step down 32 units from y + 488. On a card 700 high the camo line sits at y + 652, so
    // five modifiers, the last at y + 616, end above it.
    for (const CardModifier& m : reward.modifiers) {
      next_draw_text(c, x + 28, line, kModifier, m.text, m.improvement ? kAccent : kRed, Align::Left);
      line += 32;
    }
    if (reward.camo) {
      // Column 11 holds the camo's number as text, hence to_string; column 3 holds its name key.
      const std::string camo =
          ui_table_lookup(*c.content, "mp/attachmenttable.csv", 11, std::to_string(*reward.camo), 3);
      next_draw_text(c, x + 28, y + h - 48, kCaps, localize_text(*c.content, "@" + camo) + " camo", B, Align::Left);
    }
  }
  if (const float flash = supply_reveal_flash(ms); flash > 0) next_draw_solid(c, r, {kText[0], kText[1], kText[2], flash});
}

}  // namespace ui::frontend
