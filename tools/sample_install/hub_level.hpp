#pragma once
// The headquarters hub's grounds on the sample's training level (the Drill
// Yard): floors where the hub's stations and travel pads stand (south and
// east of the yard's walls, and at the far pads), a desk at every station, a
// plate on every pad, and the light grid's points over them, so a player in
// the hub stands on a lit floor beside its stations.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "testing/drelk/zone/light_grid_writer.hpp"
#include "tools/sample_install/world_builder.hpp"

namespace sample_install {

struct HubBox {
  Vec3f mins, maxs;
};

// The solid floors to stand on (top at height 0) and the station desks.
std::span<const HubBox> hub_solid_boxes();
// The drawn surfaces: the floors' tops, the desks, the pads' plates.
void add_hub_level_surfaces(WorldBuilder& b, std::size_t floor, std::size_t desk, std::size_t plate,
                            float texture_inches);
// Light-grid points every six cells over the hub's floors, in the yard's three layers.
void add_hub_light_points(std::vector<testing::drelk::LightGridPointSpec>& points, std::uint16_t colour);
// The bounds of the yard with the hub's grounds, in inches and in light-grid cells.
inline constexpr Vec3f kHubWorldMins = {-3000, -2950, -32}, kHubWorldMaxs = {3850, 512, 192};
inline constexpr std::array<std::uint16_t, 3> kHubGridMins = {4000, 4000, 2040}, kHubGridMaxs = {4220, 4122, 2060};

}  // namespace sample_install
