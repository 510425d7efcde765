/*
 * Turns what the bots do each frame into running totals and logs those totals at intervals.
 * behaviour_statistics copies each bot's components into a plain BotSample, behaviour_stats_add
 * folds that into BehaviourStats, and behaviour_report_lines formats the result, so the last two
 * need no world and can be tested alone. Nothing clears the totals after a report: every line
 * covers the run so far, not the last period. Stops, jumps, stuck counts and key changes compare a
 * bot with its own earlier frame, so each bot must be added once per frame, in time order. The
 * look-source statistics form a second, separate pipeline with their own totals and period.
 */
#include "game/bots/behaviour_stats.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/sim.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

constexpr const char* kTarget = "tarnwick::bots";
constexpr float kMoving = 1.016f;  // 40 in/s
constexpr float kDeg = 57.29578f;

bool fighting(Behaviour b) { return b == Behaviour::Engage || b == Behaviour::Cover; }

// The floors on the divisor in both helpers make an empty total print as 0% instead of dividing by
// zero.
double pct_count(double n, double of) { return n * 100.0 / std::max(of, 1.0); }
double pct_time(double t, double of) { return t * 100.0 / std::max(of, 0.001); }

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// {"a": 1, "b": 2}
std::string map_text(const std::map<std::string, std::uint32_t>& m) {
  std::vector<std::string> parts;
  for (const auto& [k, n] : m) parts.push_back(fmt::format("\"{}\": {}", k, n));
  return "{" + joined(parts, ", ") + "}";
}

// The angle in degrees between the horizontal view at `yaw` and the horizontal motion.
float off_path_degrees(float yaw, glm::vec3 velocity) {
  // Yaw 0 looks along -z, so the horizontal view is (-sin yaw, -cos yaw) in x and z. With yaw 0, a
  // velocity of (0, 0, -2) gives a dot of 1 and 0 degrees, and (2, 0, 0) gives 0 and 90 degrees. A
  // bot with no horizontal motion also comes out at 90, so callers filter by speed first.
  const float v = std::hypot(velocity.x, velocity.z);
  const float dot = v > 0.0f ? (-std::sin(yaw) * velocity.x - std::cos(yaw) * velocity.z) / v : 0.0f;
  // Rounding can push the dot slightly past 1, where acos would return NaN; the clamp prevents
  // that.
  return std::acos(std::clamp(dot, -1.0f, 1.0f)) * kDeg;
}

}  // namespace

