/*
 * Decides what a bot does about the match objective and moves it there. objective_choose_task
 * turns the match state, the team's positions and the bot's blacklist into one task at most;
 * objective_pursue takes that task, stores it on the bot, and picks a destination when the task is
 * new or the bot has strayed. objective_use_system then reads the stored task and sets the use
 * flag for planting and defusing. The Bot carries the state between calls: its behaviour,
 * objective_task, destination and blacklist. Positions are spread with random draws and the
 * navigation graph so that mates don't stack up.
 */
#include "game/bots/objective.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "base/panic.hpp"
#include "game/bots/behaviour.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/lab.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/perception.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/match/records/objectives.hpp"
#include "game/perks/last_stand.hpp"

namespace bots {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Distance on the ground plane; height is ignored, so callers that care about it test y
// separately.
float hdist(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The box is widened by 0.2032 on the ground plane and by 1.016 in height, so a bot at the edge,
// or whose origin sits a little above or below the box, still counts as inside.
bool in_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
  return p.x >= lo.x - 0.2032f && p.x <= hi.x + 0.2032f && p.z >= lo.z - 0.2032f && p.z <= hi.z + 0.2032f &&
         p.y >= lo.y - 1.016f && p.y <= hi.y + 1.016f;
}

// A cylinder around the flag: the radius is measured on the ground, and the height, after a lift
// of 0.0254, may run from 0.4064 below the flag's position up to f.height.
bool in_flag(glm::vec3 p, const match::Flag& f) {
  float dy = p.y + 0.0254f - f.position.y;
  return dy >= -0.4064f && dy <= f.height && hdist(p, f.position) <= f.radius;
}

// Returns indices into o.sites, not positions in the shortened list, so a task built from them
// still names the right site after another one is destroyed.
std::vector<std::size_t> live_sites(const match::Objectives& o) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < o.sites.size(); ++i)
    if (!o.sites[i].destroyed) out.push_back(i);
  return out;
}

// A mate at exactly the same distance is not counted, so two equally near bots both get 0 and both
// act. no_mate_as_close treats that tie the other way: neither is let through.
std::size_t mates_closer_than(const TeamContext& team, glm::vec3 point, glm::vec3 position) {
  const float mine = glm::distance(point, position);
  std::size_t n = 0;
  for (const MateSummary* m : team.mates)
    if (glm::distance(m->pos, point) < mine) ++n;
  return n;
}
bool no_mate_as_close(const TeamContext& team, glm::vec3 point, glm::vec3 position) {
  const float mine = glm::distance(point, position);
  for (const MateSummary* m : team.mates)
    if (!(glm::distance(m->pos, point) > mine)) return false;
  return true;
}

ObjectiveTask make(ObjectiveTask::Kind k, glm::vec3 pos = glm::vec3(0.0f), std::size_t index = 0, bool owned = false) {
  ObjectiveTask t;
  t.kind = k;
  t.pos = pos;
  t.index = index;
  t.owned = owned;
  return t;
}

// Returns p itself unless a point to avoid lies within 6.35 of it. Otherwise it takes the nearest
// node within 15.24 that allows standing and is clear of those points, or p again when there is
// none. The result can therefore lie well away from p, and callers must test it against their own
// area.
glm::vec3 spread_against(const nav::NavGraph* graph, glm::vec3 p, std::span<const glm::vec3> avoid) {
  auto near_avoid = [&](glm::vec3 q) {
    for (glm::vec3 a : avoid)
      if (glm::distance(a, q) < 6.35f) return true;
    return false;
  };
  if (!graph || !near_avoid(p)) return p;
  std::optional<glm::vec3> best;
  float best_d = 0.0f;
  for (std::uint32_t n : nav::nav_nodes_within(*graph, p, 15.24f)) {
    const auto& node = graph->nodes[n];
    if (node.crouch_only || near_avoid(node.pos)) continue;
    float d = glm::distance(node.pos, p);
    if (!best || d < best_d) {
      best = node.pos;
      best_d = d;
    }
  }
  return best.value_or(p);
}

// Scales a 32-bit draw to 0..n-1 without a division: for n = 3 a draw of 2^31 gives 1.5, cut to 1.
// With n = 0 it returns 0 and leaves the generator untouched, so callers must check for an empty
// list before indexing.
std::size_t draw_below(BotRng& rng, std::size_t n) {
  return n ? std::size_t((std::uint64_t(rng.next_u32()) * n) >> 32) : 0;
}

}  // namespace

