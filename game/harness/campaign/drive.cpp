/*
 * Plays the campaign from environment switches: timed presses and placements, a walk along points,
 * a follower of a named actor, and an aim that can fire. The plugin reads the switches once and
 * adds up to three systems, one each for input, walk and aim. The input system fills ForcedInput
 * ahead of the player's input, the walk moves the player's transform before the level's scripts
 * run, and the aim sets view and trigger after them. Input and walk share DriveState, which starts
 * anew with each level. Timing follows the level's clock, and the parsers skip entries they cannot
 * use.
 */
#include "game/harness/campaign/drive.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/split.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/campaign/order_set.hpp"
#include "game/campaign/player_input.hpp"
#include "game/campaign/player_state.hpp"
#include "game/campaign/script.hpp"
#include "game/campaign/walk.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/phase.hpp"
#include "game/world/load_data.hpp"

namespace harness::campaign {
namespace {

namespace lvl = lsc::level;
constexpr float kInch = 0.0254f;

using base::split;
std::string_view trim(std::string_view s) { return base::trim_ascii(s); }

// The text is read in single precision and then widened, so 0.1 becomes about 0.1000000015.
// timed_item further down reads its times in double precision instead.
std::optional<double> number(std::string_view s) {
  const auto v = base::parse_f32(trim(s));
  return v ? std::optional<double>(*v) : std::nullopt;
}

// The numbers of a comma list; words that are not numbers are skipped.
std::vector<float> numbers(std::string_view s) {
  std::vector<float> out;
  for (std::string_view w : split(s, ','))
    if (const auto v = base::parse_f32(trim(w))) out.push_back(*v);
  return out;
}

std::string inches(const lvl::Vec3& v) {
  return fmt::format("({}, {}, {})", std::lround(v[0]), std::lround(v[1]), std::lround(v[2]));
}

// The height is 50 inches (50 * 0.0254 = 1.27) above the actor's origin, added after the
// conversion because the game's up axis is y while the level's is its third coordinate.
glm::vec3 aim_point_of(const lvl::LevelEntity& e) { return ::campaign::script::level_to_game(e.origin) + glm::vec3(0, 1.27f, 0); }

// Height is left out on purpose; callers that care about it add their own test on the third
// coordinate.
float flat_inches(const lvl::Vec3& a, const lvl::Vec3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
float inches_3d(const lvl::Vec3& a, const lvl::Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Moves `p` toward `to` by at most `budget` inches; true when it got there.
bool step_toward(lvl::Vec3& p, const lvl::Vec3& to, float& budget) {
  const float d = inches_3d(p, to);
  // Past this test d is greater than a budget that is not negative, so the division below never
  // sees zero. With a budget of 12, a point 10 away is reached with 2 left over; one 30 away is
  // approached by 12 / 30 = 0.4 of the way and the budget is used up.
  if (d <= budget) {
    p = to;
    budget -= d;
    return true;
  }
  for (int i = 0; i < 3; ++i) p[i] += (to[i] - p[i]) * (budget / d);
  budget = 0;
  return false;
}

// The index of the point nearest to `p` (the first of equals), by `dist`.
template <class Points, class Dist>
std::optional<std::size_t> nearest_index(const Points& points, Dist dist) {
  // An empty list gives no index, so a caller may dereference the result directly only when it
  // knows the list has points.
  std::optional<std::size_t> best;
  float best_d = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = dist(points[i]);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Walks a path with the budget, every reached point removed (the last one
// kept when `keep_last`).
void walk_path(std::vector<lvl::Vec3>& path, lvl::Vec3& p, float& budget, bool keep_last) {
  while (budget > 0 && !path.empty()) {
    const bool last = path.size() == 1;
    if (!step_toward(p, path.front(), budget)) return;
    // The kept last point marks what the path leads to: follow_step compares path.back() with its
    // goal and would search again every frame if the point were removed on arrival.
    if (last && keep_last) return;
    path.erase(path.begin());
  }
}

std::string points_text(std::span<const lvl::Vec3> points) {
  std::vector<std::string> out;
  for (const lvl::Vec3& v : points) out.push_back(inches(v));
  return fmt::format("[{}]", fmt::join(out, ", "));
}

}  // namespace

bool fires(double t, double dt, double s) { return t >= s && t - dt < s; }

std::vector<lvl::Vec3> parse_walk_points(std::string_view text) {
  std::vector<lvl::Vec3> out;
  for (std::string_view p : split(text, ';')) {
    const std::vector<float> n = numbers(p);
    // An entry with more or fewer than three numbers is dropped whole, so later points move up one
    // place in the walk.
    if (n.size() == 3) out.push_back({n[0], n[1], n[2]});
  }
  return out;
}

std::optional<lvl::Vec3> walk_point(std::span<const lvl::Vec3> points, double t) {
  if (points.empty()) return std::nullopt;
  // Each point holds for four seconds: t = 9 gives floor(2.25) = 2, the third point. Times before
  // zero use the first.
  const double slot = t < 0 ? 0.0 : std::floor(t * 0.25);
  // The comparison is made in double before the cast, so a very late time stays on the last point
  // and is never converted to an index out of range.
  const std::size_t i = slot >= static_cast<double>(points.size() - 1) ? points.size() - 1 : static_cast<std::size_t>(slot);
  return points[i];
}

std::vector<PlaceEntry> parse_place_entries(std::string_view text) {
  std::vector<PlaceEntry> out;
  for (std::string_view e : split(text, ';')) {
    const std::size_t at = e.find('@');
    PlaceEntry p;
    p.numbers = numbers(e.substr(0, at));
    if (at != std::string_view::npos) p.time = number(e.substr(at + 1));
    // Incomplete entries are kept as well, because place_due identifies an entry by its position
    // in this list; it does the filtering itself.
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<std::array<float, 4>> place_due(std::uint32_t& placed, std::string_view text, double t) {
  std::vector<std::array<float, 4>> out;
  const std::vector<PlaceEntry> entries = parse_place_entries(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlaceEntry& p = entries[i];
    // The bit records that the entry was already given. The remainder keeps the shift below 32,
    // since a larger shift of a 32-bit value is undefined.
    const std::uint32_t bit = 1u << (i % 32);
    // Unlike fires, this takes any time at or after the entry's, so a placement due while no frame
    // could take it is still made later. An entry for 5 is returned at t = 5.2, and from then on
    // its bit holds it back.
    if ((placed & bit) || !p.time || t < *p.time || p.numbers.size() != 4) continue;
    placed |= bit;
    out.push_back({p.numbers[0], p.numbers[1], p.numbers[2], p.numbers[3]});
  }
  return out;
}

bool use_fires(std::string_view times, double t, double dt) {
  for (std::string_view w : split(times, ','))
    if (const auto s = number(w); s && fires(t, dt, *s)) return true;
  return false;
}

void append_driver_commands(std::vector<std::string>& out, bool fire, std::optional<std::string_view> ads,
                            std::optional<std::string_view> command, double t, double dt) {
  // Presses once at each half-second boundary: at t = 3.02 with dt = 0.05, floor(6.04) = 6 differs
  // from floor(5.94) = 5. A frame longer than half a second still gives a single press.
  if (fire && std::floor(2 * t) != std::floor(2 * (t - dt))) out.emplace_back("+attack");
  // Only the text before the first dash is read, so 4-9 sends the three commands once, at 4.
  // Holding the aim for the whole window is the work of ads_window_holds.
  if (ads)
    if (const auto s = number(ads->substr(0, ads->find('-'))); s && fires(t, dt, *s))
      for (const char* c : {"+speed_throw", "+toggleads_throw", "+speed"}) out.emplace_back(c);
  if (command)
    for (std::string_view e : split(*command, ',')) {
      const std::size_t at = e.find('@');
      if (at == std::string_view::npos) continue;
      const std::string_view name = trim(e.substr(0, at));
      if (const auto s = number(e.substr(at + 1)); s && !name.empty() && fires(t, dt, *s)) out.emplace_back(name);
    }
}

FollowConfig parse_follow(std::string_view follow, std::optional<std::string_view> speed, bool rush) {
  FollowConfig c;
  const std::size_t at = follow.find('@');
  c.name = std::string(follow.substr(0, at));
  // A time that does not read becomes 0, while a name without an @ keeps the config's default
  // start. An unreadable speed likewise leaves the default in place.
  if (at != std::string_view::npos) c.start = number(follow.substr(at + 1)).value_or(0.0);
  if (speed)
    if (const auto v = number(*speed)) c.speed = static_cast<float>(*v);
  c.rush = rush;
  return c;
}

// Works out where the player should stand after this frame, from his position p in level inches.
// It extends the leader's trail, then spends the frame's distance budget on the rush path or the
// trail, and at last deals with a leader who has stopped. No result means the player is to be left
// where he is.
std::optional<lvl::Vec3> follow_step(lvl::LevelState& level, lsc::vm::Vm& vm, Follower& f, const FollowConfig& cfg,
                                     lvl::Vec3 p, double t, double dt) {
  const lvl::LevelEntity* leader = nullptr;
  // The leader is looked up anew each frame: the first living actor whose classname contains the
  // name. If he dies, another match later in the list takes over and the trail goes on with his
  // positions.
  for (const lvl::LevelEntity& e : level.entities)
    if (e.kind == lvl::EntityKind::Actor && e.alive && e.classname.find(cfg.name) != std::string::npos) {
      leader = &e;
      break;
    }
  if (!leader) return std::nullopt;
  const lvl::Vec3 l = leader->origin;
  // Points are recorded only after a move of more than 8 inches on the flat or 24 in height, so
  // the time of the newest point also tells how long the leader has stood still. A linked leader
  // adds none.
  if (!leader->link &&
      (f.trail.empty() || flat_inches(f.trail.back().second, l) > 8 || std::fabs(f.trail.back().second[2] - l[2]) > 24))
    f.trail.emplace_back(t, l);
  // This comes after the recording, so the trail already exists when the start time arrives or the
  // player's link ends.
  if (level.player_link || t < cfg.start || f.trail.empty()) return std::nullopt;

  // The distance in inches allowed this frame, shared by all the walking below: 0.05 s at a speed
  // of 200 gives 10.
  float budget = static_cast<float>(dt) * cfg.speed;
  // Picks the nearest trail point again when the player is more than 160 inches from his current
  // one, for instance after a placement. The dereference holds because the trail was found not
  // empty above.
  if (f.trail_index >= f.trail.size() || inches_3d(p, f.trail[f.trail_index].second) > 160)
    f.trail_index = *nearest_index(f.trail, [&](const auto& b) { return inches_3d(p, b.second); });

  bool rushing = false;
  if (cfg.rush) {
    const std::vector<lvl::Vec3> goals = lvl::level_touch_trigger_points(level, vm);
    if (const auto g = nearest_index(goals, [&](const lvl::Vec3& v) { return inches_3d(p, v); })) {
      rushing = true;
      const lvl::Vec3 goal = goals[*g];
      // The path is searched only when the goal changes. The goal itself is appended below, both
      // as the mark for this comparison and as a straight line to walk when no path was found.
      if (f.path.empty() || f.path.back() != goal) {
        f.path = lvl::level_find_path(level, p, goal).value_or(std::vector<lvl::Vec3>{});
        eng::log::info("campaign rush: from {} to {} over {} nodes", inches(p), inches(goal), f.path.size());
        f.path.push_back(goal);
      }
      walk_path(f.path, p, budget, true);
    }
  }

  if (budget > 0 && f.path.empty() && f.trail_index + 1 < f.trail.size()) {
    // The player halts 48 inches short of a moving leader. Once the newest point is over 2 s old
    // the distance is 0, which the test below can never undercut, so he closes up completely.
    const float stop = t - f.trail.back().first > 2 ? 0.0f : 48.0f;
    for (std::size_t i = f.trail_index + 1; i < f.trail.size() && budget > 0; ++i) {
      if (flat_inches(f.trail[i].second, l) < stop) break;
      if (!step_toward(p, f.trail[i].second, budget)) break;
      // Only a reached point advances the index; after a partial step the next frame heads for the
      // same point again.
      f.trail_index = i;
    }
  }

  bool waits = false;
  if (!rushing) {
    // Searching from the back finds the newest point at least 6 s old. At t = 17 with points from
    // 10, 12 and 16 that is the one from 10; if it lies within 200 inches of the leader, he counts
    // as waiting even though he still shuffles about. A rush never waits.
    const auto old = std::find_if(f.trail.rbegin(), f.trail.rend(), [&](const auto& b) { return t - b.first >= 6; });
    const bool old_close = old != f.trail.rend() && flat_inches(old->second, l) < 200;
    waits = old_close || t - f.trail.back().first > 4;
  }
  if (waits) {
    const std::vector<lvl::Vec3> centres = lvl::level_touch_trigger_points(level, vm);
    // Limits the log to the first tenth of every five seconds: t = 5.03 gives 50 and logs, t =
    // 5.13 gives 51 and does not.
    if (static_cast<std::int64_t>(std::floor(10 * t)) % 50 == 0)
      eng::log::debug("campaign follow: leader waits at {}; awaited triggers {}", inches(l), points_text(centres));
    std::optional<std::size_t> near;
    for (std::size_t i = 0; i < centres.size(); ++i) {
      // Height counts double, so a trigger 1000 inches away and 100 higher reaches 1200 and is
      // left out. The limit is measured from the leader, while the choice among the rest is the
      // one nearest to the player.
      if (flat_inches(centres[i], l) + 2 * std::fabs(centres[i][2] - l[2]) >= 1200) continue;
      if (!near || inches_3d(p, centres[i]) < inches_3d(p, centres[*near])) near = i;
    }
    if (near) {
      // The player is set straight onto the trigger, whatever budget is left. The old path no
      // longer starts near him and is dropped.
      p = centres[*near];
      f.path.clear();
    } else {
      // With no trigger near the leader, the player goes after the nearest living axis actor
      // within 2500 inches instead.
      const lvl::LevelEntity* target = nullptr;
      float target_d = 0;
      for (const lvl::LevelEntity& e : level.entities) {
        if (e.kind != lvl::EntityKind::Actor || !e.alive || e.team != "axis") continue;
        const float d = inches_3d(p, e.origin);
        if (d <= 2500 && (!target || d < target_d)) {
          target = &e;
          target_d = d;
        }
      }
      if (!target) {
        f.path.clear();
      } else if (target_d > 200) {
        // The path is kept while its end lies within 64 inches of the target, so a moving target
        // does not cost a search every frame. If no path is found he walks straight at it.
        if (f.path.empty() || flat_inches(f.path.back(), target->origin) >= 64)
          f.path = lvl::level_find_path(level, p, target->origin).value_or(std::vector<lvl::Vec3>{target->origin});
        walk_path(f.path, p, budget, false);
      } else {
        f.path.clear();
        const std::uint64_t id = target->id;
        // The time is kept per actor: a different one within 200 inches starts the five seconds
        // again.
        if (f.candidate && f.candidate->first == id) {
          if (t - f.candidate->second > 5) {
            eng::log::info("campaign follow: the driver finishes {} (next to it 5 s)", id);
            // Its health plus one, at least 2, kept within the integer range.
            const auto amount = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{target->health} + 1, 2, INT32_MAX));
            lvl::level_damage_torso_upper(level, vm, id, amount, lvl::PLAYER_ID, {}, {});
            f.candidate.reset();
          }
        } else {
          f.candidate = std::pair{id, t};
        }
      }
    }
  }
  return p;
}

std::vector<std::pair<std::string, double>> parse_menu_entries(std::string_view text) {
  std::vector<std::pair<std::string, double>> out;
  for (std::string_view e : split(text, ',')) {
    const std::size_t at = e.find('@');
    if (at == std::string_view::npos) continue;
    // An entry without a readable time is dropped, since it could never fire.
    if (const auto s = number(e.substr(at + 1))) out.emplace_back(std::string(trim(e.substr(0, at))), *s);
  }
  return out;
}

// The best point so far is passed in and returned when nothing nearer is found, so searches can be
// chained. Distances are compared in game space, from the eye to the aim point.
std::optional<glm::vec3> nearest_actor_aim_point(const lvl::LevelState& level, glm::vec3 eye,
                                                 std::optional<glm::vec3> best, bool axis_only, bool ally_skip) {
  for (const lvl::LevelEntity& e : level.entities) {
    if (e.kind != lvl::EntityKind::Actor || !e.alive) continue;
    if (axis_only && e.team != "axis") continue;
    if (ally_skip) {
      // An actor with a living ally within 1100 inches is passed over. An allied actor would match
      // himself here at distance 0, so with ally_skip set no living ally is ever chosen.
      const bool guarded = std::any_of(level.entities.begin(), level.entities.end(), [&](const lvl::LevelEntity& a) {
        return a.kind == lvl::EntityKind::Actor && a.alive && a.team == "allies" && flat_inches(a.origin, e.origin) < 1100;
      });
      if (guarded) continue;
    }
    const glm::vec3 p = aim_point_of(e);
    if (!best || glm::length(p - eye) < glm::length(*best - eye)) best = p;
  }
  return best;
}

std::optional<glm::vec3> nearest_level_point(std::span<const lvl::Vec3> points, glm::vec3 eye,
                                             std::optional<glm::vec3> best) {
  for (const lvl::Vec3& v : points) {
    const glm::vec3 p = ::campaign::script::level_to_game(v);
    if (!best || glm::length(p - eye) < glm::length(*best - eye)) best = p;
  }
  return best;
}

std::optional<lvl::Vec3> lookat_point(std::string_view text, double t) {
  for (std::string_view e : split(text, ';')) {
    const std::size_t at = e.find('@');
    if (at == std::string_view::npos) continue;
    const std::vector<float> n = numbers(e.substr(0, at));
    const std::string_view window = e.substr(at + 1);
    // The dash is looked for only after the @, so negative coordinates do no harm: 100,-20,40@5-9
    // holds from 5 to 9, both ends included. Where windows overlap, the earlier entry wins.
    const std::size_t dash = window.find('-');
    if (n.size() != 3 || dash == std::string_view::npos) continue;
    const auto from = number(window.substr(0, dash)), to = number(window.substr(dash + 1));
    if (from && to && *from <= t && t <= *to) return lvl::Vec3{n[0], n[1], n[2]};
  }
  return std::nullopt;
}

bool ally_in_line(const lvl::LevelState& level, glm::vec3 eye, glm::vec3 target) {
  const glm::vec3 seg = target - eye;
  const float len2 = glm::dot(seg, seg);
  for (const lvl::LevelEntity& a : level.entities) {
    if (a.kind != lvl::EntityKind::Actor || !a.alive || a.team != "allies") continue;
    const glm::vec3 chest = ::campaign::script::level_to_game(a.origin) + glm::vec3(0, 1.016f, 0);
    // Finds the point on the line of fire nearest to the ally's chest, held between eye and target
    // so that allies behind either do not count. With the target 10 away and a chest 4 along and 1
    // aside, u is 0.4 and the distance 1 is under 1.2192, so the line is blocked. A zero-length
    // line uses the eye itself.
    const float u = len2 > 0 ? std::clamp(glm::dot(chest - eye, seg) / len2, 0.0f, 1.0f) : 0.0f;
    if (glm::length(chest - (eye + u * seg)) < 1.2192f) return true;
  }
  return false;
}

void aim_driver_step(eng::World& world, const ::campaign::script::LevelRunner& r, const DriveSwitches& sw, eng::Entity player,
                     double t, double /*dt*/) {
  const bool fire = sw.fire;
  if (!fire && !sw.lookai) return;
  const auto& link = r.level.player_link;
  const auto& weapon = r.level.current_weapon;
  // A player linked to something that is not a ride is left alone, unless his current weapon is
  // one that parse_weapon_with_attachments does not recognise.
  if (link && !link->ride && !(weapon && !::campaign::script::parse_weapon_with_attachments(*weapon))) return;
  const auto* tf = world.get<eng::Transform>(player);
  if (!tf) return;
  const glm::vec3 eye = tf->translation + glm::vec3(0, 1.524f, 0);
  // When firing, only axis actors with no ally near them qualify. With lookai alone, any living
  // actor of any team will do.
  std::optional<glm::vec3> target = nearest_actor_aim_point(r.level, eye, std::nullopt, fire, fire);
  if (!target && fire) {
    const std::vector<lvl::Vec3> points = lvl::level_damage_target_points(r.level, r.vm);
    target = nearest_level_point(points, eye, std::nullopt);
  }
  // The view and the target are kept apart: a lookat window can turn the view elsewhere, while the
  // trigger below is still decided by the target.
  std::optional<glm::vec3> look = target;
  if (sw.lookat)
    if (const auto p = lookat_point(*sw.lookat, t)) look = ::campaign::script::level_to_game(*p);
  if (look)
    if (auto* view = world.get_mut<movement::ViewAngles>(player)) {
      const glm::vec3 d = *look - eye;
      view->yaw = std::atan2(-d.x, -d.z);
      // The floor keeps the division defined for a point straight above or below the eye.
      view->pitch = std::atan(d.y / std::max(std::hypot(d.x, d.z), 0.01f));
    }
  // Without a clear target the trigger is released explicitly. Otherwise it is pulsed, held for
  // 0.3 s of each half second: t = 3.2 leaves a fraction of 0.4 and holds, t = 3.35 leaves 0.7 and
  // lets go.
  if (!target || !fire || ally_in_line(r.level, eye, *target)) {
    ::campaign::input::set_trigger_held(world, player, false);
    return;
  }
  ::campaign::input::set_trigger_held(world, player, 2 * t - std::trunc(2 * t) < 0.6);
}

namespace {

// Calls `fn` with each comma-separated item of `text`.
template <class Fn>
void for_each_item(std::string_view text, Fn&& fn) {
  // Empty items are passed on too: a text ending in a comma gives one last empty item, and an
  // empty text gives exactly one.
  while (true) {
    const std::size_t comma = text.find(',');
    fn(text.substr(0, comma));
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

// An item "name@time" split at its first "@": the name and the time, when it reads.
std::pair<std::string_view, std::optional<double>> timed_item(std::string_view item) {
  // The name is not trimmed here, so a space after a comma stays part of it and keeps it from
  // matching a known name.
  const std::size_t at = item.find('@');
  if (at == std::string_view::npos) return {item, std::nullopt};
  return {item.substr(0, at), base::parse_f64(item.substr(at + 1))};
}

}  // namespace

bool ads_window_holds(std::string_view windows, double now) {
  bool holds = false;
  for_each_item(windows, [&](std::string_view w) {
    const std::size_t dash = w.find('-');
    const double from = base::parse_f64(w.substr(0, dash)).value_or(0.0);
    // A window without a readable end stays open: 4-9,12 holds at 6, not at 10, and again from 12
    // on.
    double to = std::numeric_limits<double>::max();
    if (dash != std::string_view::npos)
      if (const auto v = base::parse_f64(w.substr(dash + 1))) to = *v;
    if (from <= now && now <= to) holds = true;
  });
  return holds;
}

std::uint8_t throw_request(std::string_view items, double now) {
  std::uint8_t out = 0;
  for_each_item(items, [&](std::string_view item) {
    const auto [name, time] = timed_item(item);
    // The request lasts 0.3 s from its time, so frag@5 gives 1 at 5.2 and 0 at 5.4. Any other name
    // gives 2, and where items overlap the later one in the text wins.
    if (time && *time <= now && now < *time + 0.3) out = name == "frag" ? 1 : 2;
  });
  return out;
}

std::optional<std::string> scripted_stance(std::string_view items, double now) {
  std::optional<std::string> out;
  for_each_item(items, [&](std::string_view item) {
    const auto [name, time] = timed_item(item);
    // The last item in the text whose time has come wins, so items belong in order of time. With
    // crouch@3,prone@8 the result is none at 2, crouch at 5 and prone at 9.
    if (!time || *time > now) return;
    out = name == "prone" || name == "crouch" ? std::string(name) : std::string("stand");
  });
  return out;
}

DriveSwitches DriveSwitches::from_environment() {
  DriveSwitches sw;
  sw.walk = base::env_text("TARNWICK_CAMPAIGN_WALK");
  sw.follow = base::env_text("TARNWICK_CAMPAIGN_FOLLOW");
  sw.follow_speed = base::env_text("TARNWICK_CAMPAIGN_FOLLOW_SPEED");
  sw.place = base::env_text("TARNWICK_CAMPAIGN_PLACE");
  sw.menu = base::env_text("TARNWICK_CAMPAIGN_MENU");
  sw.use_at = base::env_text("TARNWICK_CAMPAIGN_USE_AT");
  sw.command = base::env_text("TARNWICK_CAMPAIGN_COMMAND");
  sw.ads = base::env_text("TARNWICK_CAMPAIGN_ADS");
  sw.throws = base::env_text("TARNWICK_CAMPAIGN_THROW");
  sw.stance = base::env_text("TARNWICK_CAMPAIGN_STANCE");
  sw.lookat = base::env_text("TARNWICK_CAMPAIGN_LOOKAT");
  sw.rush = base::env_present("TARNWICK_CAMPAIGN_RUSH");
  sw.fire = base::env_present("TARNWICK_CAMPAIGN_FIRE");
  sw.lookai = base::env_present("TARNWICK_CAMPAIGN_LOOKAI");
  return sw;
}

// The rush, follow_speed and lookat switches appear in none of these three tests: they only shape
// the follow or the aim and start no system by themselves.
bool DriveSwitches::drives_input() const {
  return fire || place || menu || use_at || command || ads || throws || stance;
}
bool DriveSwitches::drives_walk() const { return walk || follow; }
bool DriveSwitches::drives_aim() const { return fire || lookai; }

// Rewrites the whole forced input for one frame. Ads, throw, stance and fire are levels that hold
// while their window lasts; use, commands and menu responses come from fires and last one frame.
// Only place_due changes placed.
void fill_forced_input(::campaign::input::ForcedInput& out, const DriveSwitches& sw, std::uint32_t& placed, double t, double dt) {
  out.ads = sw.ads && ads_window_holds(*sw.ads, t);
  out.throw_kind = sw.throws ? throw_request(*sw.throws, t) : 0;
  out.stance = sw.stance ? scripted_stance(*sw.stance, t) : std::nullopt;
  out.fire = sw.fire;
  out.use = sw.use_at && use_fires(*sw.use_at, t, dt);
  out.commands.clear();
  append_driver_commands(out.commands, sw.fire, sw.ads, sw.command, t, dt);
  out.commands_cycle_guns = sw.command.has_value();
  out.menu_responses.clear();
  if (sw.menu)
    for (const auto& [response, s] : parse_menu_entries(*sw.menu))
      if (fires(t, dt, s)) out.menu_responses.push_back(response);
  out.placements = sw.place ? place_due(placed, *sw.place, t) : std::vector<std::array<float, 4>>{};
}

namespace {

bool campaign_running(const eng::World& world) { return ::campaign::campaign_active(world) && world.has_resource<::campaign::Campaign>(); }

const DriveSwitches& switches(const eng::World& world) { return world.resource<DriveSwitches>(); }

// The drivers' state for the running level, started afresh for a new one.
DriveState& state_for(eng::World& world, const ::campaign::script::LevelRunner& r) {
  DriveState& s = world.init_resource<DriveState>();
  // The start time is compared along with the address, because a new level's runner may be created
  // where the old one stood. Without the reset, placements already made and the old trail would
  // carry over.
  if (s.runner != &r || s.start_time != r.start_time) s = DriveState{&r, r.start_time, 0, {}};
  return s;
}

// The local player with the component C when he is the only one, else none.
template <class C>
std::optional<eng::Entity> only_local_player(eng::World& world) {
  std::optional<eng::Entity> player;
  std::size_t players = 0;
  for (auto [e, c] : world.query<const C>(eng::With<movement::LocalPlayer>{})) {
    player = e;
    ++players;
  }
  // With none or several such players there is no telling whom to drive, so the callers do
  // nothing.
  return players == 1 ? player : std::nullopt;
}

double script_time(const eng::World& world, const ::campaign::script::LevelRunner& r) {
  return ::campaign::script::level_clock(world.resource<eng::Time>(), r);
}

}  // namespace

void campaign_drive_input(eng::World& world) {
  const auto& host = world.resource<::campaign::script::ScriptRunnerState>();
  if (!host.runner) {
    world.init_resource<::campaign::input::ForcedInput>() = {};
    return;
  }
  ::campaign::input::ForcedInput& forced = world.init_resource<::campaign::input::ForcedInput>();
  // A frame's presses, answers and placements are given in that frame only.
  forced.use = false;
  forced.commands.clear();
  forced.menu_responses.clear();
  forced.placements.clear();
  // The lists were cleared before this test, so last frame's presses are not given twice. Ads,
  // stance and fire keep their last values when it fails.
  if (!only_local_player<movement::Mover>(world)) return;
  const ::campaign::script::LevelRunner& r = *host.runner;
  DriveState& state = state_for(world, r);
  fill_forced_input(forced, switches(world), state.placed, script_time(world, r),
                    world.resource<eng::Time>().delta_secs());
}

void campaign_drive_walk(eng::World& world) {
  auto& host = world.resource_mut<::campaign::script::ScriptRunnerState>();
  if (!host.runner) return;
  ::campaign::script::LevelRunner& r = *host.runner;
  std::optional<eng::Entity> player;
  std::size_t players = 0;
  for (auto [e, tf, view] :
       world.query<const eng::Transform, const movement::ViewAngles>(eng::With<movement::LocalPlayer>{})) {
    player = e;
    ++players;
  }
  if (players != 1) return;
  const DriveSwitches& sw = switches(world);
  const double t = script_time(world, r), dt = world.resource<eng::Time>().delta_secs();
  // The walk comes first; with both switches set, the follow starts from the position the walk has
  // just written.
  if (sw.walk) {
    const std::vector<lvl::Vec3> points = parse_walk_points(*sw.walk);
    if (const auto p = walk_point(points, t))
      if (auto* tf = world.get_mut<eng::Transform>(*player)) {
        tf->translation = ::campaign::script::level_to_game(*p);
        // The player is put one inch above the level's point.
        tf->translation.y += kInch;
      }
  }
  if (sw.follow) {
    const FollowConfig cfg = parse_follow(*sw.follow, sw.follow_speed, sw.rush);
    DriveState& state = state_for(world, r);
    if (auto* tf = world.get_mut<eng::Transform>(*player)) {
      lvl::Vec3 p = ::campaign::script::game_to_level(tf->translation);
      // Takes off the inch that is added again below. follow_step also returns a position when the
      // player has not moved, so without this he would rise an inch every frame.
      p[2] -= 1.0f;
      if (const auto moved = follow_step(r.level, r.vm, state.follower, cfg, p, t, dt)) {
        tf->translation = ::campaign::script::level_to_game(*moved);
        tf->translation.y += kInch;
      }
    }
  }
}

void campaign_drive_aim(eng::World& world) {
  const auto& host = world.resource<::campaign::script::ScriptRunnerState>();
  if (!host.runner) return;
  const ::campaign::script::LevelRunner& r = *host.runner;
  const auto player = only_local_player<combat::Pawn>(world);
  if (!player) return;
  aim_driver_step(world, r, switches(world), *player, script_time(world, r), world.resource<eng::Time>().delta_secs());
}

void CampaignDrivePlugin::build(eng::App& app) {
  // The environment is read once, here; later changes to the switches have no effect on the
  // running program.
  const DriveSwitches sw = DriveSwitches::from_environment();
  if (!sw.drives_input() && !sw.drives_walk() && !sw.drives_aim()) return;
  // Inserted only when at least one system will be added; those systems read the resource without
  // checking for it.
  app.insert_resource(sw);
  app.init_resource<DriveState>();
  // The schedules, presses and placements of the frame, ahead of the
  // player's input into the level, which reads them with the level's frame
  // (where the campaign read the switches itself).
  if (sw.drives_input())
    app.add_systems(eng::Update, campaign_drive_input)
        .in_set(state::Step::Players)
        .in_set(::campaign::CampaignSet::Ticked)
        .after(::campaign::script::ScriptOrder::CampaignLevelStart)
        .before(::campaign::input::InputOrder::CampaignPlayerInput)
        .after(splitscreen::InputGathered::Gather)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning, DriveSwitches>()
        .reads<eng::Time, movement::Mover, ::campaign::script::ScriptRunnerState>()
        .writes<::campaign::input::ForcedInput, DriveState>();
  // The walk and follow at the head of the level's frame, before the
  // player's pose is mirrored into the level.
  if (sw.drives_walk())
    app.add_systems(eng::Update, campaign_drive_walk)
        .in_set(state::Step::Players)
        .in_set(::campaign::CampaignSet::Ticked)
        .after(::campaign::player_state::PlayerStateOrder::CampaignPlayerStateSync)
        .before(::campaign::script::ScriptOrder::RunLevelScripts)
        .after(splitscreen::InputGathered::Gather)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning, DriveSwitches>()
        .reads<eng::Time, movement::ViewAngles>()
        .writes<eng::Transform, ::campaign::script::ScriptRunnerState, DriveState>();
  // The aim after the level's stage step, before the brush models move.
  if (sw.drives_aim())
    app.add_systems(eng::Update, campaign_drive_aim)
        .in_set(state::Step::Players)
        .in_set(::campaign::CampaignSet::Ticked)
        .after(::campaign::script::ScriptOrder::RunScriptRuntime)
        .before(::campaign::script::ScriptOrder::CampaignBrushModels)
        .after(splitscreen::InputGathered::Gather)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning, DriveSwitches>()
        .reads<combat::Pawn, eng::Time, eng::Transform, ::campaign::script::ScriptRunnerState>()
        .writes<::campaign::input::HeldTrigger, movement::ViewAngles>();
}

}  // namespace harness::campaign