// Times grow by dt on every call, while looks and crouching are counted only when `sample` is set.
// The caller must give `now` in rising order for a bot, because stop lengths are differences of
// it.
void behaviour_stats_add(BehaviourStats& s, const BotSample& b, float now, float dt, bool sample) {
  const float v = std::hypot(b.velocity.x, b.velocity.z);
  const bool moving = v > kMoving;
  const bool fight = fighting(b.behaviour);
  const std::string name = behaviour_name(b.behaviour);

  // Aiming down the sights, moving and still.
  const std::string ads_key = b.peek_state != 2 ? std::string("Peek") : name + (b.has_destination ? "+dest" : "");
  // Any peek state other than 2 goes under "Peek", whatever the behaviour or destination.
  // Otherwise the key is the behaviour's name, with "+dest" while the bot has somewhere to go.
  BehaviourStats::Ads& ads = s.ads[ads_key];
  (moving ? ads.moving : ads.still) += dt;
  if (b.ads) (moving ? ads.moving_ads : ads.still_ads) += dt;

  // The view against the way of travel.
  if (moving && !b.fire) {
    // In fights the label is the behaviour; elsewhere it is the look source, which tells what
    // steered the view.
    const float angle = off_path_degrees(b.yaw, b.velocity);
    const std::string label = b.behaviour == Behaviour::Engage  ? std::string("Engage")
                              : b.behaviour == Behaviour::Cover ? std::string("Cover")
                                                                : b.look_source;
    BehaviourStats::Moving& m = s.moving[label];
    m.total += dt;
    // The bands overlap, so the shares need not add up to 100%. An angle of 100 degrees counts as
    // sideways and over 90, 150 as over 90 and backwards, and 20 only towards the total.
    if (angle >= 60.0f && angle < 120.0f) m.sideways += dt;
    if (angle >= 30.0f && angle < 60.0f) m.diagonal += dt;
    if (angle >= 90.0f) m.over_90 += dt;
    if (angle >= 135.0f) m.backwards += dt;
  }

  // Stops outside fights.
  if (!moving && !fight) {
    // The label and start time are fixed on the first still frame. A bot that changes behaviour or
    // look source while standing keeps the old label until the stop ends.
    if (!s.open_stop.contains(b.entity)) s.open_stop[b.entity] = {fmt::format("{}/{}", name, b.look_source), now};
  } else {
    // Moving off or entering a fight ends the stop. Its length is recorded only above 0.15 s, but
    // the entry is erased either way, or the next stop would inherit this start time. A stop still
    // open at a report is not in it.
    if (auto it = s.open_stop.find(b.entity); it != s.open_stop.end()) {
      if (now - it->second.second > 0.15f) s.stops[it->second.first].push_back(now - it->second.second);
      s.open_stop.erase(it);
    }
    if (fight) {
      s.fight_time += dt;
      if (b.engagement != Engagement::None && b.target_visible) s.in_view_time += dt;
      if (b.fire) s.firing_time += dt;
      // Without an engagement the frame counts as no target, even if react_until is still ahead,
      // so the reacting and no-target shares never overlap. Firing is counted independently of
      // both.
      if (b.engagement == Engagement::None) {
        s.no_target_time += dt;
      } else if (now < b.react_until) {
        s.reacting_time += dt;
      }
    }
  }

  // Getting stuck, and the keys' last state.
  auto last = s.last_move.try_emplace(b.entity, b.move_axes, std::uint8_t{0}).first->second;
  // Only the step from zero counts, so a count climbing 1, 2, 3 is one episode.
  if (b.stuck_count != 0 && last.second == 0) s.stuck[name] += 1;
  s.last_move[b.entity] = {b.move_axes, b.stuck_count};

  // Jumps and climbs.
  if (b.jump && !s.last_jump[b.entity]) s.jumps[b.move_source] += 1;
  // Jumps and climbs count on the frame they begin; holding the key or staying on the ledge adds
  // nothing. Climbs share the jumps map under a key of their own.
  if (b.mantling && !s.last_climb[b.entity]) s.jumps["climbed"] += 1;
  s.last_jump[b.entity] = b.jump;
  s.last_climb[b.entity] = b.mantling;

  // Travelling to a destination.
  if (!fight && b.has_destination) {
    s.travel_time += dt;
    if (b.move_axes != last.first) s.key_changes += 1;
    // Blocked means keys pressed on the ground without reaching kMoving. Airborne frames are left
    // out.
    if (b.move_axes != glm::vec2(0.0f) && v < kMoving && b.on_ground) s.blocked_time += dt;
  }

  if (!sample) return;
  // In a fight only two labels exist, so a look source other than "fight" shows up as
  // "fight-other".
  const std::string look = fight ? (b.look_source == "fight" ? "fight" : "fight-other") : b.look_source;
  BehaviourStats::Looks& l = s.looks[look];
  l.count += 1;
  if (b.pitch * kDeg > 25.0f) l.up += 1;
  if (b.pitch * kDeg < -35.0f) l.down += 1;
  if (b.wall) l.wall += 1;
  if (!fight) {
    // Both crouch percentages use all non-fight samples as their base, so the exposed share is
    // never above the crouched one.
    s.samples += 1;
    if (b.crouched) s.crouched += 1;
    if (b.crouched && b.exposed) s.crouched_exposed += 1;
  }
}

