// The shelter map: a 512 x 512 grid of half-metre cells (wrapping every
// 256 m) holding the height of the water over each cell, rebuilt when the
// set of water copies changes and offered to a host as its rain shelter.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "nimbra/modern_water/cells.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/tune.hpp"
#include "nimbra/weather.hpp"

namespace nimbra::modern_water {


// Turns the box of each water copy into a rectangle of cells with one height, paints the
// rectangles into a grid and publishes it as an image. water_shelter gathers and sorts the boxes,
// then compares them with the list kept in AutoShelter, so an unchanged set costs no repaint.
// Sorting makes that comparison independent of query order and fixes which box wins an overlap,
// since paint_shelter lets later boxes overwrite earlier ones. WaterShelter and weather::Shelter
// can hold the same map, and equal map ids are how our shelter is told from a host's.
ShelterBox shelter_box(const glm::mat4& world, const eng::Aabb& box, const ModernCopy& copy) {
  const glm::vec3 a = glm::vec3(world * glm::vec4(box.center - box.half_extents, 1.0f));
  const glm::vec3 b = glm::vec3(world * glm::vec4(box.center + box.half_extents, 1.0f));
  // Water drawn on a mesh may slope, so it takes the mean height of the two corners; a box copy
  // takes its top. Corners at 0 and 1 m give 0.5 m or 1 m.
  const double y = copy.on_mesh ? (double(a.y) + double(b.y)) / 2 : std::max(a.y, b.y);
  ShelterBox s;
  // Doubling turns metres into cells, and rounding outwards keeps partly covered cells: x from 0.3
  // to 1.2 m gives cells 0 up to, not including, 3.
  s.x0 = floor_i32(2.0 * std::min(a.x, b.x));
  s.z0 = floor_i32(2.0 * std::min(a.z, b.z));
  s.x1 = ceil_i32(2.0 * std::max(a.x, b.x));
  s.z1 = ceil_i32(2.0 * std::max(a.z, b.z));
  s.height_cm = trunc_i32(100.0 * y);
  return s;
}

std::vector<float> paint_shelter(const std::vector<ShelterBox>& sorted) {
  constexpr std::int64_t n = kShelterCells;
  std::vector<float> grid(std::size_t(n * n), kNoWater);
  for (const ShelterBox& b : sorted) {
    const float h = float(b.height_cm) / 100.0f;
    // A box wider than the grid would wrap onto cells it has already painted, so it stops after
    // one full turn. The sum is 64-bit, so a large z0 cannot overflow.
    const std::int64_t z_end = std::min<std::int64_t>(b.z1, std::int64_t(b.z0) + n);
    const std::int64_t x_end = std::min<std::int64_t>(b.x1, std::int64_t(b.x0) + n);
    for (std::int64_t z = b.z0; z < z_end; ++z)
      for (std::int64_t x = b.x0; x < x_end; ++x) grid[std::size_t((z & (n - 1)) * n + (x & (n - 1)))] = h;
  }
  return grid;
}

void water_shelter(eng::World& world) {
  const float k = nimbra_tune_get("rain.shelter", 1.0f);
  const auto* shelter = world.try_resource<weather::Shelter>();
  const auto* water = world.try_resource<WaterShelter>();
  const auto* automatic = world.try_resource<AutoShelter>();
  const bool ours = shelter && water && shelter->map.id() == water->map.id();
  auto commands = world.commands();
  if (shelter) {
    if (!automatic && !ours) return;  // a host's own shelter, and we never built one
    // Done before the boxes are compared, so raising the tunable withdraws our shelter even when
    // the water has not changed.
    if (automatic && k >= 0.5f && ours) commands.remove_resource<weather::Shelter>();
  }
  std::vector<ShelterBox> boxes;
  for (auto [e, tf, box, copy] : world.query<eng::GlobalTransform, eng::Aabb, ModernCopy>())
    boxes.push_back(shelter_box(tf.matrix, box, copy));
  std::sort(boxes.begin(), boxes.end());
  if (!automatic) {
    if (boxes.empty()) return;
  } else {
    if (boxes == automatic->boxes) return;
    if (boxes.empty()) {
      commands.remove_resource<AutoShelter>();
      commands.remove_resource<WaterShelter>();
      if (ours) commands.remove_resource<weather::Shelter>();
      return;
    }
  }
  const std::vector<float> heights = paint_shelter(boxes);
  eng::Image image;
  image.format = eng::ImageFormat::R32Float;
  image.width = image.height = kShelterCells;
  image.data.resize(heights.size() * sizeof(float));
  std::memcpy(image.data.data(), heights.data(), image.data.size());
  image.sampler = eng::ImageSampler::nearest_clamp();
  image.sampler.address_u = image.sampler.address_v = eng::AddressMode::Repeat;
  eng::Handle<eng::Image> map = world.resource_mut<eng::Assets<eng::Image>>().add(std::move(image));
  if ((k < 0.5f || std::isnan(k)) && (!shelter || ours))
    commands.insert_resource(weather::Shelter{map, 0.5f, kShelterCells});
  commands.insert_resource(WaterShelter{map});
  commands.insert_resource(AutoShelter{std::move(boxes)});
}

}  // namespace nimbra::modern_water
