// The world surface material of a model surface: presence flags, probe or
// fallback cube, and the material class from the surface's class mask.
#include "game/world/surface_detail.hpp"

#include <gtest/gtest.h>

#include "game/world/world_params.hpp"

namespace world {
namespace {

TEST(SurfaceDetail, FlagsProbeAndClass) {
  eng::Assets<eng::Image> images;
  const auto normal = images.add(eng::Image{});
  const auto cube = images.add(eng::Image{});
  const auto fallback = images.add(eng::Image{});

  const WorldLighting none = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(none.params.flags, glm::vec4(0, 0, 0, 3000));
  EXPECT_EQ(none.params.probe, glm::vec4(0, 0, 0, 0));
  EXPECT_FALSE(none.reflection_probe.valid());
  EXPECT_EQ(none.params.surface.x, 0.0f);
  EXPECT_EQ(none.params.surface.z, 1.0f);
  EXPECT_FLOAT_EQ(none.params.surface.w, 0.08f);

  // A probe wins over the fallback cube.
  const WorldLighting both = surface_detail_lighting(normal, std::nullopt, 0b1000, DetailProbe{cube, 7}, fallback);
  EXPECT_EQ(both.params.flags, glm::vec4(1, 0, 0, 3000));
  EXPECT_EQ(both.params.probe, glm::vec4(1, 7, 0, 0));
  EXPECT_EQ(both.reflection_probe.asset.id(), cube.id());
  EXPECT_EQ(both.normal_map.asset.id(), normal.id());
  EXPECT_EQ(both.params.surface.x, 4.0f);

  const WorldLighting fall = surface_detail_lighting(std::nullopt, normal, 1u << 31, std::nullopt, fallback);
  EXPECT_EQ(fall.params.flags, glm::vec4(0, 1, 0, 3000));
  EXPECT_EQ(fall.params.probe, glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(fall.reflection_probe.asset.id(), fallback.id());
  EXPECT_EQ(fall.params.surface.x, 28.0f);
  EXPECT_EQ(fall.params.probe_norm, probe_norm_settings());

  eng::Assets<WorldMaterial> materials;
  const auto h = surface_detail_material(eng::StandardMaterial{}, normal, std::nullopt, 1, std::nullopt, std::nullopt, materials);
  ASSERT_TRUE(materials.get(h));
  EXPECT_EQ(world_params_of(*materials.get(h)).surface.x, 1.0f);
}

}  // namespace
}  // namespace world
