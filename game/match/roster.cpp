/*
 * Builds the two bot rosters of a match and spawns them. spawn_bots runs the whole path: it
 * settles the name lists, weighs the human players, draws a skill for each bot, then gives each
 * one a place, a brain, a route value and a pawn. The helpers above it work only from their
 * arguments. The spawn loop shares its random sources, the lobby and the list of taken places
 * between both teams, so the order of the steps affects the result.
 */
#include "game/match/roster.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "game/bots/draws.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/combat/match_rules.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/combat.hpp"
#include "game/match/brain.hpp"
#include "game/state/match_config.hpp"
#include "game/match/bot_names.hpp"
#include "game/match/match.hpp"
#include "game/photo/photo.hpp"
#include "game/weapons/state.hpp"
#include "game/state/match_random.hpp"

namespace match {
namespace {
constexpr float kInch = 0.0254f;
}

Rosters team_rosters(const state::MatchConfig& config, bool spectator, bool photo, bots::persona::BotLobby& lobby) {
  Rosters r{config.friendly_bots, config.enemy_bots};
  if (spectator && !photo) {
    const auto taken = [&](const std::string& name) {
      return std::find(r.allies.begin(), r.allies.end(), name) != r.allies.end() ||
             std::find(r.axis.begin(), r.axis.end(), name) != r.axis.end();
    };
    std::string name;
    // The index only picks the candidate name. The loop has no other bound, so it relies on the
    // lobby's default names reaching one that is in neither list.
    for (std::uint32_t j = 0;; ++j) {
      name = bot_default_name(lobby, j);
      if (!taken(name)) break;
    }
    (config.local_team == Team::Axis ? r.axis : r.allies).push_back(name);
  }
  return r;
}

// Five bots get -0.8, -0.4, 0, 0.4 and 0.8 in shuffled order. The n >= 2 guard keeps n - 1 from
// being zero, and an empty team gets an empty list.
std::vector<float> spread_values(std::size_t n, std::mt19937& rng) {
  std::vector<float> s;
  if (n == 1) s.push_back(0.0f);
  for (std::size_t k = 0; n >= 2 && k < n; ++k)
    s.push_back(static_cast<float>(k) * 1.6f / static_cast<float>(n - 1) - 0.8f);
  if (n >= 2) std::shuffle(s.begin(), s.end(), rng);
  return s;
}

// "0.3,0.7" gives Allies 0.3 and Axis 0.7. Without a comma the whole text belongs to Allies and
// Axis has none; anything after a second comma is ignored.
std::optional<float> side_skill(std::string_view text, Team team) {
  const std::size_t comma = text.find(',');
  std::string_view item = team == Team::Allies ? text.substr(0, comma)
                          : comma == std::string_view::npos ? std::string_view{}
                                                            : text.substr(comma + 1);
  if (team == Team::Axis) item = item.substr(0, item.find(','));
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  if (item.empty()) return std::nullopt;
  return base::parse_f32(item);
}

// A spread value of 0.8 becomes 1.2 for a bot with a persona, and stays 0.8 without one or with
// the old routes.
float route_spread(float s, bool has_persona, bool old_routes) {
  if (has_persona && !old_routes) return std::clamp(1.5f * s, -1.5f, 1.5f);
  return std::clamp(s, -1.0f, 1.0f);
}

RosterSwitches RosterSwitches::from_env() {
  return {false, base::env_text("TARNWICK_SIDE_SKILLS")};
}

void spawn_bots(eng::World& world, eng::Commands& commands, const state::MatchConfig& config,
                std::span<const content::SpawnPoint> points, std::vector<glm::vec3>& taken) {
  const bool spectator = world.has_resource<SpectatorMode>() || world.has_resource<state::SpectateRequest>();
  const bool photo = photo::photo_mode_enabled(world);
  // The app's lobby names the spectator's stand-in and gives its members their personas.
  bots::persona::BotLobby lobby = world.init_resource<bots::persona::BotLobby>();
  const Rosters rosters = team_rosters(config, spectator, photo, lobby);
  const auto* switches_res = world.try_resource<RosterSwitches>();
  const RosterSwitches switches = switches_res ? *switches_res : RosterSwitches{};
  const std::optional<std::string>& side_text = switches.side_skills;
  state::MatchRandom& random = state::match_random(world);
  // One draw from the match's random state seeds a local generator, which shuffles the spread
  // values of both teams, Allies first.
  std::mt19937 rng{random.next_u32()};
  bots::BotRng& brng = bots::bot_rng(world);
  const bool old_routes = bots::bots_lab_has("oldroutes");

  // The human's strength: on the player's team its balancing rating (outside
  // simulation runs, when one is stored) or the bot skill; on the other team
  // the bot skill when a split-screen player joined it. None when spectating.
  std::array<float, 2> human{0.0f, 0.0f};
  if (!spectator) {
    const std::size_t mine = config.local_team == Team::Axis ? 1 : 0;
    std::optional<float> rating;
    if (!switches.sim) rating = bots::persona::human_rating_read();
    human[mine] = rating.value_or(config.bot_skill);
    const std::vector<std::uint8_t> slot_teams = splitscreen::slot_teams(world);
    // Slot 0 is the local player, already counted above, so the loop starts at 1.
    const std::size_t players = std::clamp<std::size_t>(splitscreen::local_player_count(world), 1, 4);
    for (std::size_t i = 1; i < players; ++i)
      if (local_slot_team(i, config.local_team, slot_teams) != config.local_team) human[1 - mine] = config.bot_skill;
  }
  // Both sides are drawn together, before any pawn exists; each side's skills are then read by
  // roster index.
  const auto skills =
      bots::bots_team_skill_draw(config.bot_skill, {rosters.allies.size(), rosters.axis.size()}, human, brng);

  for (Team team : {Team::Allies, Team::Axis}) {
    const std::size_t t = team == Team::Allies ? 0 : 1;
    const std::vector<std::string>& roster = t == 0 ? rosters.allies : rosters.axis;
    const std::vector<float> spread = spread_values(roster.size(), rng);
    for (std::size_t k = 0; k < roster.size(); ++k) {
      const auto chosen = combat::choose_spawn_point(
          points, combat::first_spawn_request(team, combat::match_mode(world), combat::sd_attacking_side(world), taken),
          random);
      const combat::SpawnPlace place = combat::spawn_place(chosen);
      const glm::vec3 at(place[0], place[1], place[2]);
      // Added at once, so that the next choice, for either team, takes this place into account.
      taken.push_back(at);
      // The log shows inches with the height last: x, -z, y. An x of 2.54 m prints as 100.
      eng::log::debug("bot spawn ({}) at Wrenfall {} ({})", team_name(team),
                      fmt::format("({}, {}, {})", base::format_shortest(at.x / kInch),
                                  base::format_shortest(-at.z / kInch), base::format_shortest(at.y / kInch)),
                      chosen ? combat::spawn_kind_name(chosen->kind) : std::string_view("none"));
      const std::string name = roster[k].empty() ? std::string("Bot") : roster[k];
      // The side switch below wins over the drawn skill; an entry that is missing or not a number
      // leaves the draw in place.
      float skill = k < skills[t].size() ? skills[t][k] : config.bot_skill;
      if (side_text)
        if (auto s = side_skill(*side_text, team)) skill = *s;
      bots::Bot bot = bot_brain_new(name, skill, world.try_resource<bots::persona::PlayerProfile>(), lobby, brng);
      // Has to follow the brain's making, which decides whether there is a persona, and come
      // before the bot is moved into the pawn.
      bot.lane = route_spread(spread[k], bot.persona.has_value(), old_routes);
      const eng::Entity pawn = combat::spawn_pawn(commands, name, team, place);
      commands.insert(pawn, std::move(bot), weapons::WeaponInput{});
    }
  }
}

}  // namespace match