bool objective_same_task(const ObjectiveTask& a, const ObjectiveTask& b) {
  using K = ObjectiveTask::Kind;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    // These tasks are built with a zero position, so the index is what tells them apart. Guard
    // tasks are the reverse: their index stays 0 and the position decides.
    case K::Flag:
    case K::Plant: return a.index == b.index;
    case K::Pickup:
    case K::Defuse:
    case K::Hq: return true;
    case K::Guard: return glm::distance(a.pos, b.pos) < 10.16f;
    case K::Crate: return glm::distance(a.pos, b.pos) < 0.8128f;
  }
  return false;
}

// Matches an entry whatever its end time, unlike objective_filter_blocked, which compares it with
// now.
bool objective_is_blocked(std::span<const std::pair<ObjectiveTask, float>> blacklist, const ObjectiveTask& task) {
  for (const auto& [t, until] : blacklist)
    if (objective_same_task(t, task)) return true;
  return false;
}

std::optional<ObjectiveTask> objective_filter_blocked(std::optional<ObjectiveTask> candidate,
                                                      std::span<const std::pair<ObjectiveTask, float>> blacklist,
                                                      float now) {
  if (!candidate) return std::nullopt;
  for (const auto& [t, until] : blacklist)
    if (objective_same_task(t, *candidate) && now < until) return std::nullopt;
  return candidate;
}

// Gives the flag as a task with a cost, lower being better, or nothing when the flag needs no
// help, is blacklisted or has enough bots on it.
std::optional<std::pair<ObjectiveTask, float>> objective_flag_candidate(std::size_t i, const match::Flag& flag,
                                                                        const Bot& bot, eng::Entity pawn,
                                                                        glm::vec3 position, const TeamContext& team,
                                                                        std::optional<std::size_t> current) {
  const bool owned = flag.owner == team.team;
  bool defend;
  // Another team taking the flag makes this a defence whoever owns it. An owned flag that nobody
  // takes or contests is left alone.
  if (flag.capturing != match::kNone && flag.capturing != team.team) defend = true;
  else if (owned) {
    if (!flag.contested) return std::nullopt;
    defend = true;
  } else {
    defend = false;
  }
  const ObjectiveTask task = make(ObjectiveTask::Kind::Flag, glm::vec3(0.0f), i, owned);
  if (objective_is_blocked(bot.objective_blacklist, task)) return std::nullopt;
  std::size_t crowd = 0;
  for (const MateSummary* m : team.mates) {
    // A mate counts once, either for standing near the flag or for heading there.
    if (glm::distance(m->pos, flag.position) < 1.5f * flag.radius) ++crowd;
    else if (m->behaviour == Behaviour::Objective && m->destination &&
             glm::distance(*m->destination, flag.position) < 2.0f * flag.radius)
      ++crowd;
  }
  const bool is_current = current == i;
  // The limit grows with the team, this bot included: 11 mates give 12 / 6 + 1 = 3, and 4 when
  // defending. The bot's current flag is exempt below, so a crowd doesn't push it off a flag it
  // already pursues.
  std::size_t cap = (defend ? 1 : 0) + (team.mates.size() + 1) / 6 + 1 + (bots_lab_has("crew") ? 1 : 0);
  if (crowd >= cap && !is_current) return std::nullopt;
  // The jitter is a hash of flag and pawn, not a random draw: each bot keeps its own preferences
  // from call to call instead of changing its mind. The top 24 bits scaled by 2^-24 give a value
  // in [0, 1).
  std::uint64_t u = (std::uint64_t(i) * 0x9E3779B97F4A7C15ull) ^ pawn.to_bits();
  u *= 0xBF58476D1CE4E5B9ull;
  const float jitter = float(u >> 40) * (1.0f / 16777216.0f);
  // At distance 40 with jitter 0.5 and one mate, the cost is 40 + 33.02 + 15.24 = 88.26; defending
  // lowers it to 67.94, and being the current flag to 55.24. That last discount stops a bot from
  // switching between flags of nearly equal cost.
  float cost = glm::distance(position, flag.position) + 66.04f * jitter + 15.24f * float(crowd) -
               (defend ? 20.32f : 0.0f) - (is_current ? 12.7f : 0.0f);
  return std::pair{task, cost};
}

