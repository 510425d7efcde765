#include "tools/sample_install/hub_level.hpp"

#include <cmath>

namespace sample_install {
namespace {

// Floors, 32 inches thick, their tops at 0: the hub's strip south of the yard
// (the hangar, the stations and the rifle range), the ground east of the yard
// (its weapon rack and the yard's pad) and one square at each far pad.
constexpr HubBox kFloors[] = {
    {{-800, -1400, -32}, {3800, -512, 0}},  {{512, -512, -32}, {800, 200, 0}},
    {{1900, -2350, -32}, {2400, -1850, 0}}, {{50, -2480, -32}, {550, -1980, 0}},
    {{-3000, -2950, -32}, {-2500, -2450, 0}},
};

// Where the stations and the pads stand (inches), as the hub's tables place them.
struct Spot {
  float x, y;
};
constexpr Spot kStations[] = {{-508, -1025}, {-310, -985}, {-388, -830}, {66, -976},
                              {160, -1190},  {3198, -790}, {560, -110}};
constexpr Spot kPads[] = {{17, -1081}, {622, -24}, {3552, -905}, {2150, -2100}, {300, -2230}, {-2750, -2700}};

// A desk beside each station, 40 inches behind its centre (to the south), so
// the station's centre stays clear to walk onto.
constexpr float kDeskHalf = 14, kDeskHeight = 36, kDeskBack = 40;

std::vector<HubBox> solid_boxes() {
  std::vector<HubBox> out(std::begin(kFloors), std::end(kFloors));
  for (const Spot& s : kStations)
    out.push_back({{s.x - kDeskHalf, s.y - kDeskBack - kDeskHalf, 0}, {s.x + kDeskHalf, s.y - kDeskBack + kDeskHalf, kDeskHeight}});
  return out;
}

}  // namespace

std::span<const HubBox> hub_solid_boxes() {
  static const std::vector<HubBox> boxes = solid_boxes();
  return boxes;
}

void add_hub_level_surfaces(WorldBuilder& b, std::size_t floor, std::size_t desk, std::size_t plate,
                            float texture_inches) {
  for (const HubBox& f : kFloors)
    b.quad_facing(floor, {f.mins[0], f.mins[1], f.maxs[2]}, {f.maxs[0] - f.mins[0], 0, 0},
                  {0, f.maxs[1] - f.mins[1], 0}, texture_inches);
  for (std::size_t i = std::size(kFloors); i < hub_solid_boxes().size(); ++i)
    b.box_facing(desk, hub_solid_boxes()[i].mins, hub_solid_boxes()[i].maxs, texture_inches);
  // The pads' plates: drawn only, a finger's width above the floor.
  for (const Spot& p : kPads) b.quad_facing(plate, {p.x - 40, p.y - 40, 0.5f}, {80, 0, 0}, {0, 80, 0}, texture_inches);
}

void add_hub_light_points(std::vector<testing::drelk::LightGridPointSpec>& points, std::uint16_t colour) {
  const auto cell = [](float inches) { return static_cast<std::uint32_t>(std::lround(4096 + inches / 32)); };
  for (const HubBox& f : kFloors)
    for (std::uint32_t i = cell(f.mins[0]); i <= cell(f.maxs[0]); i += 6)
      for (std::uint32_t j = cell(f.mins[1]); j <= cell(f.maxs[1]); j += 6)
        for (std::uint32_t k = 2048; k <= 2050; ++k) points.push_back({{i, j, k}, colour});
}

}  // namespace sample_install
