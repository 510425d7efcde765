// The world surface's cube reflections drawn offscreen: a mirror-like floor
// (metallic white, so that it has no diffuse light) seen from above, with
// nothing to light it but what its cube reflects: a model's probe
// reflection, normalised against the light where it stands, keeps its light
// inside an irradiance volume; the sky cube, bound where no probe is, shows
// on a model's glossy surface but not on a dry lightmapped world surface.
#include <array>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kSize = 32;

struct MirrorFloor {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::World& w = off.world();

  explicit MirrorFloor(float exposure) {
    test::add_world_shaders(w);
    w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.0f});
    off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                  eng::Exposure::from_multiplier(exposure));
  }
  eng::Handle<eng::Image> grey_cube() {
    const std::array<glm::u8vec4, 6> faces{glm::u8vec4{100, 100, 100, 255}, {100, 100, 100, 255},
                                           {100, 100, 100, 255}, {100, 100, 100, 255},
                                           {100, 100, 100, 255}, {100, 100, 100, 255}};
    return w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(1, faces));
  }
  void floor(const WorldLighting& l, std::uint32_t tag) {
    eng::StandardMaterial mirror;
    mirror.base_color = {1, 1, 1, 1};
    mirror.metallic = 1;
    mirror.perceptual_roughness = 0.1f;
    w.insert(test::spawn_world_floor(w, mirror, l), eng::MeshTag{tag});
  }
  int centre_red() { return test::centre_red(off, kSize); }
};

TEST(WorldProbeReflection, AModelInAnIrradianceVolumeKeepsItsNormalisedReflection) {
  struct Case {
    const char* what;
    bool in_volume;
  } const cases[] = {{"inside an irradiance volume", true}, {"outside any", false}};
  for (const Case& c : cases) {
    MirrorFloor s(1.0f);
    if (c.in_volume) {
      eng::Image white;
      white.format = eng::ImageFormat::Rgba8Unorm;
      white.width = white.height = white.depth = 2;
      for (int i = 0; i < 8; ++i) white.data.insert(white.data.end(), {255, 255, 255, 255});
      s.w.spawn(eng::IrradianceVolume{s.w.resource_mut<eng::Assets<eng::Image>>().add(white), 1.0f, false},
                eng::Transform::from_scale({4, 4, 4}));
    }
    WorldLighting l;
    l.params.flags = {0, 0, 0, 1};       // a model: no lightmap
    l.params.probe = {1, 0, 0, 0};       // its probe, one level
    l.params.probe_center.w = 2;         // reflected without a specular map
    l.params.probe_norm = {1, 1, 1, 1};  // fully normalised, never brightened
    l.reflection_probe = s.grey_cube();
    s.floor(l, 0);
    const int red = s.centre_red();
    // The volume's light far outshines the probe's average, so the ratio
    // stays at its most (1) and the probe shows as it is; with no light
    // about the model (no volume, no lightmap) nothing is reflected.
    if (c.in_volume) EXPECT_GT(red, 40) << c.what;
    else EXPECT_LT(red, 10) << c.what;
  }
}

TEST(WorldProbeReflection, TheSkyCubeShowsOnModelsButOnADryWorldSurfaceNot) {
  struct Case {
    const char* what;
    bool lightmapped;
    bool reflects;
  } const cases[] = {{"a static model's fallback cube", false, true}, {"a dry world surface", true, false}};
  for (const Case& c : cases) {
    MirrorFloor s(1.0f / 800.0f);  // the sky cube's 800 cd/m2 brought to about its own grey
    auto& images = s.w.resource_mut<eng::Assets<eng::Image>>();
    WorldLighting l;
    l.params.flags = {0, 1, c.lightmapped ? 1.0f : 0.0f, 1};
    l.params.probe = {0, 0, 1, 0};  // no probe: the sky cube in its place
    l.params.traced.x = -1;         // no light roll-off
    l.specular_map = images.add(eng::Image::solid(1, 1, {255, 255, 255, 255}, eng::ImageFormat::Rgba8Unorm));
    if (c.lightmapped)
      l.lightmap = images.add(eng::Image::solid(1, 1, {120, 120, 120, 130}, eng::ImageFormat::Rgba8Unorm));
    l.reflection_probe = s.grey_cube();
    s.floor(l, 0);
    const int red = s.centre_red();
    // Metallic white has no diffuse colour: the lightmap adds nothing, and
    // all that shows is the reflection.
    if (c.reflects) EXPECT_GT(red, 40) << c.what;
    else EXPECT_LT(red, 10) << c.what;
  }
}

}  // namespace
}  // namespace world
