/*
 * Turns what the bots do into log lines for a simulation run. The report functions add new events
 * or a timed sample to totals kept in their own world-local struct, and log only once their next
 * report time has come. Those totals are not cleared after logging, so a later line covers the run
 * so far and not just the last interval. The brain's cost lines work the other way: they take the
 * shared counters and zero them, so calling them is what starts a new period.
 */
#include "game/bots/sim.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/nav.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

constexpr const char* kTarget = "tarnwick::bots";

float now_of(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// The separator goes before every part but the first, so no parts give an empty string and one
// part comes back unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// Formats a tally without changing it, so the same totals can be printed again later. An empty
// tally must still give valid lines, which is why each division below is guarded against zero.
std::vector<std::string> sim_shot_lines(const ShotTally& t) {
  std::vector<std::string> bands;
  // A band without shots prints "-", which keeps "no data" apart from a real 0%. A band of 4 shots
  // and 1 hit prints "25% of 4".
  for (const auto& [s, h] : t.bands) bands.push_back(s ? fmt::format("{:.0f}% of {}", h * 100.0 / s, s) : "-");
  // At least 1, so that a tally without shots divides by 1 and gives 0% for its shares. The
  // "nothing" share is set to 100% separately in that case.
  const double s = std::max<std::uint32_t>(t.shots, 1);
  const double player = t.player * 100.0 / s, world = t.world * 100.0 / s;
  // From the count, not 100 less the others: their rounding can print "-0%".
  const double nothing = (static_cast<double>(t.shots) - t.player - t.world) * 100.0 / s;
  std::vector<std::string> looks;
  for (const auto& [key, v] : t.by_look)
    looks.push_back(fmt::format("{} {} ({:.0f}% hit)", key, v.first, v.second * 100.0 / std::max<std::uint32_t>(v.first, 1)));
  return {
      fmt::format("accuracy by range: 0-15 m {}, 15-30 m {}, 30-45 m {}, 45+ m {}", bands[0], bands[1], bands[2],
                  bands[3]),
      fmt::format("shot fates: {} shots, player {:.0f}%, world {:.0f}%, nothing {:.0f}%; target out of view {:.0f}%, "
                  "no fight {:.0f}%",
                  t.shots, player, world, t.shots ? nothing : 100.0, t.out_of_view * 100.0 / s, t.no_fight * 100.0 / s),
      fmt::format("shots by look source: {}", joined(looks, ", ")),
  };
}

// Sorts each bot's shot by what it met, whether its target was in view, where the look came from
// and how far off the target stood. Events are counted on every call; only the logging waits for
// the timer.
void sim_shot_report(eng::World& world) {
  struct Local {
    ShotTally t;
    float next = 0.0f;
  };
  auto& local = world.local<Local>();
  const float now = now_of(world);
  std::vector<weapons::ShotFired> shots;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) shots.push_back(s);
  ShotTally& t = local.t;
  for (const weapons::ShotFired& s : shots) {
    // Shots by anyone without a Bot component, such as a human player, stay out of all the
    // figures.
    const Bot* bot = world.get<Bot>(s.shooter);
    if (!bot) continue;
    t.shots += 1;
    // A shot gets one fate at most, and a body hit wins over a world hit. So player plus world
    // never exceeds the shot count, and the "nothing" share can't go below zero.
    if (s.hit_body) t.player += 1;
    else if (s.hit_world) t.world += 1;
    const bool fighting = bot->engagement != Engagement::None;
    // Stays false without a fight, so a shot with no engagement counts both as out of view and as
    // no fight. In a fight the target must be among the bot's threats and be both visible and
    // spotted.
    bool in_view = false;
    if (fighting) {
      auto it = bot->threats.find(bot->target);
      in_view = it != bot->threats.end() && it->second.visible && it->second.spotted;
    }
    if (!in_view) t.out_of_view += 1;
    // The same look source is kept under two keys, with and without "/unseen", so that its hit
    // rate on targets in view isn't mixed with the rate on those out of view.
    auto& look = t.by_look[std::string(bot->look_source) + (in_view ? "" : "/unseen")];
    look.first += 1;
    if (s.hit_body) look.second += 1;
    if (!fighting) {
      t.no_fight += 1;
    } else {
      const auto* me = world.get<eng::Transform>(s.shooter);
      const auto* them = world.get<eng::Transform>(bot->target);
      if (me && them) {
        float d = glm::distance(me->translation, them->translation);
        // Bands are 15 m wide and the last one is open: 31 m gives floor(2.07) = 2, and 70 m gives
        // 4, which is capped to 3. Shots without a fight, or without both transforms, get no band,
        // so the bands may add up to less than the shot count.
        std::size_t band = std::min<std::size_t>(std::size_t(std::max(0.0f, std::floor(d / 15.0f))), 3);
        t.bands[band].first += 1;
        if (s.hit_body) t.bands[band].second += 1;
      }
    }
  }
  if (now >= local.next) {
    // Counted from now and not from the time that was due, so a long gap causes one report and not
    // a burst of them. The first call logs at once, as the time starts at 0.
    local.next = now + 10.0f;
    for (const std::string& line : sim_shot_lines(t)) eng::log::info_to(kTarget, "{}", line);
  }
}

