#pragma once
// A bot's starting brain from its skill: personality, aim, reaction time,
// movement habits, gun class and class, rank, play role and the two small
// traits (the bots' plugin issues the class to the pawn).
#include <cstdint>

#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace tdm {

// Preferred fighting range of a gun class, metres: a uniform draw in the
// class's band of inches.
float preferred_range_for(std::uint8_t gun_class, bots::BotRng& rng);
// Rusher above 0.72 aggression; else Anchor when patient (above 0.5) and
// calm (below 0.6 aggression); else Flanker.
bots::Role play_role(float aggression, float patience);
// The ADS-range habit after the gun-class rules: none for snipers, at least
// 22.86 m for shotguns.
float ads_range_for(std::uint8_t gun_class, float ads_range);

// The starting brain of a bot of this skill (no persona, no player profile).
bots::Bot bot_brain_new(float skill, bots::BotRng& rng);

}  // namespace tdm
