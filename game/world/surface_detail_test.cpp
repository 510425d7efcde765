// The world surface material of a model surface: presence flags, probe or
// fallback cube, and the material class from the surface's class mask.
#include "game/world/surface_detail.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/material_class/material_class.hpp"
#include "game/world/world_params.hpp"
#include "testing/scoped_env.hpp"

namespace world {
namespace {

TEST(SurfaceDetail, FlagsProbeAndClass) {
  eng::Assets<eng::Image> images;
  const auto normal = images.add(eng::Image{});
  const auto cube = images.add(eng::Image{});
  const auto fallback = images.add(eng::Image{});

  const WorldLighting none = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, {}, false, true);
  EXPECT_EQ(none.params.flags, glm::vec4(0, 0, 0, 3000));
  EXPECT_EQ(none.params.probe, glm::vec4(0, 0, 0, 0));
  EXPECT_FALSE(none.reflection_probe.valid());
  EXPECT_EQ(none.params.surface.x, 0.0f);
  EXPECT_EQ(none.params.surface.z, 1.0f);
  EXPECT_FLOAT_EQ(none.params.surface.w, 0.08f);

  // A probe wins over the fallback cube.
  const WorldLighting both = surface_detail_lighting(normal, std::nullopt, 0b1000, DetailProbe{cube, 7}, fallback, {}, false, true);
  EXPECT_EQ(both.params.flags, glm::vec4(1, 0, 0, 3000));
  EXPECT_EQ(both.params.probe, glm::vec4(1, 7, 0, 0));
  EXPECT_EQ(both.reflection_probe.asset.id(), cube.id());
  EXPECT_EQ(both.normal_map.asset.id(), normal.id());
  EXPECT_EQ(both.params.surface.x, 4.0f);

  const WorldLighting fall = surface_detail_lighting(std::nullopt, normal, 1u << 31, std::nullopt, fallback, {}, false, true);
  EXPECT_EQ(fall.params.flags, glm::vec4(0, 1, 0, 3000));
  EXPECT_EQ(fall.params.probe, glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(fall.reflection_probe.asset.id(), fallback.id());
  EXPECT_EQ(fall.params.surface.x, 28.0f);
  EXPECT_EQ(fall.params.probe_norm, probe_norm_settings());

  eng::Assets<WorldMaterial> materials;
  const auto h = surface_detail_material(eng::StandardMaterial{}, normal, std::nullopt, 1, std::nullopt, std::nullopt, materials, {}, false, true);
  ASSERT_TRUE(materials.get(h));
  EXPECT_EQ(world_params_of(*materials.get(h)).surface.x, 1.0f);
}

// The shared maps: a model surface binds both; a world material given no wet
// map reads the shared one and keeps its own otherwise; none shared, none bound.
TEST(SurfaceDetail, SharedSurfaceMaps) {
  eng::Assets<eng::Image> images;
  const SharedSurfaceMaps shared{images.add(eng::Image{}), images.add(eng::Image{})};
  const WorldLighting bound = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, shared, false, true);
  EXPECT_EQ(bound.wet_map.asset.id(), shared.wet_map->id());
  EXPECT_EQ(bound.ssr_history.asset.id(), shared.ssr_history->id());
  const WorldLighting unbound = surface_detail_lighting(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, {}, false, true);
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

// The material class switch is the app's own: the surfaces of an app built
// while TARNWICK_MATCLASS is "0" leave their classes off, whatever an app
// before it saw, and the world parameters follow the same switch.
TEST(SurfaceDetail, EachAppFollowsTheMaterialClassSwitchItWasBuiltWith) {
  struct Case {
    const char* matclass;  // TARNWICK_MATCLASS while the app is built; null: unset
    float on;
  };
  const Case cases[] = {{"0", 0.0f}, {nullptr, 1.0f}, {"0", 0.0f}, {"1", 1.0f}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv matclass("TARNWICK_MATCLASS", c.matclass);
      material_class::MaterialClassPlugin{}.build(app);
    }
    const bool switched = material_class::material_class_enabled(app.world());
    const WorldLighting l =
        surface_detail_lighting(std::nullopt, std::nullopt, 0b1000, std::nullopt, std::nullopt, {}, false, switched);
    EXPECT_EQ(l.params.surface.y, c.on) << (c.matclass ? c.matclass : "(unset)");
    drelk::MaterialAsset m;
    m.surface_type_bits = 0x10;
    WorldParamsInputs in;
    in.material = &m;
    in.material_class = switched;
    EXPECT_EQ(fill_world_params(in).params.surface.y, c.on) << (c.matclass ? c.matclass : "(unset)");
  }
}

}  // namespace
}  // namespace world