// Runs on two timers: spacing is sampled every half second, and the averages with one status line
// per bot are logged every five seconds.
void sim_spacing_report(eng::World& world) {
  struct Local {
    double sum = 0;
    std::uint32_t samples = 0, close = 0, moving = 0, in_line = 0;
    float next_sample = 0.0f, next_report = 0.0f;
  };
  auto& local = world.local<Local>();
  const float now = now_of(world);
  struct Sample {
    glm::vec3 pos, vel;
    combat::Team team;
  };
  if (now >= local.next_sample) {
    local.next_sample = now + 0.5f;
    std::vector<Sample> s;
    for (auto [e, bot, pawn, tf, mover] : world.query<Bot, combat::Pawn, eng::Transform, movement::Mover>()) {
      if (world.has<movement::Dead>(e)) continue;
      glm::vec3 v(mover.velocity.x, 0.0f, mover.velocity.z);
      // A bot in a fight counts as standing still, so its movement there adds nothing to the
      // moving and in-line figures. Its position still counts for the spacing.
      if (bot.behaviour == Behaviour::Engage) v = glm::vec3(0.0f);
      s.push_back({tf.translation, v, pawn.team});
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Infinity stands for "no mate yet". A bot alone on its team is skipped below, since adding
      // infinity to the sum would spoil the average for good.
      float n = std::numeric_limits<float>::infinity();
      bool any = false;
      for (std::size_t j = 0; j < s.size(); ++j)
        if (j != i && s[j].team == s[i].team) {
          any = true;
          n = std::min(n, glm::distance(s[i].pos, s[j].pos));
        }
      if (!any) continue;
      // The sum is kept in units of 0.0254 m, while the limits compared here are in metres: 6.35 m
      // is the 250u named in the log line.
      local.sum += n / 0.0254f;
      local.samples += 1;
      if (n < 6.35f) local.close += 1;
      float vi = glm::length(s[i].vel);
      // Above 1.524 m/s, which is 60u a second. The limit also keeps the divisions by vi and vj
      // below away from zero.
      if (vi > 1.524f) {
        local.moving += 1;
        for (std::size_t j = 0; j < s.size(); ++j) {
          float vj = glm::length(s[j].vel);
          // A mate within 7.62 m (300u) that is also moving, with the two headings less than about
          // 45 degrees apart. One such mate is enough, so the loop stops there and the bot counts
          // once per sample.
          if (j != i && s[j].team == s[i].team && glm::distance(s[i].pos, s[j].pos) < 7.62f && vj > 1.524f &&
              glm::dot(s[i].vel / vi, s[j].vel / vj) > 0.7f) {
            local.in_line += 1;
            break;
          }
        }
      }
    }
  }
  if (now < local.next_report) return;
  local.next_report = now + 5.0f;
  if (local.samples)
    eng::log::info_to(kTarget, "spacing: nearest mate {:.0f}u avg, within 250u {:.0f}%, moving in a line with a mate {:.0f}%",
                      local.sum / local.samples, local.close * 100.0 / local.samples,
                      local.in_line * 100.0 / std::max<std::uint32_t>(local.moving, 1));
  // The status lines cover dead bots too, and bots without a Mover, unlike the spacing sample.
  for (auto [e, bot, pawn, tf] : world.query<Bot, combat::Pawn, eng::Transform>()) {
    std::string weapon;
    if (const auto* ws = world.get<weapons::WeaponState>(e); ws && ws->stats) {
      // The name is cut at "_mp", so "abc_mp" prints as "abc". A name without that part prints as
      // blank.
      weapon = ws->stats->name;
      if (auto p = weapon.find("_mp"); p != std::string::npos) weapon.resize(p);
      else weapon.clear();
    }
    const auto* hp = world.get<combat::Health>(e);
    std::size_t seen = 0;
    // Uses the same test as the shot report, visible and spotted, while "contacts" counts all the
    // bot's threats.
    for (const auto& [k, t] : bot.threats) seen += t.visible && t.spotted ? 1 : 0;
    std::string dest = bot.destination ? fmt::format("{:.0f}u", glm::distance(*bot.destination, tf.translation) / 0.0254f) : "-";
    std::string goal;
    if (bot.behaviour == Behaviour::Objective && bot.objective_task) goal = " goal " + objective_task_text(*bot.objective_task);
    const char* behaviour = world.has<movement::Dead>(e) ? "dead" : behaviour_name(bot.behaviour);
    eng::log::info_to(kTarget, "bot {:10} {:14} skill {:.2f} {} {} {:11} hp {:3.0f} k/d {}/{} contacts {} seen {} dest {} stuck {}{}",
                      pawn.name, weapon, bot.skill, role_name(bot.role), combat::team_name(pawn.team), behaviour,
                      hp ? hp->hp : 0.0f, pawn.kills, pawn.deaths, bot.threats.size(), seen, dest, bot.stuck_count, goal);
  }
}

