#pragma once
// The rain occlusion map: for the ground around the camera, how far down
// rain falls, in half-metre cells filled by downward ray casts against the
// world's collision, nearest cells first. A table of 128 x 128 slots tiles
// the plane every 64 m; a slot is valid for a point only while it holds that
// point's own cell.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/render/image.hpp"

namespace weather::occlusion {

inline constexpr std::uint32_t kSide = 128;
inline constexpr std::uint32_t kSlots = kSide * kSide;
inline constexpr float kNoHeight = -1000000.0f;  // at or below: nothing known
inline constexpr std::uint32_t kCastsPerFrame = 384;

struct RainCell {
  std::int32_t x = INT32_MIN, z = INT32_MIN;
  float height = kNoHeight;
};

// The cell of a coordinate: floor(2 v), saturating, NaN giving 0.
std::int32_t cell_of(float v);
// The slot of a cell: both coordinates modulo 128.
std::uint32_t slot_of(std::int32_t cx, std::int32_t cz);

// Resource, one per match.
struct RainMap {
  std::vector<RainCell> cells = std::vector<RainCell>(kSlots);  // in slot order
  std::vector<glm::ivec2> order;  // offsets by distance; empty until built
  // The heights as a 128 x 128 one-channel float image (texel i + 128 j
  // holds slot i + 128 j), for the rain shader's texel loads; none without
  // an image store.
  eng::Handle<eng::Image> image;
  bool dirty = false;  // a cell changed since the last upload

  void store(std::int32_t cx, std::int32_t cz, float height);
  // The record of this cell, or null when its slot holds another cell.
  const RainCell* cell(std::int32_t cx, std::int32_t cz) const;
};

// The map's image at creation: every texel kNoHeight.
eng::Image rain_map_image();
// Copies every slot's height into `image` (little-endian f32 per texel).
void write_heights(const RainMap& map, eng::Image& image);

// Every offset of -64..63 on both axes, nearest first (stable by dz, then dx).
std::vector<glm::ivec2> cast_order();

// Whether rain reaches p: its cell is known and lies below p.y + 0.3.
bool open_to_rain(const RainMap* map, glm::vec3 p);

// One frame of filling: up to 384 cells nearest the camera at `camera`, each
// cast by `cast` (cell centre x, z and the camera's height; returns the
// height). Returns the number of casts.
template <class Cast>
std::uint32_t fill_step(RainMap& map, glm::vec3 camera, Cast&& cast) {
  const std::int32_t ux = cell_of(camera.x), uz = cell_of(camera.z);
  std::uint32_t k = 0;
  for (const glm::ivec2 d : map.order) {
    if (k >= kCastsPerFrame) break;
    const std::int32_t cx = ux + d.x, cz = uz + d.y;
    if (map.cell(cx, cz)) continue;
    map.store(cx, cz, cast((float(cx) + 0.5f) * 0.5f, (float(cz) + 0.5f) * 0.5f));
    ++k;
  }
  return k;
}

// The weather plugin's system: builds the map in its first frame, then fills it around the main camera.
void update_rain_map(eng::World& world);

}  // namespace weather::occlusion
