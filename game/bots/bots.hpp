#pragma once
// The bots' plugin: what the bots know of a map. It builds each map's
// navigation graph (and, after it, the tactical map), reads the base game's
// recorded demos on a thread of its own and clears the match's knowledge when
// a match ends.
#include "engine/core/app.hpp"

namespace bots {

// The bots' systems of the per-frame update. Knowledge: what they know of the
// map; Decide: each frame's decisions (class, reactions, grenades, equipment,
// hardpoints, brains, ground weapons, melee, objectives), which write their
// input and view.
enum class BotSet : std::uint8_t { Knowledge, Decide };

// Leaving a match: the graph and the tactical map go, the heat is emptied.
void bot_match_reset(eng::World& world);

struct BotsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace bots
