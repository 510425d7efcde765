#pragma once
// A bot's starting brain from its name and skill: personality, aim, reaction
// time, movement habits, gun class and class, rank, play role and the two
// small traits, shaped by a persona when one is found (the bots' plugin
// issues the class to the pawn).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/bots/bot.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/persona.hpp"
#include "game/bots/persona/profile.hpp"
#include "game/bots/rng.hpp"

namespace match {

// Preferred fighting range of a gun class, metres: a uniform draw in the
// class's band of inches.
float preferred_range_for(std::uint8_t gun_class, bots::BotRng& rng);
// Rusher above 0.72 aggression; else Anchor when patient (above 0.5) and
// calm (below 0.6 aggression); else Flanker.
bots::Role play_role(float aggression, float patience);
// The ADS-range habit after the gun-class rules: none for snipers, at least
// 22.86 m for shotguns.
float ads_range_for(std::uint8_t gun_class, float ads_range);

// The bot-lab switches the builder honours.
struct BrainSwitches {
  bool old_skill = false;
  bool old_aim = false;
  bool old_reaction = false;
  static BrainSwitches from_lab();
};

// A persona's reaction time before its random factor.
float persona_reaction(const bots::persona::Persona& p, const BrainSwitches& switches);

// Finds the persona for a bot of the jittered skill (or none).
using PersonaFinder = std::function<std::optional<bots::persona::Persona>(float skill)>;

// The starting brain. With a player profile the bot plays like it and has no
// persona; otherwise `find` is asked once, after the skill jitter.
bots::Bot bot_brain_build(float skill, const bots::persona::PlayerProfile* profile, const PersonaFinder& find,
                          const BrainSwitches& switches, bots::BotRng& rng);

// No persona, no player profile.
bots::Bot bot_brain_new(float skill, bots::BotRng& rng);
// A named bot: like the profile when there is one; else, with generated
// names on, a member of the app's `lobby` gets its persona (drawn for it once
// with the lobby table's generator), any other name one drawn with `rng`.
bots::Bot bot_brain_new(const std::string& name, float skill, const bots::persona::PlayerProfile* profile,
                        bots::persona::BotLobby& lobby, bots::BotRng& rng);
// The same without the lobby-member lookup (fill-in bots); `personas`: the
// app lobby's switch.
bots::Bot bot_brain_new_fill_in(float skill, const bots::persona::PlayerProfile* profile, bool personas, bots::BotRng& rng);

}  // namespace match
