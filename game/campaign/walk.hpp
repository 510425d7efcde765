#pragma once
// Two systems that carry the level scripts' wishes into the game world:
// scripted actors walk to the goals the scripts give them along the bots'
// navigation graph, and the parts of the map's script brush models follow
// the level records that the scripts move, turn, hide and make (not) solid.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "lsc/level/level.hpp"

namespace campaign::script {

// A scripted actor's goal: the route over the navigation graph (empty until
// planned), the next node to reach, the goal point (engine metres) and the
// time before which no new plan is made.
struct Goal {
  std::vector<std::uint32_t> path;
  std::uint64_t next = 0;
  glm::vec3 goal{0};
  float replan_at = 0;
};

// On an actor's pawn while the level holds it on a link: it does not walk.
struct HeldByLink {};

// What the walk needs of the navigation graph.
struct WalkNav {
  std::function<std::optional<std::uint32_t>(glm::vec3)> nearest;
  std::function<std::vector<std::uint32_t>(std::uint32_t, std::uint32_t)> route;  // empty: none
  std::function<glm::vec3(std::uint32_t)> position;
};
struct WalkStep {
  float forward = 0;
  std::optional<float> yaw;  // none: the view stays
  bool arrived = false;
};
// One frame of a pawn's walk to its goal (distances in x and z only).
WalkStep goal_walk_step(Goal& goal, glm::vec3 position, const WalkNav& nav, float now);
void campaign_actor_walk(eng::World& world);

// The pose a script brush model's parts take from its level record.
struct BrushPose {
  lsc::level::Vec3 origin{}, angles{};
  eng::Visibility visibility = eng::Visibility::Inherited;
  bool solid = true;
  friend bool operator==(const BrushPose&, const BrushPose&) = default;
};
// Brush model number -> pose, from every record whose model is "*" and a
// number (the later record of a number wins).
std::map<std::uint64_t, BrushPose> brush_table(const lsc::level::LevelState& level);
// The records whose model is exactly "*" and the number, for the trace:
// classname, id, angles and whether a rotation is under way.
struct BrushEntitySummary {
  std::string classname;
  std::uint64_t id = 0;
  lsc::level::Vec3 angles{};
  bool rotating = false;
};
std::vector<BrushEntitySummary> level_brush_entities(const lsc::level::LevelState& level, std::uint64_t number);
// The trace line of one brush model.
std::string brush_trace_line(std::uint64_t number, const std::map<std::uint64_t, BrushPose>& table, std::size_t parts,
                             const std::vector<BrushEntitySummary>& ents);
void campaign_brush_models(eng::World& world);

}  // namespace campaign::script
