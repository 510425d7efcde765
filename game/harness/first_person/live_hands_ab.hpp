#pragma once
// The live-hands A/B run (TARNWICK_LIVEHANDS_AB): the same scripted scene
// filmed twice, hands off then on, a screenshot every tenth of a second,
// then the program quits. TARNWICK_LIVEHANDS_STAIRS walks the nearest
// stairs, TARNWICK_LIVEHANDS_WALL faces a wall; without them the scene is a
// short combat drill on the spot.
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace eng {
class World;
namespace physics {
class CollisionWorld;
}
}  // namespace eng

namespace harness::first_person {

// Inserted when TARNWICK_LIVEHANDS_AB is set: the screenshot folder.
struct LiveHandsScenario {
  std::string folder;
};

struct ScenarioScenes {
  bool stairs = false, wall = false;
};
// Phase length and the phase time of the first screenshot, seconds.
float scenario_phase_length(ScenarioScenes scenes);
float scenario_shot_start(ScenarioScenes scenes);

// What the run holds at phase time u.
struct ScenarioInputs {
  bool forward = false, sprint = false, jump = false, reload = false, fire = false, aim = false;
  friend bool operator==(const ScenarioInputs&, const ScenarioInputs&) = default;
};
ScenarioInputs scenario_inputs(ScenarioScenes scenes, float u);

// "a_004.5.png": the phase letter and the phase time, one decimal, five characters.
std::string scenario_shot_name(bool phase_b, float u);

// Neighbouring heights that rise by 5 in or more and less than 14 in.
int count_stair_rises(std::span<const float> heights);

struct StairFoot {
  glm::vec3 foot{0.0f};
  float yaw = 0.0f;
};
// The stair foot nearest `position` on a 16 in grid of 121 x 121 points;
// `base` is the height the floor probes start from (eye level).
std::optional<StairFoot> find_stairs(const eng::physics::CollisionWorld& space, glm::vec3 position, float base);

struct WallFacing {
  float distance = 0.0f;  // along `direction` to the wall, metres
  glm::vec3 direction{0.0f};
  float yaw = 0.0f;
};
// The nearest wall more than 40 in and at most 400 in from `eye` that faces
// the ray, among 48 horizontal directions.
std::optional<WallFacing> find_wall(const eng::physics::CollisionWorld& space, glm::vec3 eye);

void live_hands_scenario(eng::World& world);
// Registers the run when TARNWICK_LIVEHANDS_AB is set.
void live_hands_add_scenario(eng::App& app);
struct LiveHandsAbPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::first_person
