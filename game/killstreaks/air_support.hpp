#pragma once
// The helicopter's shared records that the streak core reads: the route
// table (earning asks whether the map has entry routes), the pending calls
// (the call-in appends to them), the helicopter component (a second call
// while one flies is refused; entering a match despawns them) and the
// shot-down message. The helicopter's own module fills them.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/killstreaks/records/helicopter.hpp"

namespace killstreaks::helicopter {

// One point of a route.
struct HeliNode {
  std::optional<std::size_t> next;                // the point this one's target names
  std::optional<float> delay;                     // seconds to wait here
  std::optional<std::pair<float, float>> speed;   // miles per hour and per second
  glm::vec3 position{0.0f};                       // metres
  float yaw = 0.0f;                               // radians
  friend bool operator==(const HeliNode&, const HeliNode&) = default;
};

// The map's routes (replaced whole each time a match loads).
struct HeliPaths {
  std::vector<HeliNode> nodes;
  std::vector<std::size_t> starts;       // entry routes
  std::vector<std::size_t> loop_starts;  // loop routes
  std::vector<glm::vec3> leave_points;   // exits, metres
  std::vector<std::size_t> crash_starts; // crash routes
  friend bool operator==(const HeliPaths&, const HeliPaths&) = default;
};

// Pending helicopter calls, in call order.
struct Call {
  eng::Entity pawn;
  std::uint8_t team = 0;
  friend bool operator==(const Call&, const Call&) = default;
};
struct Calls {
  std::vector<Call> list;
};

// The helicopter entity's component `Helicopter` is in heli_component.hpp.

// Message: a helicopter was shot down by `attacker`.
struct ShotDown {
  eng::Entity attacker;
};

}  // namespace killstreaks::helicopter
