#pragma once
// The world's collision vocabulary: the collision layers the map's colliders
// join, the outside game's content and surface flags as the program uses
// them, and the components and resource the map load puts on its colliders.
//
// Every world collider is static, has filters 0 (it never queries anything
// itself) and memberships from `Layer` (layers.hpp, with the masks queries
// pick what they see by).
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/entity.hpp"
#include "game/collision/layers.hpp"

namespace collision {

// Content flags (brush contents and material content flags share them).
inline constexpr std::uint32_t kContentSolid = 0x1;
inline constexpr std::uint32_t kContentFoliage = 0x2;
inline constexpr std::uint32_t kContentGlass = 0x10;
inline constexpr std::uint32_t kContentBlocksSight = 0x1000;
inline constexpr std::uint32_t kContentShotClip = 0x2000;
inline constexpr std::uint32_t kContentPlayerClip = 0x10000;
inline constexpr std::uint32_t kContentMantle = 0x1000000;

// Surface flags of a material.
inline constexpr std::uint32_t kSurfaceLadder = 0x8;
inline constexpr std::uint32_t kSurfaceClimbOver = 0x4000000;

// A material's surface type: an index into terrain::kSurfaceNames (29 names;
// 29 to 31 name no surface).
constexpr std::uint8_t surface_type_of(std::int32_t surface_flags) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(surface_flags) >> 20) & 0x1F);
}

// The surface type of each axis-aligned face of a collider's brush, in the
// outside game's axes, ordered -x, -y, -z, +x, +y, +z.
struct Surfaces {
  std::array<std::uint8_t, 6> faces{};
  friend bool operator==(const Surfaces&, const Surfaces&) = default;
};

// The face entry a hit with this engine-space normal reads: the normal is
// turned back to the outside game's axes (x, -z, y); the axis of the largest
// magnitude wins (y over x on a tie, z over either); positive components read
// entry 3 + axis, negative ones entry axis.
std::size_t surface_face_for_normal(glm::vec3 engine_normal);
// The surface name of a hit on a collider with these surfaces; an entry above
// 28 reads as "default".
std::string_view surface_name_for_hit(const Surfaces& surfaces, glm::vec3 engine_normal);

// A mantle brush's collider; `over` when the mantle climbs over the ledge
// rather than onto it.
struct MantleSurface {
  bool over = false;
  friend bool operator==(const MantleSurface&, const MantleSurface&) = default;
};

// Marks a brush collider whose materials are ladders.
struct Ladder {
  friend bool operator==(const Ladder&, const Ladder&) = default;
};

// For every brush collider of the map, that brush's bounding planes: normal in
// engine axes (xyz) and distance in metres (w); a point p is inside when
// dot(n, p) - w <= 0 for every plane. Replaced by each map load.
struct BrushPlanes {
  std::unordered_map<eng::Entity, std::vector<glm::vec4>> planes;
};

}  // namespace collision
