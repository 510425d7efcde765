/*
 * Draws a card by appending fill, text, image and preview commands to the context's list.
 * reward_record turns a raw reward into a RewardRecord, and supply_reward_card_draw takes that
 * record, lays down the body, frame and tier band, then hands the middle of the card to
 * character_card or variant_card. The new badge and the turn flash are pushed last, after
 * everything they have to cover. Positions are in virtual units relative to the card's left edge,
 * with the context's offset added to y when a rectangle is placed.
 */
#include "game/ui/supply/reward_card.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::supply {
namespace {

constexpr draw::Colour kGrey{0.69f, 0.69f, 0.69f, 1};
constexpr draw::Colour kBetter{0.55f, 0.95f, 0.55f, 1};
constexpr draw::Colour kWorse{1.0f, 0.45f, 0.4f, 1};

draw::Colour tier_colour(std::uint8_t tier, float alpha) {
  const auto& c = supply_tier(tier).colour;
  return {c[0], c[1], c[2], alpha};
}

float wave(double radians) { return static_cast<float>(std::sin(radians)); }

// The origin is read from the key's prefix alone, so a weapon with neither prefix counts as
// HARNAK.
std::string_view weapon_origin(std::string_view weapon) {
  if (weapon.starts_with("peskar_")) return "GRENMARK";
  if (weapon.starts_with("ulkor_")) return "OSTVALD";
  return "HARNAK";
}

// True once the front end lists a figure under this id that is also shown; an entry that exists
// but is not shown still counts as loading.
bool figure_ready(const FrontEndView& front_end, std::uint32_t slot) {
  return std::any_of(front_end.figures.entries.begin(), front_end.figures.entries.end(),
                     [&](const FigureEntry& f) { return f.shown && f.id == slot; });
}

void push_preview(SupplyDrawContext& c, float x, float y, float w, float h, std::string spec, std::string second,
                  std::uint64_t camo, std::int32_t slot) {
  const draw::PlacedRect r = draw::ui_place_rect(c.placement, x, y + c.y_offset, w, h, c.horz_align, 1);
  draw::draw_list_push(c.commands, draw::Preview{std::move(spec), std::move(second), r.x, r.y, r.w, r.h, camo, slot});
}

void character_card(SupplyDrawContext& c, float x, const RewardCharacter& ch, std::uint32_t card, std::int64_t clock) {
  const auto tier = static_cast<std::uint8_t>(ch.flags & 0xff);
  const std::string spec = "char:" + ch.key;
  // Cards 0..2 use figure ids 1000..1002. The id tested here must equal the one handed to
  // push_preview below, or the stripes would never give way to the figure.
  const std::uint32_t slot = card + 1000;
  if (!figure_ready(c.front_end, slot)) {
    // Stripes with a wave running down them while the figure loads.
    for (int k = 0; k < 6; ++k) {
      // Alpha swings between 0.06 and 0.18. Each stripe trails the one above by 0.6 radians, which
      // at 0.003 per millisecond is 200 ms, so the bright band moves downward.
      const float a = (0.5f * wave(0.003 * static_cast<double>(clock) - 0.6 * k) + 0.5f) * 0.12f + 0.06f;
      supply_draw_fill(c, x + 16, 90 + 26.0f * static_cast<float>(k), 104, 18, tier_colour(tier, a));
    }
    supply_draw_text(c, x + 68, 170, 1, 0.26f, "Loading...", {kGrey[0], kGrey[1], kGrey[2], 0.8f});
  }
  // Pushed whether or not the figure is ready, so the request is already in the list while the
  // stripes show.
  push_preview(c, x + 6, 76, 124, 168, spec, "", 0, static_cast<std::int32_t>(slot));
  supply_draw_fill(c, x + 12, 250, 112, 1, tier_colour(tier, 0.5f));
  std::size_t lines = 0;
  const auto& fonts = c.content->fonts;
  if (!fonts.empty()) {
    // 20.16 is 48 times the 0.42 text scale used for the name below, so wrapping measures the size
    // that is drawn.
    const float size = 20.16f * c.placement.scale;
    const draw::Font& font =
        fonts[std::min<std::size_t>(draw::ui_font_for_scale(c.content, 0, size), fonts.size() - 1)];
    const float measure = font.pixel_height > 0 ? size / static_cast<float>(font.pixel_height) : 0.0f;
    // Both the width and the measure are in scaled pixels. Two lines land at y 272 and 292.16 and
    // leave lines at 2, which puts the origin at 318; without fonts no name is drawn and the
    // origin sits at 278.
    for (const std::string& line : draw::ui_wrap_words(font, ch.display_name, 126 * c.placement.scale, measure))
      supply_draw_text(c, x + 68, 272 + 20.16f * static_cast<float>(lines++), 1, 0.42f, line, tier_colour(tier, 1));
  }
  // Flags 0x0103, for example, give tier 3 and GRENMARK.
  const bool grenmark = ((ch.flags >> 8) & 0xff) != 0;
  supply_draw_text(c, x + 68, 278 + 20.0f * static_cast<float>(lines), 1, 0.28f, grenmark ? "GRENMARK" : "HARNAK", kGrey);
}

void variant_card(SupplyDrawContext& c, float x, const loadout::WeaponVariant& v, std::uint32_t card) {
  const std::string second = ui_table_lookup(*c.content, "mp/statstable.csv", 4, v.weapon, 6);
  push_preview(c, x + 6, 90, 124, 84, v.weapon + ":", second, v.camo, static_cast<std::int32_t>(card + 1000));
  supply_draw_text(c, x + 68, 190, 1, 0.5f, v.display_name, tier_colour(v.tier, 1));
  supply_draw_text(c, x + 68, 208, 1, 0.3f, combat_record::weapon_display_name(c.content, v.weapon), kGrey);
  supply_draw_text(c, x + 68, 222, 1, 0.24f, weapon_origin(v.weapon), {kGrey[0], kGrey[1], kGrey[2], 0.8f});
  supply_draw_fill(c, x + 12, 230, 112, 1, tier_colour(v.tier, 0.5f));
  // Modifier lines step by 18: 252, 270, 288. The camo line has a fixed place at 316, so a fourth
  // line at 306 would crowd it.
  float y = 252;
  for (const auto& [text, better] : variant_modifier_lines(v)) {
    supply_draw_text(c, x + 68, y, 1, 0.33f, text, better ? kBetter : kWorse);
    y += 18;
  }
  if (v.camo != 0)
    supply_draw_text(c, x + 68, 316, 1, 0.27f, fmt::format("{} camo", supply_camo_name(c.content, v.camo)),
                     tier_colour(v.tier, 1));
}

}  // namespace