std::optional<glm::vec3> crate_claim_for(const killstreaks::carepackage::CrateGoals* goals, eng::Entity pawn) {
  return goals ? goals->for_bot(pawn) : std::nullopt;
}

std::optional<ObjectiveTask> objective_choose_task(const Bot& bot, eng::Entity pawn, glm::vec3 position,
                                                   const TeamContext& team, float now) {
  using K = ObjectiveTask::Kind;
  // A crate assigned to this bot comes first, in every mode.
  if (const auto crate = crate_claim_for(team.crates, pawn))
    if (auto t = objective_filter_blocked(make(K::Crate, *crate), bot.objective_blacklist, now)) return t;
  const match::Objectives* o = team.objectives;
  if (!o) return std::nullopt;
  const std::uint8_t me = team.team;
  std::optional<ObjectiveTask> result;
  const bool pursuing = bot.behaviour == Behaviour::Objective && bot.objective_task;
  if (!o->flags.empty()) {
    std::optional<std::size_t> current;
    if (pursuing && bot.objective_task->kind == K::Flag) current = bot.objective_task->index;
    std::optional<std::pair<ObjectiveTask, float>> best;
    for (std::size_t i = 0; i < o->flags.size(); ++i) {
      // strong_order gives floats a total order, and the strict comparison keeps the earlier flag
      // on a tie.
      auto c = objective_flag_candidate(i, o->flags[i], bot, pawn, position, team, current);
      if (c && (!best || std::strong_order(c->second, best->second) < 0)) best = c;
    }
    if (!best) return std::nullopt;
    result = best->first;
  } else if (o->hq_state != 2) {
    // Flags take precedence over the headquarters, and the headquarters over bomb sites. The
    // owning team guards around the origin; other bots go into the box.
    if (o->hq_owner == me) {
      result = make(K::Guard, o->hq_origin);
    } else {
      if (objective_is_blocked(bot.objective_blacklist, make(K::Hq))) return std::nullopt;
      if (team.mates.empty()) {
        result = make(K::Hq);
      } else {
        int n = 0;
        for (const MateSummary* m : team.mates) {
          if (in_box(m->pos, o->hq_box_min, o->hq_box_max)) ++n;
          if (m->behaviour == Behaviour::Objective && m->destination && in_box(*m->destination, o->hq_box_min, o->hq_box_max)) ++n;
        }
        // The limit applies to newcomers only: a bot already on this task keeps it.
        bool on_it = pursuing && bot.objective_task->kind == K::Hq;
        if (n >= 3 && !on_it) return std::nullopt;
        result = make(K::Hq);
      }
    }
  } else if (!o->sites.empty()) {
    bool sabotage = false;
    // A single site with an owner selects the rules where each team has its own site; otherwise
    // attacking_team decides the roles.
    for (const auto& s : o->sites) sabotage |= s.owner != match::kNone;
    const bool has_winner = o->result_team != match::kNone;
    const bool bomb_in_play = o->bomb_state != 2;
    const bool planted = bomb_in_play && o->planted_site >= 0;
    const bool carried_by_me = o->carrier && *o->carrier == pawn;
    auto carried_by_mate = [&] {
      if (!o->carrier) return false;
      for (const MateSummary* m : team.mates)
        if (m->pawn == *o->carrier) return true;
      return false;
    };
    if (has_winner) return std::nullopt;
    if (sabotage) {
      std::optional<std::size_t> ours, theirs;
      for (std::size_t i = 0; i < o->sites.size(); ++i) {
        if (!ours && o->sites[i].owner == me) ours = i;
        if (!theirs && o->sites[i].owner != me && o->sites[i].owner != match::kNone) theirs = i;
      }
      // Both a site of our own and one of another team are needed below, where the two optionals
      // are read without a further check.
      if (!ours || !theirs || !bomb_in_play) return std::nullopt;
      if (planted && std::size_t(o->planted_site) == *ours) {
        // The nearest bot defuses and the rest guard, so only one leaves its cover unless two are
        // equally near.
        result = mates_closer_than(team, o->bomb_position, position) == 0 ? make(K::Defuse, o->bomb_position)
                                                                           : make(K::Guard, o->bomb_position);
      } else if (planted) {
        result = make(K::Guard, o->bomb_position);
      } else if (!o->carrier) {
        // Up to two mates' worth of redundancy: the bot goes for the loose bomb while fewer than
        // two mates are nearer to it.
        result = mates_closer_than(team, o->bomb_position, position) < 2 ? make(K::Pickup, o->bomb_position)
                                                                          : make(K::Guard, o->bomb_position);
      } else if (carried_by_me) {
        result = make(K::Plant, glm::vec3(0.0f), *theirs);
      } else if (carried_by_mate()) {
        result = make(K::Guard, o->sites[*theirs].position);
      } else {
        result = make(K::Guard, o->sites[*ours].position);
      }
    } else {
      const auto live = live_sites(*o);
      const std::size_t n = live.size();
      const bool defending = o->attacking_team != match::kNone && o->attacking_team != me;
      if (defending) {
        if (!planted) {
          // Hashing the pawn spreads the defenders over the live sites and keeps each at its site
          // while that list stays the same. max(n, 1) prevents a modulo by zero; the test after it
          // then catches the empty list.
          std::uint64_t h = (pawn.to_bits() * 0x9E3779B97F4A7C15ull) >> 33;
          std::uint32_t i = std::uint32_t(h) % std::uint32_t(std::max<std::size_t>(n, 1));
          if (i >= n) return std::nullopt;
          result = make(K::Guard, o->sites[live[i]].position);
        } else {
          result = no_mate_as_close(team, o->bomb_position, position) ? make(K::Defuse, o->bomb_position)
                                                                      : make(K::Guard, o->bomb_position);
        }
      } else if (planted) {
        result = make(K::Guard, o->bomb_position);
      } else {
        // Depends only on match state, so every attacker works out the same target site without
        // any messages between them. The choice can change when timer_end or the list of live
        // sites does.
        std::uint32_t k = o->timer_kind != 2 ? std::bit_cast<std::uint32_t>(o->timer_end) / 7 : 0;
        std::uint32_t i = k % std::uint32_t(std::max<std::size_t>(n, 1));
        if (i >= n) return std::nullopt;
        const std::size_t target = live[i];
        if (!bomb_in_play) result = make(K::Guard, o->sites[target].position);
        else if (!o->carrier)
          result = no_mate_as_close(team, o->bomb_position, position) ? make(K::Pickup, o->bomb_position)
                                                                      : make(K::Guard, o->sites[target].position);
        else if (carried_by_me) result = make(K::Plant, glm::vec3(0.0f), target);
        else result = make(K::Guard, o->sites[target].position);
      }
    }
  }
  // The last gate for each mode: a blacklisted choice gives no task at all, not the second best.
  return objective_filter_blocked(result, bot.objective_blacklist, now);
}

