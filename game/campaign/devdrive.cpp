/*
 * Drives the player from environment variables during a campaign level: it moves him along fixed
 * points or behind an actor, turns his view, holds his trigger, answers menus and adds command
 * names, and it reports the script state as text lines. The drive functions and the aim step read
 * the variables, and smaller functions parse the text and work out one frame's step. What must
 * last between frames (trail, path, placed bits, held trigger) is kept by the runner, the caller
 * or the player entity. Level positions are in inches with z up, world positions in metres with y
 * up, so values are converted wherever the two meet.
 */
#include "game/campaign/devdrive.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/split.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "game/campaign/script.hpp"
#include "game/movement/mover.hpp"
#include "game/player/main_camera.hpp"

namespace campaign::devdrive {
namespace {

namespace lvl = lsc::level;
constexpr float kInch = 0.0254f;

using base::split;
std::string_view trim(std::string_view s) { return base::trim_ascii(s); }

// Parsed as a 32-bit float and then widened, so times carry float precision. Text that is no
// number gives nullopt, which callers take as "skip this entry" or "keep the default".
std::optional<double> number(std::string_view s) {
  const auto v = base::parse_f32(trim(s));
  return v ? std::optional<double>(*v) : std::nullopt;
}

// The numbers of a comma list; words that are not numbers are skipped.
std::vector<float> numbers(std::string_view s) {
  // Because bad words vanish, callers check the count afterwards: "1,x,3" yields two numbers and
  // is refused as a point, while "1,x,2,3" yields three and is accepted.
  std::vector<float> out;
  for (std::string_view w : split(s, ','))
    if (const auto v = base::parse_f32(trim(w))) out.push_back(*v);
  return out;
}

std::string inches(const lvl::Vec3& v) {
  return fmt::format("({}, {}, {})", std::lround(v[0]), std::lround(v[1]), std::lround(v[2]));
}
template <class T>
std::string opt_text(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", *v) : std::string("None");
}
std::string anim_text(const std::optional<lvl::AnimSlot>& slot, double t) {
  if (!slot) return "None";
  return fmt::format("Some((\"{}\", {:.2}))", slot->name, lvl::anim_play_fraction(*slot, t));
}

// 1.27 m is 50 inches above the actor's origin.
glm::vec3 aim_point_of(const lvl::LevelEntity& e) { return script::level_to_game(e.origin) + glm::vec3(0, 1.27f, 0); }

float flat_inches(const lvl::Vec3& a, const lvl::Vec3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
float inches_3d(const lvl::Vec3& a, const lvl::Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Moves `p` toward `to` by at most `budget` inches; true when it got there.
bool step_toward(lvl::Vec3& p, const lvl::Vec3& to, float& budget) {
  const float d = inches_3d(p, to);
  // Arriving is tested first, so the division below runs only when d is greater than the budget
  // and, with a positive budget, never by zero. What is left of the budget carries on to the next
  // point.
  if (d <= budget) {
    p = to;
    budget -= d;
    return true;
  }
  // With 10 inches to go and a budget of 4, each axis covers 0.4 of its remaining way.
  for (int i = 0; i < 3; ++i) p[i] += (to[i] - p[i]) * (budget / d);
  budget = 0;
  return false;
}

// The index of the point nearest to `p` (the first of equals), by `dist`.
template <class Points, class Dist>
std::optional<std::size_t> nearest_index(const Points& points, Dist dist) {
  std::optional<std::size_t> best;
  float best_d = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = dist(points[i]);
    // The strict comparison keeps the earlier of two equally near points; an empty list leaves the
    // result empty.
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
    // The reached goal stays in the path so that the caller can still compare path.back() with its
    // goal and needs no new route while the goal is the same.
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

// True in the one frame whose span (t - dt, t] holds s. For s = 2 and dt = 0.05 the frame at t =
// 2.0 fires, and the frame at 2.05 does not because 2.0 < 2 is false.
bool fires(double t, double dt, double s) { return t >= s && t - dt < s; }

// Points are separated by ';' and their coordinates by ','. An entry that doesn't leave exactly
// three numbers is dropped, which moves the later points to earlier time slots.
std::vector<lvl::Vec3> parse_walk_points(std::string_view text) {
  std::vector<lvl::Vec3> out;
  for (std::string_view p : split(text, ';')) {
    const std::vector<float> n = numbers(p);
    if (n.size() == 3) out.push_back({n[0], n[1], n[2]});
  }
  return out;
}

std::optional<lvl::Vec3> walk_point(std::span<const lvl::Vec3> points, double t) {
  if (points.empty()) return std::nullopt;
  // Each point lasts four seconds and the last one holds from then on: with three points, t = 5
  // gives index 1 and t = 60 gives index 2. The limit is compared as a double, before the cast, so
  // a large time never becomes an out-of-range index.
  const double slot = t < 0 ? 0.0 : std::floor(t * 0.25);
  const std::size_t i = slot >= static_cast<double>(points.size() - 1) ? points.size() - 1 : static_cast<std::size_t>(slot);
  return points[i];
}

std::vector<PlaceEntry> parse_place_entries(std::string_view text) {
  std::vector<PlaceEntry> out;
  for (std::string_view e : split(text, ';')) {
    const std::size_t at = e.find('@');
    PlaceEntry p;
    p.numbers = numbers(e.substr(0, at));
    // An entry without '@' or with an unreadable time is still returned, but has no time;
    // place_step then passes over it.
    if (at != std::string_view::npos) p.time = number(e.substr(at + 1));
    out.push_back(std::move(p));
  }
  return out;
}

// Takes entries of the form "x,y,z,yaw@time". The text is parsed anew on each call, and the
// caller's `placed` bits are what keep an entry from being requested again.
void place_step(lvl::LevelState& level, std::uint32_t& placed, std::string_view text, double t) {
  const std::vector<PlaceEntry> entries = parse_place_entries(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlaceEntry& p = entries[i];
    const std::uint32_t bit = 1u << (i % 32);
    // The time is a lower bound and not a fires() window, so an entry whose moment was missed is
    // still carried out on the next call.
    if ((placed & bit) || !p.time || t < *p.time || p.numbers.size() != 4) continue;
    placed |= bit;
    const auto& n = p.numbers;
    // Both changes are queued as script calls on the player, position before angles; nothing moves
    // here. The angles are (0, yaw, 0), so a placement also levels the pitch.
    level.requests.push_back(lvl::req::Call{lvl::PLAYER_ID, "setorigin", {lsc::ScriptValue::of_vector(n[0], n[1], n[2])}});
    level.requests.push_back(lvl::req::Call{lvl::PLAYER_ID, "setplayerangles", {lsc::ScriptValue::of_vector(0, n[3], 0)}});
    eng::log::info("campaign: placed the player at [{}]", fmt::join(n, ", "));
  }
}

bool use_fires(std::string_view times, double t, double dt) {
  for (std::string_view w : split(times, ','))
    if (const auto s = number(w); s && fires(t, dt, *s)) return true;
  return false;
}

void append_driver_commands(std::vector<std::string>& out, bool fire, std::optional<std::string_view> ads,
                            std::optional<std::string_view> command, double t, double dt) {
  // One press whenever a half-second boundary is crossed: from 0.97 to 1.02 the doubled time goes
  // from 1.94 to 2.04, so its floor changes. aim_driver_step starts holding the trigger at the
  // same boundaries.
  if (fire && std::floor(2 * t) != std::floor(2 * (t - dt))) out.emplace_back("+attack");
  // Only the start of a "from-to" window counts here: "3-8" presses once at 3. The three names are
  // those the right mouse button gives, in the same order.
  if (ads)
    if (const auto s = number(ads->substr(0, ads->find('-'))); s && fires(t, dt, *s))
      for (const char* c : {"+speed_throw", "+toggleads_throw", "+speed"}) out.emplace_back(c);
  if (command)
    for (std::string_view e : split(*command, ',')) {
      const std::size_t at = e.find('@');
      if (at == std::string_view::npos) continue;
      const std::string_view name = trim(e.substr(0, at));
      // An entry without a name or a readable time adds nothing; the others are added in text
      // order, which is the order in which they are carried out.
      if (const auto s = number(e.substr(at + 1)); s && !name.empty() && fires(t, dt, *s)) out.emplace_back(name);
    }
}

// Reads "name@start". An unreadable start becomes 0, while a missing or unreadable speed leaves
// the config's default in place.
FollowConfig parse_follow(std::string_view follow, std::optional<std::string_view> speed, bool rush) {
  FollowConfig c;
  const std::size_t at = follow.find('@');
  c.name = std::string(follow.substr(0, at));
  if (at != std::string_view::npos) c.start = number(follow.substr(at + 1)).value_or(0.0);
  if (speed)
    if (const auto v = number(*speed)) c.speed = static_cast<float>(*v);
  c.rush = rush;
  return c;
}

// Returns the player's new level position, or nullopt when he should be left where he is. The
// order matters: the trail is recorded first, then rushing or trail walking spends the frame's
// budget, and the handling of a waiting leader comes last, from the position reached so far.
std::optional<lvl::Vec3> follow_step(lvl::LevelState& level, lsc::vm::Vm& vm, Follower& f, const FollowConfig& cfg,
                                     lvl::Vec3 p, double t, double dt) {
  const lvl::LevelEntity* leader = nullptr;
  // The first living actor whose classname contains the name leads. This is looked up each frame,
  // so when the leader dies another matching actor can take over.
  for (const lvl::LevelEntity& e : level.entities)
    if (e.kind == lvl::EntityKind::Actor && e.alive && e.classname.find(cfg.name) != std::string::npos) {
      leader = &e;
      break;
    }
  if (!leader) return std::nullopt;
  const lvl::Vec3 l = leader->origin;
  // A new trail point needs more than 8 inches of flat movement or more than 24 of height, so the
  // time of the last point tells how long the leader has stood still. Nothing is recorded while he
  // is linked.
  if (!leader->link &&
      (f.trail.empty() || flat_inches(f.trail.back().second, l) > 8 || std::fabs(f.trail.back().second[2] - l[2]) > 24))
    f.trail.emplace_back(t, l);
  // Checked after recording, so the trail already exists when the start time comes or the player's
  // own link ends.
  if (level.player_link || t < cfg.start || f.trail.empty()) return std::nullopt;

  float budget = static_cast<float>(dt) * cfg.speed;
  // A player more than 160 inches from his trail point, after a jump for instance, picks up the
  // trail at its nearest point. The trail isn't empty here, so an index is always found.
  if (f.trail_index >= f.trail.size() || inches_3d(p, f.trail[f.trail_index].second) > 160)
    f.trail_index = *nearest_index(f.trail, [&](const auto& b) { return inches_3d(p, b.second); });

  bool rushing = false;
  if (cfg.rush) {
    const std::vector<lvl::Vec3> goals = lvl::level_touch_trigger_points(level, vm);
    if (const auto g = nearest_index(goals, [&](const lvl::Vec3& v) { return inches_3d(p, v); })) {
      rushing = true;
      const lvl::Vec3 goal = goals[*g];
      if (f.path.empty() || f.path.back() != goal) {
        // Without a route the path holds only the goal, which is then approached in a straight
        // line. The goal is pushed last in either case, and that keeps the comparison above true
        // until another goal is nearest.
        f.path = lvl::level_find_path(level, p, goal).value_or(std::vector<lvl::Vec3>{});
        eng::log::info("campaign rush: from {} to {} over {} nodes", inches(p), inches(goal), f.path.size());
        f.path.push_back(goal);
      }
      walk_path(f.path, p, budget, true);
    }
  }

  // A path that still has points suspends the trail, so clearing f.path below is what hands the
  // player back to it.
  if (budget > 0 && f.path.empty() && f.trail_index + 1 < f.trail.size()) {
    // Normally he halts 48 inches short of the leader. Once the newest trail point is over 2 s old
    // the limit is 0, which no distance is below, and he walks to the end.
    const float stop = t - f.trail.back().first > 2 ? 0.0f : 48.0f;
    for (std::size_t i = f.trail_index + 1; i < f.trail.size() && budget > 0; ++i) {
      if (flat_inches(f.trail[i].second, l) < stop) break;
      // A point reached only in part ends the loop before the index moves, so the next frame heads
      // for the same point.
      if (!step_toward(p, f.trail[i].second, budget)) break;
      f.trail_index = i;
    }
  }

  bool waits = false;
  if (!rushing) {
    // Searching from the back finds the newest point at least 6 s old. If it is within 200 inches
    // of the leader he has gained no ground, even if he paces about and keeps adding points; a
    // leader who stands still is caught by the 4 s test.
    const auto old = std::find_if(f.trail.rbegin(), f.trail.rend(), [&](const auto& b) { return t - b.first >= 6; });
    const bool old_close = old != f.trail.rend() && flat_inches(old->second, l) < 200;
    waits = old_close || t - f.trail.back().first > 4;
  }
  if (waits) {
    const std::vector<lvl::Vec3> centres = lvl::level_touch_trigger_points(level, vm);
    // True for the first tenth of a second of every five, so several frames in a row may log.
    if (static_cast<std::int64_t>(std::floor(10 * t)) % 50 == 0)
      eng::log::debug("campaign follow: leader waits at {}; awaited triggers {}", inches(l), points_text(centres));
    std::optional<std::size_t> near;
    for (std::size_t i = 0; i < centres.size(); ++i) {
      // Height counts double: a trigger 800 inches away and 250 higher scores 1300 and is left
      // out. The limit is measured from the leader, but the choice among the rest goes by distance
      // from the player.
      if (flat_inches(centres[i], l) + 2 * std::fabs(centres[i][2] - l[2]) >= 1200) continue;
      if (!near || inches_3d(p, centres[i]) < inches_3d(p, centres[*near])) near = i;
    }
    if (near) {
      // The player is put straight onto the trigger whatever the budget. The old path began
      // elsewhere and is dropped.
      p = centres[*near];
      f.path.clear();
    } else {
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
        // The route is kept while the target stays within 64 inches of its end, which avoids a
        // path search each frame.
        if (f.path.empty() || flat_inches(f.path.back(), target->origin) >= 64)
          f.path = lvl::level_find_path(level, p, target->origin).value_or(std::vector<lvl::Vec3>{target->origin});
        walk_path(f.path, p, budget, false);
      } else {
        f.path.clear();
        const std::uint64_t id = target->id;
        // The clock starts when this actor first becomes the close target, and a different id
        // starts it again. After more than 5 s he is dealt his health plus one, so 150 health
        // takes 151 damage.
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
    if (const auto s = number(e.substr(at + 1))) out.emplace_back(std::string(trim(e.substr(0, at))), *s);
  }
  return out;
}

// The walk is applied before the follower, which therefore starts from the walk's position if both
// are set.
void drive_before_frame(eng::World& world, script::LevelRunner& r, eng::Entity player, double t, double dt) {
  if (const auto walk = base::env_text("TARNWICK_CAMPAIGN_WALK")) {
    const std::vector<lvl::Vec3> points = parse_walk_points(*walk);
    if (const auto p = walk_point(points, t))
      if (auto* tf = world.get_mut<eng::Transform>(player)) {
        tf->translation = script::level_to_game(*p);
        // Raises the player one inch above the level point.
        tf->translation.y += kInch;
      }
  }
  if (const auto follow = base::env_text("TARNWICK_CAMPAIGN_FOLLOW")) {
    const FollowConfig cfg = parse_follow(*follow, base::env_text("TARNWICK_CAMPAIGN_FOLLOW_SPEED"),
                                          base::env_present("TARNWICK_CAMPAIGN_RUSH"));
    if (auto* tf = world.get_mut<eng::Transform>(player)) {
      lvl::Vec3 p = script::game_to_level(tf->translation);
      // Takes off the inch added below, so that the height doesn't creep up by one inch per frame.
      p[2] -= 1.0f;
      if (const auto moved = follow_step(r.level, r.vm, r.follower, cfg, p, t, dt)) {
        tf->translation = script::level_to_game(*moved);
        tf->translation.y += kInch;
      }
    }
  }
}

void drive_menus(script::LevelRunner& r, double t, double dt) {
  if (const auto menu = base::env_text("TARNWICK_CAMPAIGN_MENU"))
    for (const auto& [response, s] : parse_menu_entries(*menu))
      if (fires(t, dt, s)) lvl::level_menu_response(r.level, r.vm, "", response);
}

void drive_before_drain(script::LevelRunner& r, double t) {
  if (const auto place = base::env_text("TARNWICK_CAMPAIGN_PLACE")) place_step(r.level, r.placed, *place, t);
}

// True when a multiple of five seconds is crossed: 9.97 to 10.02 goes from 1 to 2.
bool summary_due(double t, double dt) { return std::floor((t - dt) / 5.0) != std::floor(t / 5.0); }

// Not a pure query: it empties the level's trace lines, so each note is reported by one call only.
std::vector<std::string> script_summary_lines(script::LevelRunner& r, double t) {
  std::vector<std::string> out;
  const lvl::LevelState& level = r.level;
  std::vector<std::string> missing;
  for (const auto& [name, count] : r.vm.unknown_builtins) {
    if (missing.size() == 12) break;
    missing.push_back(fmt::format("\"{}\"", name));
  }
  std::string link = "None";
  if (const auto& l = level.player_link)
    link = fmt::format("Some(ent {}, tag {}, ride {})", l->ent, opt_text(l->tag), l->ride);
  out.push_back(fmt::format("script: t={:.0f}s {} threads, {} errors, {} staged, link {}, missing [{}]", t,
                            lsc::vm::vm_live_thread_count(r.vm), r.vm.errors.size(), r.model_ents.size(), link,
                            fmt::join(missing, ", ")));
  std::vector<std::string_view> errors;
  for (const std::string& e : r.vm.errors) {
    // Only runs of the same error are folded into one; an error that returns after a different one
    // is listed again, up to six lines in all.
    if (!errors.empty() && errors.back() == e) continue;
    if (errors.size() == 6) break;
    errors.push_back(e);
  }
  for (std::string_view e : errors) out.push_back(fmt::format("script error: {}", e));
  for (const std::string& line : r.level.trace_lines) out.push_back(fmt::format("script note: {}", line));
  r.level.trace_lines.clear();
  const bool veh = base::env_present("TARNWICK_VEH_TRACE"), ai = base::env_present("TARNWICK_AI_TRACE");
  for (const lvl::LevelEntity& e : level.entities) {
    if (veh && e.kind == lvl::EntityKind::Vehicle) {
      std::string path = "None";
      if (const auto it = level.vehicles.find(e.id); it != level.vehicles.end())
        path = fmt::format("Some(({}, {}))", it->second.on_path, it->second.speed);
      out.push_back(fmt::format("script vehicle {} {} at {} {}", e.id, e.model, inches(e.origin), path));
    }
    if (ai && e.kind == lvl::EntityKind::Actor) {
      std::string animscript = "None";
      if (const auto obj = lsc::vm::vm_entity_object(r.vm, e.id)) {
        // The running animation script is read from the actor's script object as a.script; if
        // either step is absent the text stays "None".
        const lsc::ScriptValue a = lsc::vm::vm_get_field(r.vm, *obj, "a");
        if (a.is(lsc::ValueTag::Object)) {
          const lsc::ScriptValue s = lsc::vm::vm_get_field(r.vm, a.obj(), "script");
          if (!s.is(lsc::ValueTag::Undefined)) animscript = fmt::format("Some(\"{}\")", lsc::vm_value_to_text(s));
        }
      }
      out.push_back(fmt::format("script ai {} {} {} at {} goal {} anim {} overlay {} animscript {}", e.id, e.classname,
                                e.model, inches(e.origin), e.goal_pos ? "Some" + inches(*e.goal_pos) : "None",
                                anim_text(e.anim, t), e.anim2 ? fmt::format("Some(\"{}\")", e.anim2->name) : "None",
                                animscript));
    }
  }
  if (const auto filter = base::env_text("TARNWICK_THREADS")) {
    std::size_t n = 0;
    for (const std::string& s : lsc::vm::vm_thread_summaries(r.vm)) {
      if (s.find(*filter) == std::string::npos) continue;
      // Only matching threads are counted, so the filter is applied before the limit of 20.
      if (n++ == 20) break;
      out.push_back(fmt::format("script thread: {}", s));
    }
  }
  for (const lvl::LevelEntity& e : level.entities) {
    if (e.model.find("luxurysedan") == std::string::npos) continue;
    std::vector<std::string> tags;
    // Present and wanted tags are printed side by side, so a tag the scripts asked for but the
    // model lacks can be spotted.
    for (const auto& [name, pose] : e.tags) tags.push_back(fmt::format("\"{}\"", name));
    std::vector<std::string> wanted;
    for (const std::string& w : e.wanted_tags) wanted.push_back(fmt::format("\"{}\"", w));
    out.push_back(fmt::format("script: car {} {} at {} anim {} tags [{}] wanted [{}]", e.id, static_cast<int>(e.kind),
                              inches(e.origin), anim_text(e.anim, t), fmt::join(tags, ", "), fmt::join(wanted, ", ")));
  }
  if (const auto& l = level.player_link)
    if (const lvl::LevelEntity* e = lvl::level_entity_record(level, l->ent)) {
      std::string tag = "None";
      if (l->tag)
        if (const auto it = e->tags.find(*l->tag); it != e->tags.end())
          tag = fmt::format("Some({} {})", inches(it->second.offset), inches(it->second.angles));
      out.push_back(fmt::format("script: carried by {} {} at {} {} anim {}; tag {}", e->classname, e->model,
                                inches(e->origin), inches(e->angles), anim_text(e->anim, t), tag));
    }
  return out;
}

// `best` is a starting candidate and is returned unless an actor is nearer, so searches can be
// chained.
std::optional<glm::vec3> nearest_actor_aim_point(const lvl::LevelState& level, glm::vec3 eye,
                                                 std::optional<glm::vec3> best, bool axis_only, bool ally_skip) {
  for (const lvl::LevelEntity& e : level.entities) {
    if (e.kind != lvl::EntityKind::Actor || !e.alive) continue;
    if (axis_only && e.team != "axis") continue;
    if (ally_skip) {
      // An actor with a living ally within 1100 flat inches is passed over. An ally is at distance
      // 0 from himself, so this leaves out the allies too.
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
    const glm::vec3 p = script::level_to_game(v);
    if (!best || glm::length(p - eye) < glm::length(*best - eye)) best = p;
  }
  return best;
}

// Entries read "x,y,z@from-to" with both ends included, and the first one that covers t wins. The
// dash is looked for after the '@', so "-40,0,60@3-8" keeps its negative coordinate.
std::optional<lvl::Vec3> lookat_point(std::string_view text, double t) {
  for (std::string_view e : split(text, ';')) {
    const std::size_t at = e.find('@');
    if (at == std::string_view::npos) continue;
    const std::vector<float> n = numbers(e.substr(0, at));
    const std::string_view window = e.substr(at + 1);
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
    const glm::vec3 chest = script::level_to_game(a.origin) + glm::vec3(0, 1.016f, 0);
    // The clamp keeps the nearest point between eye and target, so an ally behind the eye is
    // measured from the eye itself. With the target 10 m ahead and a chest 4 m ahead and 1 m
    // aside, u is 0.4 and the distance 1 m, under the 1.2192 m (48 inch) limit: the line is
    // blocked.
    const float u = len2 > 0 ? std::clamp(glm::dot(chest - eye, seg) / len2, 0.0f, 1.0f) : 0.0f;
    if (glm::length(chest - (eye + u * seg)) < 1.2192f) return true;
  }
  return false;
}

void aim_driver_step(eng::World& world, script::LevelRunner& r, eng::Entity player, double t, double dt) {
  const auto* tf = world.get<eng::Transform>(player);
  if (tf && base::env_present("TARNWICK_STAGE_TRACE") && std::floor(2 * t) != std::floor(2 * (t - dt))) {
    const auto* mover = world.get<movement::Mover>(player);
    std::string camera = "None";
    for (auto [e, cam] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
      camera = "Some" + inches(script::game_to_level(cam.translation()));
      break;
    }
    eng::log::info("stage: player at {} eye {:.1f} camera {}", inches(script::game_to_level(tf->translation)),
                   (mover ? mover->eye_height : 1.524f) / kInch, camera);
  }
  const bool fire = base::env_present("TARNWICK_CAMPAIGN_FIRE");
  // With neither variable set, the view and the trigger stay as they are.
  if (!fire && !base::env_present("TARNWICK_CAMPAIGN_LOOKAI")) return;
  const auto& link = r.level.player_link;
  const auto& weapon = r.level.current_weapon;
  // While linked without riding, the player is driven only if his current weapon is set and its
  // name doesn't parse as a weapon with attachments.
  if (link && !link->ride && !(weapon && !script::parse_weapon_with_attachments(*weapon))) return;
  if (!tf) return;
  const glm::vec3 eye = tf->translation + glm::vec3(0, 1.524f, 0);
  // Firing narrows the search to axis actors with no ally near; looking alone accepts any living
  // actor.
  std::optional<glm::vec3> target = nearest_actor_aim_point(r.level, eye, std::nullopt, fire, fire);
  if (!target && fire) {
    const std::vector<lvl::Vec3> points = lvl::level_damage_target_points(r.level, r.vm);
    target = nearest_level_point(points, eye, std::nullopt);
  }
  // A scheduled point replaces only where the view turns; the trigger still goes by `target`.
  std::optional<glm::vec3> look = target;
  if (const auto schedule = base::env_text("TARNWICK_CAMPAIGN_LOOKAT"))
    if (const auto p = lookat_point(*schedule, t)) look = script::level_to_game(*p);
  if (look)
    if (auto* view = world.get_mut<movement::ViewAngles>(player)) {
      const glm::vec3 d = *look - eye;
      // Yaw 0 faces -z and grows to the left: d = (-5, 0, 0) gives a quarter turn. The 0.01 floor
      // below keeps the pitch defined for a point straight above or below.
      view->yaw = std::atan2(-d.x, -d.z);
      view->pitch = std::atan(d.y / std::max(std::hypot(d.x, d.z), 0.01f));
    }
  if (!target || !fire || ally_in_line(r.level, eye, *target)) {
    set_trigger_held(world, player, false);
    return;
  }
  // Held for the first 0.3 s of each half second: at t = 1.2 the fraction is 0.4 and the trigger
  // is down, at 1.4 it is 0.8 and it is up. The releases give separate presses.
  set_trigger_held(world, player, 2 * t - std::trunc(2 * t) < 0.6);
}

bool trigger_held(const eng::World& world, eng::Entity player) {
  // A dead entity and one that never pulled the trigger both read as not held.
  const auto* trigger = world.is_alive(player) ? world.get<HeldTrigger>(player) : nullptr;
  return trigger && trigger->held;
}

void set_trigger_held(eng::World& world, eng::Entity player, bool held) {
  if (!world.is_alive(player)) return;
  if (const auto* trigger = world.get<HeldTrigger>(player)) {
    // Mutable access is taken only when the value changes. The component is first inserted by a
    // press, so releasing a trigger that was never held adds nothing.
    if (trigger->held != held) world.get_mut<HeldTrigger>(player)->held = held;
  } else if (held) {
    world.insert(player, HeldTrigger{held});
  }
}

}  // namespace campaign::devdrive