// A character without a definition still gets a card, with its key as the name and flags 0, hence
// tier 0 and HARNAK.
std::optional<RewardRecord> reward_record(const ::supply::SupplyReward& reward) {
  if (reward.character) {
    if (const wardrobe::CharacterDef* def = wardrobe::find_character_by_key(reward.key))
      return RewardCharacter{std::string(def->key), std::string(def->display_name), def->flags};
    return RewardCharacter{reward.key, reward.key, 0};
  }
  if (const loadout::WeaponVariant* v = loadout::weapon_catalog_find(reward.key)) return *v;
  return std::nullopt;
}

void supply_draw_image(SupplyDrawContext& c, float x, float y, float w, float h, std::string_view image,
                       const draw::Colour& colour) {
  const draw::PlacedRect r = draw::ui_place_rect(c.placement, x, y + c.y_offset, w, h, c.horz_align, 1);
  draw::draw_list_push(c.commands, draw::Image{std::string(image), r.x, r.y, r.w, r.h, colour});
}

void supply_reward_card_draw(SupplyDrawContext& c, float x, const RewardRecord& reward, bool is_new, std::uint32_t card,
                             std::int64_t elapsed, std::int64_t clock) {
  if (!c.content) return;
  const auto* ch = std::get_if<RewardCharacter>(&reward);
  const auto* v = std::get_if<loadout::WeaponVariant>(&reward);
  // The record has just two alternatives, so v is set whenever ch is null.
  const std::uint8_t tier = ch ? static_cast<std::uint8_t>(ch->flags & 0xff) : v->tier;
  // The glow reaches 3 units past the card on each side and is pushed before the body, which
  // leaves mainly a pulsing rim. Its alpha runs from 0.10 to 0.40.
  if (tier == 3)
    supply_draw_fill(c, x - 3, 47, 142, 286, {1.0f, 0.68f, 0.15f, 0.25f + 0.15f * wave(0.004 * static_cast<double>(clock))});
  supply_draw_fill(c, x, 50, 136, 280, {0.06f, 0.06f, 0.07f, 0.9f});
  supply_draw_frame(c, x, 50, 136, 280, tier_colour(tier, 0.85f));
  supply_draw_fill(c, x + 1, 51, 134, 22, tier_colour(tier, 0.25f));
  supply_draw_text(c, x + 68, 67, 1, 0.3f, supply_tier(tier).name, tier_colour(tier, 1));
  if (ch) character_card(c, x, *ch, card, clock);
  else variant_card(c, x, *v, card);
  if (is_new) supply_draw_image(c, x + 4, 76, 36, 18, "specialty_new", {1, 1, 1, 1});
  if (elapsed < 400) {
    // Fades linearly: 0.85 at 0 ms, 0.425 at 200 ms, nothing from 400 ms. A negative elapsed is
    // held at 0 so the alpha cannot exceed 0.85.
    const float flash = (1 - static_cast<float>(std::max<std::int64_t>(elapsed, 0)) / 400) * 0.85f;
    supply_draw_fill(c, x, 50, 136, 280, {1, 1, 1, flash});
  }
}

}  // namespace ui::supply