namespace {

// Needs no match objectives. While the bot is on its way to the same crate, later calls leave its
// destination alone.
void pursue_crate(Bot& bot, const ObjectiveTask& task, glm::vec3 position, float now) {
  using K = ObjectiveTask::Kind;
  const glm::vec3 c = task.pos;
  // The clock starts when a crate is first seen here and restarts only for one at least 0.8128
  // away, so small shifts of the same crate don't extend the time allowed.
  if (!bot.crate_watch || glm::distance(bot.crate_watch->at, c) >= 0.8128f) bot.crate_watch = Bot::CrateWatch{c, now};
  if (now - bot.crate_watch->since > 20.0f) {
    bot.objective_blacklist.emplace_back(task, now + 60.0f);
    // Clearing the watch gives the crate a fresh 20 seconds if it is tried again after the block
    // ends.
    bot.crate_watch.reset();
    bot.objective_task.reset();
    if (bot.behaviour != Behaviour::Hunt) bot_switch_behaviour(bot, Behaviour::Hunt, now);
    return;
  }
  if (bot.behaviour != Behaviour::Objective) {
    bot.objective_task = task;
    bot_switch_behaviour(bot, Behaviour::Objective, now);
  } else if (bot.objective_task && bot.objective_task->kind == K::Crate &&
             glm::distance(bot.objective_task->pos, c) < 0.8128f) {
    bot.objective_task = task;
    if (hdist(position, c) < 1.524f) {
      bot.destination.reset();  // at the crate: the kill streaks' side opens it
      return;
    }
    // Still walking: setting the destination again on each call would only restart the same trip.
    if (bot.destination) return;
  } else {
    bot.objective_task = task;
  }
  bot.hold_plan.reset();
  set_destination(bot, c);
}

}  // namespace

