#pragma once
// One face-up reward card of an opened supply drop on the classic supply
// screen: a dark body framed and banded in the reward's tier colour, the
// tier's name, a live 3-D picture of the reward, its names and origin, the
// weapon's modifier lines or the character's wrapped name, a "new" badge and
// the white flash of the turn.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/loadout/variants.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::supply {

// A character as the card shows it: flags' low byte the tier, the next byte non-zero for Grenmark.
struct RewardCharacter {
  std::string key, display_name;
  std::uint32_t flags = 0;
};
using RewardRecord = std::variant<loadout::WeaponVariant, RewardCharacter>;

// The record one reward of the last opening shows; none for a variant the catalogue does not hold.
std::optional<RewardRecord> reward_record(const ::supply::SupplyReward& reward);

// An image in a rectangle (y plus the context's offset) with the context's horizontal alignment.
void supply_draw_image(SupplyDrawContext& c, float x, float y, float w, float h, std::string_view image,
                       const draw::Colour& colour);

// The card at left edge x, over 50..330 below the offset. `card` is 0..2,
// `elapsed` the milliseconds since it was turned (400 and more: no flash),
// `clock` the UI clock in milliseconds (the elite glow and the loading stripes).
void supply_reward_card_draw(SupplyDrawContext& c, float x, const RewardRecord& reward, bool is_new, std::uint32_t card,
                             std::int64_t elapsed, std::int64_t clock);

}  // namespace ui::supply
