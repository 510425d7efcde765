#pragma once
// Lag compensation's part in the shot scene: online play keeps a pose
// history for every pawn and a view tick for every remote shooter, and the
// fire system asks for them through this hook (resource, optional; the
// network play fills it). A remote shooter's shots then meet the hit boxes
// where their pawns stood at that tick.
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace weapons {

// A pawn's recorded pose at a past tick: its feet, yaw, lean and stance
// (255 when the history holds no pose there).
struct RewoundPose {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  float lean = 0.0f;
  std::uint8_t stance = 0;
};

struct ShotRewind {
  // The tick a shooter's shots are judged at; none judges them against the
  // poses of this tick.
  std::optional<float> (*view_tick)(const eng::World& world, eng::Entity shooter) = nullptr;
  // A pawn's pose at a tick; none when it keeps no history (its boxes are
  // then met where they stand).
  std::optional<RewoundPose> (*pose_at)(const eng::World& world, eng::Entity pawn, float tick) = nullptr;
};

}  // namespace weapons