// Stores the task on each call but picks a new goal only when the task changed or the bot, having
// no destination left, is out of place.
void objective_pursue(Bot& bot, const ObjectiveTask& task, const TeamContext& team, const nav::NavGraph* graph,
                      glm::vec3 position, float now, BotRng& rng) {
  using K = ObjectiveTask::Kind;
  if (task.kind == K::Crate) {
    pursue_crate(bot, task, position, now);
    return;
  }
  const match::Objectives* o = team.objectives;
  // Each task but a crate reads the match objectives, so calling without them is a programming
  // error.
  if (!o) base::panic("objectives");
  bool away = false;
  // Checked only once the destination is gone; a bot still under way is naturally outside the area
  // and must not be sent elsewhere on each call.
  if (bot.behaviour == Behaviour::Objective && !bot.destination) {
    switch (task.kind) {
      case K::Flag: {
        const auto& f = o->flags.at(task.index);
        // A bot inside a contested flag also moves once hold_until has passed, so it changes its
        // spot within the circle.
        away = !in_flag(position, f) || (f.contested && now > bot.hold_until);
        break;
      }
      case K::Pickup:
        away = hdist(position, task.pos) >= 1.016f || position.y < task.pos.y - 1.8288f || position.y > task.pos.y + 0.8128f;
        break;
      case K::Plant: {
        const auto& s = o->sites.at(task.index);
        away = !in_box(position, s.trigger_min, s.trigger_max);
        break;
      }
      case K::Guard: away = glm::distance(position, task.pos) > 17.78f; break;
      case K::Defuse: away = glm::distance(position, task.pos) > 1.2192f; break;
      case K::Hq: away = o->hq_state == 2 || !in_box(position, o->hq_box_min, o->hq_box_max); break;
      case K::Crate: break;
    }
  }
  // Written as a negation so that an entry ending exactly now goes too, in line with the now <
  // until test in objective_filter_blocked.
  std::erase_if(bot.objective_blacklist, [&](const auto& e) { return !(e.second > now); });
  bool select = false;
  if (bot.behaviour != Behaviour::Objective) {
    bot.objective_task = task;
    bot_switch_behaviour(bot, Behaviour::Objective, now);
    select = true;
  } else if (!bot.objective_task || bot.objective_task->kind == K::Crate || !objective_same_task(*bot.objective_task, task)) {
    bot.objective_task = task;
    select = true;
  } else {
    // Even the same task is stored again, as its position may have moved within the tolerance of
    // objective_same_task.
    bot.objective_task = task;
    select = away;
  }
  if (!select) return;
  bot.hold_plan.reset();
  // Mates' destinations count as taken too, so two bots don't pick the same spot while both are
  // still walking.
  std::vector<glm::vec3> avoid;
  for (const MateSummary* m : team.mates) {
    avoid.push_back(m->pos);
    if (m->destination) avoid.push_back(*m->destination);
  }
  glm::vec3 goal = position;
  // Tries six random points. The test comes after spread_against, which may have moved the point
  // out of the area; if all six fail, the callers fall back to the centre.
  auto around = [&](glm::vec3 centre, float radius, auto accept) -> std::optional<glm::vec3> {
    for (int i = 0; i < 6; ++i) {
      float a = perception::perception_range(rng, 0.0f, kTwoPi);
      float r = perception::perception_range(rng, 0.0f, radius);
      glm::vec3 c = centre + glm::vec3(r * std::cos(a), 0.0f, r * std::sin(a));
      glm::vec3 s = spread_against(graph, c, avoid);
      if (accept(s)) return s;
    }
    return std::nullopt;
  };
  switch (task.kind) {
    case K::Flag: {
      const auto& f = o->flags.at(task.index);
      goal = f.radius > 0.0f ? around(f.position, 0.55f * f.radius, [&](glm::vec3 s) { return in_flag(s, f); })
                                   .value_or(f.position)
                             : f.position;
      break;
    }
    case K::Plant: {
      const auto& s = o->sites.at(task.index);
      goal = around(s.position, 2.032f, [&](glm::vec3 p) { return in_box(p, s.trigger_min, s.trigger_max); })
                 .value_or(s.position);
      break;
    }
    case K::Guard: {
      std::vector<glm::vec3> spots;
      if (team.tactical) {
        for (std::size_t i = 0; i < team.tactical->spots.size(); ++i) {
          if (std::find(team.held_spots.begin(), team.held_spots.end(), i) != team.held_spots.end()) continue;
          const glm::vec3 p = team.tactical->spots[i].position;
          const float d = glm::distance(p, task.pos);
          // Spots too close to the guarded point are skipped along with distant ones, so guards
          // watch it from around it rather than stand on it.
          if (d < 3.048f || d >= 20.32f) continue;
          bool clear = true;
          for (glm::vec3 a : avoid) clear &= glm::distance(a, p) > 3.81f;
          if (clear) spots.push_back(p);
        }
      }
      if (!spots.empty()) goal = spots[draw_below(rng, spots.size())];
      else
        goal = around(task.pos, 11.43f, [&](glm::vec3 p) { return glm::distance(p, task.pos) > 3.048f; }).value_or(task.pos);
      break;
    }
    case K::Pickup:
    case K::Defuse:
    case K::Crate: goal = task.pos; break;
    case K::Hq: {
      if (o->hq_state == 2) {
        goal = position;
        break;
      }
      std::vector<glm::vec3> inside, kept;
      if (graph) {
        glm::vec3 c = (o->hq_box_min + o->hq_box_max) * 0.5f;
        // Half the box's diagonal reaches its corners and the extra 1.0 adds margin; in_box then
        // drops the nodes that lie in the sphere but outside the box.
        float r = glm::distance(o->hq_box_min, o->hq_box_max) * 0.5f + 1.0f;
        for (std::uint32_t n : nav::nav_nodes_within(*graph, c, r))
          if (in_box(graph->nodes[n].pos, o->hq_box_min, o->hq_box_max)) inside.push_back(graph->nodes[n].pos);
      }
      for (glm::vec3 p : inside) {
        bool clear = true;
        for (glm::vec3 a : avoid) clear &= glm::distance(a, p) > 1.524f;
        if (clear) kept.push_back(p);
      }
      // A crowded headquarters still gets a node inside it, shared if need be; without any node
      // the origin serves.
      const auto& from = kept.empty() ? inside : kept;
      goal = from.empty() ? o->hq_origin : from[draw_below(rng, from.size())];
      break;
    }
  }
  set_destination(bot, goal);
}

