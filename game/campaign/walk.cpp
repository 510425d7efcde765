/*
 * Turns the level scripts' state into movement input and brush poses, once per call of each
 * system. For actors, campaign_actor_walk wraps the navigation graph in three functions and hands
 * them to goal_walk_step, which plans and advances the route kept in Goal and returns the step
 * that the system writes into the pawn's input and view. For brush models, campaign_brush_models
 * condenses the level's records into a table by model number and poses the world's parts from it.
 * The level is only read here, so data flows from the level to the world and not back.
 */
#include "game/campaign/walk.hpp"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/nav.hpp"
#include "game/campaign/script.hpp"
#include "game/combat/dead.hpp"
#include "game/models/units.hpp"
#include "game/movement/mover.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/brush_parts.hpp"
#include "game/world/build_world.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;
// Must stay below the spacing at which skipping a node would matter: a node counts as reached
// anywhere within this radius, and the walker then turns to the next one.
constexpr float kReachNode = 0.6096f;  // 24 game units
constexpr float kArrive = 0.8128f;     // 32 game units
constexpr std::uint64_t kRouteBudget = 20000;

// Height is left out, so an actor directly above or below its goal counts as being at it.
float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string vec_text(const lvl::Vec3& v) { return fmt::format("({}, {}, {})", v[0], v[1], v[2]); }

}  // namespace

// Works on the Goal and the three functions alone, without touching the world, so it can be run on
// a made-up graph. A route once found is kept: changing goal.goal does not replan while path is
// non-empty, so whoever sets a new goal must also clear path for a new route to be planned.
WalkStep goal_walk_step(Goal& goal, glm::vec3 position, const WalkNav& nav, float now) {
  if (goal.path.empty() && now >= goal.replan_at) {
    // Set before the search, so that a failed one also waits a second. With planning at 10.0 and
    // no route found, the next try comes at 11.0; until then the actor heads straight for the
    // goal.
    goal.replan_at = now + 1.0f;
    const auto from = nav.nearest(position), to = nav.nearest(goal.goal);
    if (from && to) {
      // When both ends fall on the same node, the route is that single node and no search is run.
      // An empty result from route leaves path empty, which is what triggers the later retry.
      goal.path = *from == *to ? std::vector<std::uint32_t>{*from} : nav.route(*from, *to);
      goal.next = 0;
    }
  }
  // Past the last node, or with no route at all, the waypoint is the goal itself. With three
  // nodes, next 2 steers to the last node and next 3 to the goal.
  const glm::vec3 waypoint = goal.next < goal.path.size() ? nav.position(goal.path[goal.next]) : goal.goal;
  const float dx = waypoint.x - position.x, dz = waypoint.z - position.z;
  const float d = std::hypot(dx, dz);
  // At most one node is passed per call, and the yaw below still points at the node just reached;
  // the turn to the next one comes with the next call. The bound keeps next from growing once the
  // route is used up.
  if (d < kReachNode && goal.next < goal.path.size()) ++goal.next;
  // With the route used up, nearer than 32 units to the goal is there.
  if (goal.next >= goal.path.size() && flat_distance(goal.goal, position) < kArrive) return {0.0f, std::nullopt, true};
  WalkStep step;
  step.forward = 1.0f;
  // Yaw 0 looks along -z, hence both signs: a waypoint at x -5 gives atan2(5, 0), a quarter turn
  // of about 1.5708. Practically on top of the waypoint there is no usable direction, so yaw stays
  // empty and the view is kept.
  if (d > 0.001f) step.yaw = std::atan2(-dx, -dz);
  return step;
}

// Without a navigation graph nothing is written at all, so the actors keep whatever input they
// had.
void campaign_actor_walk(eng::World& world) {
  const auto* graph = world.try_resource<bots::nav::NavGraph>();
  if (!graph) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const WalkNav nav{
      [&](glm::vec3 p) { return bots::nav::nav_nearest_node(*graph, p); },
      [&](std::uint32_t a, std::uint32_t b) {
        // A failed search becomes an empty route, which goal_walk_step reads as "none, try again
        // later".
        return bots::nav::nav_find_path_tls(*graph, a, b, kRouteBudget).value_or(std::vector<std::uint32_t>{});
      },
      [&](std::uint32_t n) { return n < graph->nodes.size() ? graph->nodes[n].pos : glm::vec3(0); },
  };
  // Pawns that are frozen, dead or held by a link are skipped entirely: their input is not cleared
  // here, and their route and replan time stay as they were for when they walk again.
  for (auto [e, goal, tf, input, view] :
       world.query<eng::Mut<Goal>, const eng::Transform, eng::Mut<movement::MoveInput>, eng::Mut<movement::ViewAngles>>(
           eng::Without<movement::Frozen>{}, eng::Without<movement::Dead>{}, eng::Without<HeldByLink>{})) {
    const WalkStep step = goal_walk_step(goal, tf.translation, nav, now);
    input.forward = step.forward;
    input.right = 0.0f;
    // Walking to a goal switches sprint off each frame; on arrival only forward and right are set
    // to zero and sprint is left as it is.
    if (!step.arrived) input.sprint = false;
    if (step.yaw) view.yaw = *step.yaw;
  }
}

