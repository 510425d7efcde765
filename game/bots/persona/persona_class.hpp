#pragma once
// The class of a bot with a persona: the persona's own primary, attachment,
// sidearm and perks where its rank unlocks them, the equipment its habits
// suggest and the special grenade it threw most; a starting class for
// personas below rank index 3.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/bots/bot.hpp"
#include "game/bots/persona/persona.hpp"
#include "game/bots/rng.hpp"

namespace bots::persona {

// Whether `item` is available at this rank index (items absent from the
// unlock table always are).
bool unlocked(std::string_view item, std::int32_t rank);
ClassRecord persona_default_class(GunClass gun_class);
// The first candidate among the persona's perks that the rank unlocks, else
// the default.
std::string persona_pick_unlocked(const Persona& p, std::int32_t rank, std::span<const std::string_view> candidates,
                                  std::string_view fallback);
bool is_perk1_specialty(std::string_view perk);
std::optional<std::string> perk1_specialty_for(const std::optional<std::string>& perk,
                                               const std::optional<std::string>& inventory);
// Rewrites a rolled class (at least one gun slot; the second is the sidearm)
// from the persona; may draw one uniform number.
ClassRecord persona_build_class(ClassRecord c, const Persona& p, BotRng& rng);

}  // namespace bots::persona