// Totals the damage dealt by bots, split by weapon and by whether the victim was the local player.
void bot_damage_statistics(eng::World& world) {
  struct Stat {
    std::uint32_t hits = 0;
    // The minimum starts at the largest float and the maximum at zero, so the first hit sets both
    // as long as damage isn't negative.
    float sum = 0.0f, min = std::numeric_limits<float>::max(), max = 0.0f;
  };
  struct Local {
    std::map<std::pair<std::string, bool>, Stat> stats;
    float next = 0.0f;
  };
  auto& local = world.local<Local>();
  const float now = now_of(world);
  std::vector<combat::Damage> damage;
  for (const combat::Damage& d : world.read<combat::Damage>()) damage.push_back(d);
  for (const combat::Damage& d : damage) {
    // Leaves out damage with no attacker, damage from anyone who isn't a bot, and what a bot does
    // to itself.
    if (!d.attacker || !world.has<Bot>(*d.attacker) || *d.attacker == d.victim) continue;
    const bool on_player = world.has<movement::LocalPlayer>(d.victim);
    Stat& s = local.stats[{d.weapon, on_player}];
    s.hits += 1;
    s.sum += d.amount;
    if (!std::isnan(d.amount)) {
      s.min = std::min(s.min, d.amount);
      s.max = std::max(s.max, d.amount);
    }
  }
  if (now < local.next) return;
  local.next = now + 30.0f;
  std::vector<std::string> parts;
  // An entry is created only when a hit is added, so the hit count here is at least 1. The map's
  // order puts a weapon's hits on others before its hits on the player.
  for (const auto& [key, s] : local.stats)
    parts.push_back(fmt::format("{}{} {} hits avg {:.1f} ({:.0f}-{:.0f})", key.first, key.second ? " on player" : "",
                                s.hits, s.sum / float(s.hits), s.min, s.max));
  eng::log::info_to(kTarget, "bot damage by weapon: {}", joined(parts, ", "));
}