std::map<std::uint64_t, BrushPose> brush_table(const lvl::LevelState& level) {
  std::map<std::uint64_t, BrushPose> out;
  for (const lvl::LevelEntity& e : level.entities) {
    const auto n = world::brush_model_number(e.model);
    if (!n) continue;
    // Assignment rather than insertion is what lets a later record of the same number replace an
    // earlier one. A record that is not hidden gives Inherited, so the part still follows its
    // parent's visibility.
    out[*n] = {e.origin, e.angles, e.hidden ? eng::Visibility::Hidden : eng::Visibility::Inherited, e.solid};
  }
  return out;
}

// Compares the model text itself instead of parsing it, so it is stricter than brush_table: a
// record with model "*+7" fills entry 7 of the table but is not listed for number 7. It also lists
// every duplicate, where the table keeps one.
std::vector<BrushEntitySummary> level_brush_entities(const lvl::LevelState& level, std::uint64_t number) {
  std::vector<BrushEntitySummary> out;
  const std::string model = fmt::format("*{}", number);
  for (const lvl::LevelEntity& e : level.entities)
    if (e.model == model)
      out.push_back({e.classname, e.id, e.angles, e.rotate_state.mode != lvl::RotateMode::Idle});
  return out;
}

// A number without a table entry prints "None" for the level, while the part count and the record
// list are still printed, so a mismatch between level and world shows in one line.
std::string brush_trace_line(std::uint64_t number, const std::map<std::uint64_t, BrushPose>& table, std::size_t parts,
                             const std::vector<BrushEntitySummary>& ents) {
  std::string entry = "None";
  if (const auto it = table.find(number); it != table.end())
    entry = fmt::format("Some(origin {}, angles {}, {}, {})", vec_text(it->second.origin), vec_text(it->second.angles),
                        it->second.visibility == eng::Visibility::Hidden ? "hidden" : "shown",
                        it->second.solid ? "solid" : "not solid");
  std::vector<std::string> list;
  for (const BrushEntitySummary& s : ents)
    list.push_back(fmt::format("(\"{}\", {}, {}, {})", s.classname, s.id, vec_text(s.angles), s.rotating));
  return fmt::format("brush *{}: level {}, parts {}, ents [{}]", number, entry, parts, fmt::join(list, ", "));
}

// Does nothing until a level runner exists. The table is rebuilt from the level's records on every
// call, so script changes need no change tracking.
void campaign_brush_models(eng::World& world) {
  const auto* host = world.try_resource<ScriptRunnerState>();
  if (!host || !host->runner) return;
  const lvl::LevelState& level = host->runner->level;
  const std::map<std::uint64_t, BrushPose> table = brush_table(level);

  // Once a second of the level's clock, in whichever frame crosses it.
  const double t = level.time;
  const auto* time = world.try_resource<eng::Time>();
  const double dt = time ? time->delta_secs() : 0.0;
  // The whole second changes when the clock passes it: at t 5.01 with a frame of 0.02 the floors
  // are 5 and 4, so the line is logged; at 5.03 both are 5 and it is not. Without a Time resource
  // dt is 0 and nothing is logged.
  if (const auto v = base::env_text("TARNWICK_BRUSH_TRACE"); v && std::floor(t) != std::floor(t - dt))
    if (const auto n = world::brush_model_number("*" + *v)) {
      std::size_t parts = 0;
      for (auto [e, part] : world.query<const world::ScriptBrushPart>())
        if (part.brush_model == *n) ++parts;
      eng::log::info("{}", brush_trace_line(*n, table, parts, level_brush_entities(level, *n)));
    }

  // Parts whose number has no record get no pose, which leaves them where they are. The others
  // have origin and angles converted from the level's game units and axes to the engine's.
  world::pose_brush_parts(world, [&](std::uint64_t model) -> std::optional<world::BrushPartPose> {
    const auto it = table.find(model);
    if (it == table.end()) return std::nullopt;
    const BrushPose& pose = it->second;
    return world::BrushPartPose{
        std::pair{models::game_pos_to_engine(pose.origin[0], pose.origin[1], pose.origin[2]),
                  models::angles_to_quat(pose.angles[0], pose.angles[1], pose.angles[2])},
        pose.visibility, pose.solid};
  });
}

}  // namespace campaign::script