BehaviourLines behaviour_report_lines(const BehaviourStats& s) {
  BehaviourLines out;
  std::vector<std::string> parts;
  for (const auto& [k, l] : s.looks)
    parts.push_back(fmt::format("{} {} (up {:.0f}% down {:.0f}% wall {:.0f}%)", k, l.count, pct_count(l.up, l.count),
                                pct_count(l.down, l.count), pct_count(l.wall, l.count)));
  out.looks = "behaviour looks: " + joined(parts, ", ");
  parts.clear();
  for (const auto& [k, a] : s.ads)
    parts.push_back(fmt::format("{} moving {:.0f}s ({:.0f}% ADS) still {:.0f}s ({:.0f}% ADS)", k, a.moving,
                                pct_time(a.moving_ads, a.moving), a.still, pct_time(a.still_ads, a.still)));
  out.ads = "behaviour ads: " + joined(parts, ", ");
  parts.clear();
  for (const auto& [k, m] : s.moving)
    parts.push_back(fmt::format("{} {:.0f}s ({:.0f}% sideways, {:.0f}% diagonal, {:.0f}% over 90, {:.0f}% backwards)", k,
                                m.total, pct_time(m.sideways, m.total), pct_time(m.diagonal, m.total),
                                pct_time(m.over_90, m.total), pct_time(m.backwards, m.total)));
  out.moving = "behaviour moving: " + joined(parts, ", ");
  std::vector<std::pair<std::size_t, std::string>> stops;
  for (const auto& [k, list] : s.stops) {
    // Sorting needs a copy, since the stats are const and keep their lists for later reports.
    std::vector<float> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (float d : sorted) total += d;
    // For an even count this picks the upper of the two middle values: 0.2 and 0.6 give 0.6.
    const float median = sorted.empty() ? 0.0f : sorted[sorted.size() / 2];
    stops.emplace_back(sorted.size(), fmt::format("{} {} stops, median {:.1f}s, total {:.0f}s", k, sorted.size(), median, total));
  }
  // The stable sort leaves keys with equal counts in the map's alphabetical order. It must run
  // before the cut to twelve, or the busiest keys could be dropped.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (stops.size() > 12) stops.resize(12);
  parts.clear();
  for (auto& [n, text] : stops) parts.push_back(std::move(text));
  out.stops = "behaviour stops: " + joined(parts, "; ");
  out.fights = fmt::format("behaviour fights: {:.0f}s, target in view {:.0f}%, firing {:.0f}%, reacting {:.0f}%, no target {:.0f}%",
                           s.fight_time, pct_time(s.in_view_time, s.fight_time), pct_time(s.firing_time, s.fight_time),
                           pct_time(s.reacting_time, s.fight_time), pct_time(s.no_target_time, s.fight_time));
  // The floor of one second keeps the rates from exploding early on: one key change in 0.2 s of
  // travel reads as 1.0 per second, not 5.0.
  const double travel = std::max(s.travel_time, 1.0f);
  out.summary = fmt::format(
      "behaviour: crouched {:.0f}% of non-fight time ({:.0f}% exposed); travelling {:.0f}s: {:.1f} key changes/s, "
      "blocked {:.0f}%; stuck {}; jumps {}",
      pct_count(s.crouched, s.samples), pct_count(s.crouched_exposed, s.samples), s.travel_time, s.key_changes / travel,
      s.blocked_time * 100.0 / travel, map_text(s.stuck), map_text(s.jumps));
  return out;
}

bool behaviour_report_due(BehaviourStats& s, float now) {
  constexpr float kPeriod = 5.0f;
  if (!s.report_started) {
    s.report_started = true;
    s.next_report = now + kPeriod;
    return false;
  }
  if (now < s.next_report) return false;
  // The next period counts from now rather than from the missed due time, so a long frame delays
  // later reports instead of causing several in a row.
  s.next_report = now + kPeriod;
  return true;
}

