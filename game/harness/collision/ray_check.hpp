#pragma once
// A developer check of the world colliders: with TARNWICK_RAYTEST set to
// entries "x1, y1, z1, x2, y2, z2" (inches, outside-game axes) separated by
// semicolons, the rays are cast once, 8 seconds into the game, against the
// World, ShotClip and Hitbox layers, and each logs what it hit:
//   "raytest 0, 0, 100, 0, 0, -100: hit at (0.0, 0.0, 0.0) LayerMask(2)"
//   "raytest ...: clear"
// (The colliders' poses follow their transforms through the physics
// module's own sync_collider_poses.)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/collision/layers.hpp"

namespace harness::collision {

inline constexpr std::uint32_t kRayTestMask = ::collision::kMaskWorldShotClipHitbox;
inline constexpr float kRayTestDelaySecs = 8.0f;

struct RayTestEntry {
  std::string text;  // the entry as written, trimmed
  glm::vec3 from{0.0f}, to{0.0f};  // inches, outside-game axes
};

// The entries with exactly six numbers; others are dropped.
std::vector<RayTestEntry> parse_ray_test(std::string_view spec);
// The log line of one entry against the world's colliders; none for a ray
// of zero or non-finite length.
std::optional<std::string> ray_test_line(const eng::World& world, const RayTestEntry& entry);

// System of the per-frame update: runs the check once per process.
void ray_test(eng::World& world);

}  // namespace harness::collision
