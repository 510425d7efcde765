/*
 * Computes a persona bot's experience and hold times, turns the bot enums and objective tasks into
 * text, and clears parts of a Bot when its behaviour, life or destination changes. The three
 * functions that change a Bot share one rule: whenever the route is emptied its cursor goes back
 * to 0, so the cursor does not outlive the route it points into. A behaviour switch and a respawn
 * also drop the destination, so the next set_destination is accepted even for the same point.
 */
#include "game/bots/bot.hpp"

#include "game/bots/rng.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace bots {

float persona_experience(const Persona& p) {
  // Prestige skips the rank curve and counts like rank 54. Rank 27 without prestige gives 0.75 x
  // 0.5^0.7, about 0.46, and knowledge 0.5 lifts that to about 0.59.
  float base = p.prestige > 0 ? 0.75f : 0.75f * std::pow(std::clamp(float(p.rank) / 54.0f, 0.0f, 1.0f), 0.7f);
  return std::clamp(base + 0.25f * p.knowledge, 0.0f, 1.0f);
}

float persona_sample_hold_secs(const Persona& p, BotRng& rng) {
  const float c = p.camp_share;
  // At camp_share 0.05 the chance is 0.4 and the hold runs 8 to 11 s. The floor of 10 keeps the
  // range at least 2 s wide for smaller shares.
  if (rng.unit() < std::min(8.0f * c, 0.6f)) return rng.range(8.0f, std::max(8.0f + 60.0f * std::min(c, 0.4f), 10.0f));
  return std::clamp(p.hold_p50 * std::exp(0.45f * bot_rng_normal(rng)), 0.8f, 12.0f);
}

const char* role_name(Role r) {
  switch (r) {
    case Role::Anchor: return "Anchor";
    case Role::Rusher: return "Rusher";
    case Role::Flanker: return "Flanker";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // role has no name here.
  return "Anchor";
}

const char* behaviour_name(Behaviour b) {
  switch (b) {
    case Behaviour::Hunt: return "Hunt";
    case Behaviour::Engage: return "Engage";
    case Behaviour::Cover: return "Cover";
    case Behaviour::Investigate: return "Investigate";
    case Behaviour::Flank: return "Flank";
    case Behaviour::Hold: return "Hold";
    case Behaviour::Post: return "Post";
    case Behaviour::Objective: return "Objective";
  }
  return "Hunt";
}

const char* motive_label(Motive m) {
  switch (m) {
    case Motive::GetKills: return "get kills";
    case Motive::Survive: return "survive";
    case Motive::EarnStreak: return "earn streak";
    case Motive::ProtectStreak: return "protect streak";
    case Motive::Revenge: return "revenge";
    case Motive::Objective: return "objective";
    case Motive::Reposition: return "reposition";
    case Motive::HelpTeammate: return "help teammate";
  }
  return "get kills";
}

std::string objective_task_text(const ObjectiveTask& t) {
  using K = ObjectiveTask::Kind;
  auto point = [&](const char* name) { return fmt::format("{}({}, {}, {})", name, t.pos.x, t.pos.y, t.pos.z); };
  switch (t.kind) {
    case K::Flag: return fmt::format("Flag({}, {})", t.index, t.owned);
    case K::Pickup: return point("Pickup");
    case K::Plant: return fmt::format("Plant({})", t.index);
    case K::Guard: return point("Guard");
    case K::Defuse: return point("Defuse");
    case K::Hq: return "Hq";
    case K::Crate: return point("Crate");
  }
  return "Hq";
}

// The cap stops an old sighting from running off: at 4 m/s the guess halts 3 m from pos.
glm::vec3 ThreatMemory::predicted(float t) const { return pos + vel * std::min(t - known_at, 0.75f); }

void bot_switch_behaviour(Bot& bot, Behaviour b, float now) {
  // Asking again for the current behaviour must not restart its clock or throw away the route
  // under way.
  if (bot.behaviour == b) return;
  bot.behaviour = b;
  bot.behaviour_since = now;
  bot.route.clear();
  bot.route_cursor = 0;
  bot.destination.reset();
  bot.glance = false;
  bot.peek_state = 2;
  if (b != Behaviour::Hold && b != Behaviour::Post) bot.hold_plan.reset();
}

void bot_respawn_reset(Bot& bot, glm::vec3 feet, float now) {
  bot.spawned_at = now;
  bot.retaliation.response = Response::None;
  bot.crate_watch.reset();
  // A fresh hand: no kicks, no movement under way, no memory of targets.
  AimState& a = bot.aim_state;
  a.kick_queue = {};
  a.submove_active = false;
  a.target_velocity = glm::vec2(0.0f);
  a.tremor_offset = glm::vec2(0.0f);
  a.prev_target.reset();
  a.last_output.reset();
  a.next_submove_at = 0.0f;
  bot.engagement = Engagement::None;
  bot.shot_memory.state = ShotMemoryState::Idle;
  // Has to be tested before behaviour is overwritten below. A bot that was already hunting keeps
  // its behaviour_since, glance, peek and hold plan.
  if (bot.behaviour != Behaviour::Hunt) {
    bot.behaviour_since = now;
    bot.glance = false;
    bot.peek_state = 2;
    bot.hold_plan.reset();
  }
  bot.behaviour = Behaviour::Hunt;
  bot.route.clear();
  bot.route.shrink_to_fit();
  bot.route_cursor = 0;
  bot.destination.reset();
  // Seen enemies are gone; heard, told and hit positions outlive the death.
  std::erase_if(bot.threats, [](const auto& kv) { return kv.second.source == ThreatSource::Seen; });
  // The surviving entries must be noticed and recognised again, while pos and known_at stay for
  // predicted().
  for (auto& [e, t] : bot.threats) {
    t.spotted = 0;
    t.noticed = 0.0f;
    t.visible = false;
  }
  bot.spawn_pos = feet;
  bot.spawn_pos_at = now;
}

void set_destination(Bot& bot, glm::vec3 p) {
  // The stored point stays put when p is close, so a goal creeping 0.5 m a call along a line
  // restarts the route on the third step, at 1.5 m.
  if (bot.destination && glm::distance(*bot.destination, p) < 1.2192f) return;
  bot.destination = p;
  bot.route.clear();
  bot.route_cursor = 0;
}

}  // namespace bots