void behaviour_statistics(eng::World& world) {
  auto& s = world.local<BehaviourStats>();
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  // Decided once per frame, so all bots are sampled on the same tick.
  const bool sample = now >= s.next_sample;
  if (sample) s.next_sample = now + 0.25f;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* graph = world.try_resource<nav::NavGraph>();
  for (auto [e, bot, tf, mover, view, move, input] :
       world.query<Bot, eng::Transform, movement::Mover, movement::ViewAngles, movement::MoveInput, weapons::WeaponInput>(
           eng::Without<movement::LocalPlayer>{})) {
    BotSample b;
    b.entity = e;
    b.behaviour = bot.behaviour;
    b.look_source = bot.look_source;
    b.move_source = bot.move_source;
    b.peek_state = bot.peek_state;
    b.has_destination = bot.destination.has_value();
    b.engagement = bot.engagement;
    // If the target is not among the threats, target_visible keeps its default of false.
    if (auto it = bot.threats.find(bot.target); it != bot.threats.end()) b.target_visible = it->second.visible;
    b.react_until = bot.react_until;
    b.stuck_count = bot.stuck_count;
    b.velocity = mover.velocity;
    b.mantling = mover.mantling();
    b.on_ground = mover.on_ground;
    b.crouched = mover.stance == 1;
    b.yaw = view.yaw;
    b.pitch = view.pitch;
    b.move_axes = {move.forward, move.right};
    b.jump = move.jump;
    b.fire = input.fire;
    b.ads = input.aim;
    // The ray cast and node search run only here, as their results are read on sampling ticks
    // alone.
    if (sample) {
      const glm::vec3 d(-std::sin(view.yaw) * std::cos(view.pitch), std::sin(view.pitch),
                        -std::cos(view.yaw) * std::cos(view.pitch));
      const glm::vec3 eye = tf.translation + glm::vec3(0.0f, mover.eye_height, 0.0f);
      const float len = glm::length(d);
      b.wall = len > 0.0f &&
               spatial.cast_ray(eng::physics::Ray{eye, d / len, 2.54f},
                                 eng::physics::QueryFilter::layers(collision::kMaskWorld));
      // Without a navigation graph, or with no node found, the bot counts as not exposed.
      if (graph)
        if (auto n = nav::nav_nearest_node(*graph, tf.translation)) b.exposed = graph->nodes[*n].openness > 0.5f;
    }
    behaviour_stats_add(s, b, now, dt, sample);
  }
  // Checked after the loop, so a report includes the current frame of every bot.
  if (!behaviour_report_due(s, now)) return;
  const BehaviourLines lines = behaviour_report_lines(s);
  const auto [cost, phases] = brain_cost_lines();
  for (const std::string* line : {&lines.looks, &lines.ads, &cost, &phases, &lines.moving, &lines.stops, &lines.fights,
                                  &lines.summary})
    eng::log::info_to(kTarget, "{}", *line);
}

void look_source_add(std::map<std::string, LookSourceStat>& stats, Behaviour behaviour, const std::string& look_source,
                     glm::vec3 velocity, float yaw) {
  // 1.524 m/s is one and a half times kMoving. The negated test also drops a NaN speed, which
  // would otherwise poison the angle sum.
  if (!(std::hypot(velocity.x, velocity.z) >= 1.524f)) return;
  // The capitals keep fight behaviours apart from look sources: a bot in Cover looking at "fight"
  // counts under COVER, a hunting one under "fight".
  const std::string label = behaviour == Behaviour::Engage  ? std::string("ENGAGE")
                            : behaviour == Behaviour::Cover ? std::string("COVER")
                                                            : look_source;
  const float angle = off_path_degrees(yaw, velocity);
  LookSourceStat& s = stats[label];
  s.count += 1;
  s.angle_sum += angle;
  if (angle > 45.0f) s.over_45 += 1;
}

std::string look_source_line(const std::map<std::string, LookSourceStat>& stats) {
  double total = 0.0;
  for (const auto& [k, s] : stats) total += s.count;
  std::vector<std::string> parts;
  for (const auto& [k, s] : stats)
    parts.push_back(fmt::format("{} {:.0f}% mean {:.0f} deg, >45 {:.0f}%", k, s.count * 100.0 / std::max(total, 1.0),
                                s.angle_sum / std::max<double>(s.count, 1), s.over_45 * 100.0 / std::max<double>(s.count, 1)));
  return "look sources: " + joined(parts, " | ");
}

// Each bot adds one count per frame, not a time, so shares are of frames. Since `next` starts at
// 0, the first line comes on the first frame and later ones at least 30 s apart.
void look_source_statistics(eng::World& world) {
  struct Local {
    std::map<std::string, LookSourceStat> stats;
    float next = 0.0f;
  };
  auto& local = world.local<Local>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  for (auto [e, bot, mover, view] : world.query<Bot, movement::Mover, movement::ViewAngles>())
    look_source_add(local.stats, bot.behaviour, bot.look_source, mover.velocity, view.yaw);
  if (now < local.next) return;
  local.next = now + 30.0f;
  eng::log::info_to(kTarget, "{}", look_source_line(local.stats));
}

}  // namespace bots
