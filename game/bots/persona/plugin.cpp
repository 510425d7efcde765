#include "game/bots/persona/plugin.hpp"

#include "game/bots/persona/profile.hpp"
#include "game/state/match_config.hpp"

namespace bots::persona {

void PersonaPlugin::build(eng::App& app) {
  // At start-up, so the build reads no resource the start-up inserted.
  app.add_systems(eng::Startup, player_profile_load).reads<state::BotProfilePath>().writes<PlayerProfile>();
}

}  // namespace bots::persona