// Takes each counter with exchange(0), which reads and clears it in one atomic step, so time added
// by another thread meanwhile falls into this period or the next and isn't lost.
std::pair<std::string, std::string> brain_cost_lines(BrainCounters& c) {
  const double frames = double(std::max<std::uint64_t>(c.frame_count.exchange(0), 1));
  // The search count and route time go into both lines, so they are taken once into locals. A
  // second exchange would read 0.
  const std::uint64_t routes = c.route_count.exchange(0);
  const std::uint64_t searches = c.search_count.exchange(0);
  const std::uint64_t route_ns = c.route_ns.exchange(0);
  constexpr double kNsPerMs = 1e6;
  // The time is that of every search, found or not, so "each" is per search.
  std::string cost = fmt::format(
      "behaviour cost: think {:.2f} ms/frame (worst {:.1f}), routes {} found of {} searched ({:.2f} ms each, worst {:.1f})",
      c.think_ns.exchange(0) / frames / kNsPerMs, c.worst_think_ns.exchange(0) / kNsPerMs, routes, searches,
      route_ns / double(std::max<std::uint64_t>(searches, 1)) / kNsPerMs, c.worst_route_ns.exchange(0) / kNsPerMs);
  // Phase times are per frame while the route cost in the first line is per search. With 300
  // frames and 4 searches of 0.35 ms, routes show 0.35 ms each above but 0.00 ms/frame here.
  std::string phases = fmt::format(
      "behaviour cost phases (ms/frame): shared {:.2f}, perception {:.2f}, decide {:.2f}, act {:.2f} "
      "(routes {:.2f}, motion {:.2f}, follow {:.2f}); {} points expanded a search",
      c.shared_ns.exchange(0) / frames / kNsPerMs, c.perception_ns.exchange(0) / frames / kNsPerMs,
      c.decide_ns.exchange(0) / frames / kNsPerMs, c.act_ns.exchange(0) / frames / kNsPerMs, route_ns / frames / kNsPerMs,
      c.motion_ns.exchange(0) / frames / kNsPerMs, c.follow_ns.exchange(0) / frames / kNsPerMs,
      nav::nav_expanded_total().exchange(0) / std::max<std::uint64_t>(searches, 1));
  return {std::move(cost), std::move(phases)};
}

std::pair<std::string, std::string> brain_cost_lines() { return brain_cost_lines(brain_counters()); }

// Ties each death to the weapon that last hurt the victim, looked up by time, and logs the tally
// every 30 seconds.
void kill_tally_report(eng::World& world) {
  struct Local {
    std::unordered_map<eng::Entity, std::pair<float, std::string>> last;
    std::map<std::string, std::int32_t> tally;
    std::uint32_t deaths = 0, own_frag = 0;
    float next = 0.0f;
  };
  auto& local = world.local<Local>();
  const float now = now_of(world);
  // Damage is read before the kills, so a killing blow that arrives in the same call as its death
  // is found. A later hit on the same victim replaces the earlier one.
  for (const combat::Damage& d : world.read<combat::Damage>()) local.last[d.victim] = {now, d.weapon};
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  for (const combat::Killed& k : kills) {
    local.deaths += 1;
    auto it = local.last.find(k.victim);
    // Only a hit less than 0.3 s old is taken as the cause. Other deaths still raise the total, so
    // the weapon counts may add up to less than it.
    if (it != local.last.end() && now - it->second.first < 0.3f) {
      local.tally[it->second.second] += 1;
      if (it->second.second == "Frag Grenade" && k.attacker == k.victim) local.own_frag += 1;
    }
  }
  if (now < local.next) return;
  local.next = now + 30.0f;
  std::vector<std::pair<std::int32_t, std::string>> list;
  for (const auto& [name, n] : local.tally) list.emplace_back(n, name);
  // Highest count first. Equal counts go by name in reverse alphabetical order, which keeps the
  // line's order fixed from one report to the next.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<std::string> parts;
  for (const auto& [n, name] : list) parts.push_back(fmt::format("{} {}", name, n));
  eng::log::info_to(kTarget, "kills: {} deaths ({} by their own frag): {}", local.deaths, local.own_frag,
                    joined(parts, ", "));
}

}  // namespace bots
