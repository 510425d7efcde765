/*
 * Turns queued fill-in requests, one team number each, into pawns with a name, a spawn place and a
 * bot brain. Requests wait until combat and the map are ready, and are then taken as one batch.
 */
#include "game/match/fill_in.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/state/match_config.hpp"
#include "game/match/bot_names.hpp"
#include "game/match/brain.hpp"
#include "game/match/match.hpp"
#include "game/match/roster.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"
#include "game/state/match_random.hpp"

namespace match {

// Tries the first 64 default names and gives nothing if all are taken; the caller then skips that
// request.
std::optional<std::string> fill_in_name(bots::persona::BotLobby& lobby, const std::vector<std::string>& taken) {
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::string name = bot_default_name(lobby, i);
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  }
  return std::nullopt;
}

void netplay_fill_in_bots(eng::World& world) {
  auto* requests = world.try_resource_mut<FillInRequests>();
  if (!requests || requests->teams.empty()) return;
  // Returns before the queue is touched, so the requests are kept for a later run.
  if (!world.has_resource<combat::CombatReady>() || !world.has_resource<world::MapInfo>()) return;
  const std::vector<std::uint8_t> teams = std::move(requests->teams);
  // A moved-from vector has no specified content, so it is cleared to keep requests from being
  // served twice. As this precedes the outcome test, requests that arrive after the match has
  // ended are discarded.
  requests->teams.clear();
  if (const auto* match = world.try_resource<match::MatchState>(); match && match->outcome != match::kRunning) return;

  std::vector<std::string> names;
  std::vector<glm::vec3> positions;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>()) {
    names.push_back(pawn.name);
    positions.push_back(tf.translation);
  }
  const auto* config = world.try_resource<state::MatchConfig>();
  const float skill = config ? config->bot_skill : 0.5f;
  const auto& points = world.resource<world::MapInfo>().spawn_points;
  bots::BotRng& rng = bots::bot_rng(world);
  bots::persona::BotLobby lobby = world.init_resource<bots::persona::BotLobby>();
  eng::Commands commands = world.commands();
  for (std::uint8_t t : teams) {
    // 1 means Axis; any other number falls to Allies.
    const Team team = t == 1 ? Team::Axis : Team::Allies;
    const auto name = fill_in_name(lobby, names);
    if (!name) continue;
    // Recorded at once, since names was filled before this batch and two requests could otherwise
    // pick the same one.
    names.push_back(*name);
    const combat::SpawnPlace place = combat::spawn_place(combat::choose_spawn_point(
        points,
        combat::first_spawn_request(team, combat::match_mode(world), combat::sd_attacking_side(world), positions),
        state::match_random(world)));
    const eng::Entity pawn = combat::spawn_pawn(commands, *name, team, place);
    const float s = rng.range(-0.8f, 0.8f);
    bots::Bot bot = bot_brain_new_fill_in(skill, nullptr, lobby.personas, rng);
    // Reads bot.persona before the bot is moved into the insert below.
    bot.lane = route_spread(s, bot.persona.has_value(), bots::bots_lab_has("oldroutes"));
    commands.insert(pawn, std::move(bot), weapons::WeaponInput{});
    eng::log::info("netplay: {} fills in on {}", *name, team_name(team));
  }
}

}  // namespace match