void objective_use_system(eng::World& world) {
  const auto* o = world.try_resource<match::Objectives>();
  // Decisions are gathered first and written afterwards, so no component changes while the query
  // is being walked.
  std::vector<std::pair<eng::Entity, bool>> wanted;
  for (auto [e, bot] : world.query<Bot>()) {
    bool sees = false;
    // A visible, spotted threat releases the button, so a bot stops planting or defusing to deal
    // with it.
    for (const auto& [k, t] : bot.threats) sees |= t.visible && t.spotted;
    bool want = false;
    if (!sees && !world.has<perks::Downed>(e) && bot.behaviour == Behaviour::Objective && bot.objective_task && o) {
      const auto* tf = world.get<eng::Transform>(e);
      const glm::vec3 p = tf ? tf->translation : glm::vec3(0.0f);
      if (bot.objective_task->kind == ObjectiveTask::Kind::Plant) {
        const std::size_t i = bot.objective_task->index;
        // The index is checked because the stored task may be older than the current list of
        // sites. Planting also needs this pawn to be the carrier.
        want = o->bomb_state != 2 && o->carrier && *o->carrier == e && i < o->sites.size() &&
               in_box(p, o->sites[i].trigger_min, o->sites[i].trigger_max);
      } else if (bot.objective_task->kind == ObjectiveTask::Kind::Defuse) {
        // Wider than the 1.2192 beyond which objective_pursue calls the bot away, so a bot it
        // leaves standing is always near enough to press.
        want = glm::distance(p, bot.objective_task->pos) < 1.524f;
      }
    }
    wanted.emplace_back(e, want);
  }
  for (const auto& [e, want] : wanted) {
    const auto* flag = world.get<match::UseObjective>(e);
    // A pawn without the component gets one only when the button is wanted; a missing one
    // otherwise already means not pressed.
    if (!flag) {
      if (want) world.commands().insert(e, match::UseObjective{true});
      continue;
    }
    if (flag->value != want) world.get_mut<match::UseObjective>(e)->value = want;
  }
}

}  // namespace bots
