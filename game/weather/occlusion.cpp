/*
 * Keeps a wrapping table of rain heights around the main camera and answers whether rain reaches a
 * point. The first run of update_rain_map only builds the table and its image; later runs cast
 * rays through fill_step, store the results and copy the heights into the image when a cell
 * changed. Since far-apart cells share a slot, a lookup compares the cell recorded there before
 * its height is used.
 */
#include "game/weather/occlusion.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/player/main_camera.hpp"

namespace weather::occlusion {

std::int32_t cell_of(float v) {
  const float c = std::floor(2.0f * v);
  if (std::isnan(c)) return 0;
  // The float literal rounds up to 2^31, so this also catches the first value the int32 cast could
  // not hold.
  if (c >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (c <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(c);
}

std::uint32_t slot_of(std::int32_t cx, std::int32_t cz) {
  // Going through unsigned makes negative cells wrap evenly: -1 takes 127 and -128 takes 0.
  return (std::uint32_t(cx) & 127u) + 128u * (std::uint32_t(cz) & 127u);
}

void RainMap::store(std::int32_t cx, std::int32_t cz, float height) {
  cells[slot_of(cx, cz)] = {cx, cz, height};
  dirty = true;
}

const RainCell* RainMap::cell(std::int32_t cx, std::int32_t cz) const {
  const RainCell& c = cells[slot_of(cx, cz)];
  return c.x == cx && c.z == cz ? &c : nullptr;
}

eng::Image rain_map_image() {
  eng::Image im;
  im.format = eng::ImageFormat::R32Float;
  im.width = im.height = kSide;
  im.sampler = eng::ImageSampler::nearest_clamp();
  im.data.resize(std::size_t(kSlots) * 4);
  for (std::uint32_t i = 0; i < kSlots; ++i) std::memcpy(im.data.data() + 4 * i, &kNoHeight, 4);
  return im;
}

void write_heights(const RainMap& map, eng::Image& image) {
  image.data.resize(std::size_t(kSlots) * 4);
  for (std::uint32_t i = 0; i < kSlots; ++i) std::memcpy(image.data.data() + 4 * i, &map.cells[i].height, 4);
}

std::vector<glm::ivec2> cast_order() {
  std::vector<glm::ivec2> out;
  out.reserve(kSlots);
  for (int dz = -64; dz <= 63; ++dz)
    for (int dx = -64; dx <= 63; ++dx) out.push_back({dx, dz});
  std::stable_sort(out.begin(), out.end(),
                   [](glm::ivec2 a, glm::ivec2 b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; });
  return out;
}

bool open_to_rain(const RainMap* map, glm::vec3 p) {
  if (!map) return false;
  const RainCell* c = map->cell(cell_of(p.x), cell_of(p.z));
  // The blank record in slot 0 matches a cell saturated to INT32_MIN on both axes; the kNoHeight
  // test keeps it from counting as open.
  return c && c->height > kNoHeight && c->height < p.y + 0.3f;
}

void update_rain_map(eng::World& world) {
  RainMap* map = world.try_resource_mut<RainMap>();
  if (!map) {
    RainMap fresh;
    fresh.order = cast_order();
    if (auto* images = world.try_resource_mut<eng::Assets<eng::Image>>()) fresh.image = images->add(rain_map_image());
    world.commands().insert_resource(std::move(fresh));
    return;
  }
  std::optional<glm::vec3> camera;
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{}))
    if (!camera) camera = g.translation();
  if (!camera) return;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  // Rays start 60 m over the camera and run 220 m down, so a miss is stored as the ray's end, 160
  // m under the camera: a known, low height rather than kNoHeight. With the camera at 1.6 a ray
  // starts at 61.6, and a hit after 57.4 gives 4.2.
  const float top = camera->y + 60.0f;
  fill_step(*map, *camera, [&](float x, float z) {
    const auto hit = spatial.cast_ray({{x, top, z}, {0, -1, 0}, 220.0f, true},
                                      eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip));
    return hit ? top - hit->distance : camera->y - 160.0f;
  });
  if (!map->dirty) return;
  map->dirty = false;
  if (auto* images = world.try_resource_mut<eng::Assets<eng::Image>>())
    if (eng::Image* image = map->image.valid() ? images->get_mut(map->image) : nullptr) write_heights(*map, *image);
}

}  // namespace weather::occlusion
