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

  const WorldLighting none = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, {}, false);
  EXPECT_EQ(none.params.flags, glm::vec4(0, 0, 0, 3000));
  EXPECT_EQ(none.params.probe, glm::vec4(0, 0, 0, 0));
  EXPECT_FALSE(none.reflection_probe.valid());
  EXPECT_EQ(none.params.surface.x, 0.0f);
  EXPECT_EQ(none.params.surface.z, 1.0f);
  EXPECT_FLOAT_EQ(none.params.surface.w, 0.08f);

  // A probe wins over the fallback cube.
  const WorldLighting both = surface_detail_lighting(normal, std::nullopt, 0b1000, DetailProbe{cube, 7}, fallback, {}, false);
  EXPECT_EQ(both.params.flags, glm::vec4(1, 0, 0, 3000));
  EXPECT_EQ(both.params.probe, glm::vec4(1, 7, 0, 0));
  EXPECT_EQ(both.reflection_probe.asset.id(), cube.id());
  EXPECT_EQ(both.normal_map.asset.id(), normal.id());
  EXPECT_EQ(both.params.surface.x, 4.0f);

  const WorldLighting fall = surface_detail_lighting(std::nullopt, normal, 1u << 31, std::nullopt, fallback, {}, false);
  EXPECT_EQ(fall.params.flags, glm::vec4(0, 1, 0, 3000));
  EXPECT_EQ(fall.params.probe, glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(fall.reflection_probe.asset.id(), fallback.id());
  EXPECT_EQ(fall.params.surface.x, 28.0f);
  EXPECT_EQ(fall.params.probe_norm, probe_norm_settings());

  eng::Assets<WorldMaterial> materials;
  const auto h = surface_detail_material(eng::StandardMaterial{}, normal, std::nullopt, 1, std::nullopt, std::nullopt, materials, {}, false);
  ASSERT_TRUE(materials.get(h));
  EXPECT_EQ(world_params_of(*materials.get(h)).surface.x, 1.0f);
}

// The shared maps: a model surface binds both; a world material given no wet
// map reads the shared one and keeps its own otherwise; none shared, none bound.
TEST(SurfaceDetail, SharedSurfaceMaps) {
  eng::Assets<eng::Image> images;
  const SharedSurfaceMaps shared{images.add(eng::Image{}), images.add(eng::Image{})};
  const WorldLighting bound = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, shared, false);
  EXPECT_EQ(bound.wet_map.asset.id(), shared.wet_map->id());
  EXPECT_EQ(bound.ssr_history.asset.id(), shared.ssr_history->id());
  const WorldLighting unbound = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, {}, false);
  EXPECT_FALSE(unbound.wet_map.valid());
  EXPECT_FALSE(unbound.ssr_history.valid());

  const WorldMaterial plain = make_world_material({}, {}, shared);
  EXPECT_EQ(plain.textures[5].image.asset.id(), shared.wet_map->id());
  EXPECT_FALSE(plain.textures[6].image.valid()) << "the history is bound by the reflections, not here";
  WorldLighting own;
  own.wet_map = images.add(eng::Image{});
  EXPECT_EQ(make_world_material({}, own, shared).textures[5].image.asset.id(), own.wet_map.asset.id());
  EXPECT_FALSE(make_world_material({}, {}).textures[5].image.valid());
}

}  // namespace
}  // namespace world
