#pragma once
// What a new bot is given: its aim profile from its skill, the teams' skill
// values, its primary weapon from its temperament and the rest of its class.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace bots {

// Reads the tunable "bots.aim_spread" (default 1) on every call; takes
// exactly seven words.
AimProfile aim_profile_for_skill(float skill, BotRng& rng);
// The same with an explicit spread (tests).
AimProfile aim_profile_for_skill_spread(float skill, float spread, BotRng& rng);

// One unit draw; entries walked in order; weights raised to at least 0; the
// last entry wins a fall-through.
std::size_t bot_weighted_pick(std::span<const float> weights, BotRng& rng);

// Skill values dealt to two teams (highest first, to the weaker running
// sum), each team's list shuffled.
std::array<std::vector<float>, 2> bots_team_skill_draw(float base, std::array<std::size_t, 2> counts,
                                                       std::array<float, 2> sums, BotRng& rng);

// (weapon name, weapon class: 0 smg, 1 rifle, 2 mg, 3 shotgun, 4 sniper).
std::pair<std::string, std::uint8_t> bots_pick_primary_weapon(float aggression, float patience, BotRng& rng);

ClassRecord bot_class_roll(const std::string& weapon, std::uint8_t weapon_class, const Personality& personality,
                           float skill, std::int32_t rank, std::int32_t prestige, BotRng& rng);

}  // namespace bots
