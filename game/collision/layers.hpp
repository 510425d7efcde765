#pragma once
// The game's collision layers and masks, in one table. A collider's
// memberships are layers from here; every ray cast, shape cast and overlap
// of the game asks with a mask from here. Each mask is named after the
// layers it takes, so a call site says what it can hit:
//   spatial.cast_ray(ray, eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox))
#include <cstdint>

namespace collision {

// Collision layers, one bit each. Bit 0x01 is the engine's default
// membership (a collider given no layers).
enum class Layer : std::uint32_t {
  World = 0x02,       // solid and glass brushes, world and brush-model triangles, placed solid objects
  PlayerClip = 0x04,  // player-clip brushes and triangles, glass panes' movement blockers
  Hitbox = 0x08,      // pawns' hit boxes (and the sentry's and helicopter's)
  Mantle = 0x10,      // mantle brushes
  ShotClip = 0x20,    // shot-clip brushes and triangles, solid static-model shapes
  SightBlock = 0x40,  // sight-blocking brushes, foliage static-model shapes, placed non-solid objects
};
constexpr std::uint32_t bits(Layer l) { return static_cast<std::uint32_t>(l); }

// The masks the game's queries use, each the union of the layers in its name.
inline constexpr std::uint32_t kMaskWorld = bits(Layer::World);  // the world's static geometry
inline constexpr std::uint32_t kMaskMantle = bits(Layer::Mantle);
// What stops a pawn: walls, floors and player clips.
inline constexpr std::uint32_t kMaskWorldPlayerClip = bits(Layer::World) | bits(Layer::PlayerClip);
// What stops a thrown or placed object and the solid picks of the map editor.
inline constexpr std::uint32_t kMaskWorldShotClip = bits(Layer::World) | bits(Layer::ShotClip);
// What stops a bullet: the world, shot clips and hit boxes.
inline constexpr std::uint32_t kMaskWorldShotClipHitbox =
    bits(Layer::World) | bits(Layer::ShotClip) | bits(Layer::Hitbox);
// What blocks a look: the world, shot clips and sight blockers.
inline constexpr std::uint32_t kMaskWorldShotClipSightBlock =
    bits(Layer::World) | bits(Layer::ShotClip) | bits(Layer::SightBlock);

}  // namespace collision
