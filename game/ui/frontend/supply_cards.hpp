#pragma once
// Supply-drop widgets: an unopened drop as a tile with a breathing icon, and
// one reward of an opened drop as a tall card whose colour band tells its
// rarity, with a live preview, its names, its modifiers and a reveal flash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/frontend/kit.hpp"

namespace ui::frontend {

// A reward as the card shows it.
struct CardModifier {
  std::string text;
  bool improvement = false;
};
struct CardReward {
  std::string key;           // the character's key, or the weapon's
  std::string display_name;  // the character's name, or the variant's
  std::uint8_t rarity = 0;   // 0..3
  bool grenmark = false;     // characters: from Grenmark's catalogue
  std::optional<std::uint64_t> camo;  // weapon variants
  std::vector<CardModifier> modifiers;
};

// The card of a reward of a drop: a character of the registered catalogue
// or a variant of the weapon catalogue (its names, rarity, camo and modifier
// lines); a key found in neither shows as itself at `tier`.
CardReward supply_card_reward(bool character, std::string_view key, std::uint8_t tier);

struct RarityBand {
  std::string_view name;
  Colour colour;
};
// Rarities above 3 read as 3.
const RarityBand& rarity_band(std::uint8_t rarity);
// "GRENMARK" for "peskar_" keys, "OSTVALD" for "ulkor_" keys, "HARNAK" for others.
std::string_view weapon_source_game(std::string_view key);
// The reveal flash's alpha, ms after the reveal.
float supply_reveal_flash(std::int64_t ms);
// The elite glow's alpha at a UI clock in milliseconds.
float supply_elite_glow(std::int64_t clock_ms);

void next_draw_supply_tile(NextCanvas& c, const NextRect& r, std::int64_t now_ms, bool pulsing);
void next_draw_supply_card(NextCanvas& c, const NextRect& r, bool character, const CardReward& reward, bool is_new,
                           std::int32_t preview_base, std::int64_t ms_since_reveal);

}  // namespace ui::frontend
