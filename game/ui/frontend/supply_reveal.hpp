#pragma once
// The supply-drop reveal over a dimmed screen: each reward rises into place
// as a closed box, the box opens, and the reward card flips in with a flash
// of its tier's colour; once every card shows, a line sums up how many are
// new and the best tier.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/ui/frontend/supply_cards.hpp"

namespace ui::frontend {

struct RevealCard {
  std::uint8_t kind = 0;  // 0 a weapon variant, 1 a character
  CardReward reward;      // its rarity is the tier
  std::uint8_t is_new = 0;
  std::uint8_t shown = 0;  // the card's animation has started
  float t = 0;             // seconds since it started
};

// The flash strength of a tier (above 3 reads as 3).
float supply_tier_flash(std::uint8_t tier);
// How far below its place a card is drawn, canvas units, at t seconds.
float reveal_rise_offset(float t);
// The closing line once every card shows; empty while any has not started or for no cards.
std::string reveal_summary(std::span<const RevealCard> cards);

// One frame of the overlay for a window of w x h logical pixels.
void draw_next_supply_drops(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            float w, float h, std::vector<DrawCommand>& list, std::span<const RevealCard> cards,
                            float fade_seconds);

}  // namespace ui::frontend
