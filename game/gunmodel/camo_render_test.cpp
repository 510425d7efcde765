// The camo shader drawn offscreen on a small gun plate seen from above: the
// diamond finish's studs (crystal facets marked in the second UV set) and
// their clear coat, and polished metal reflecting the map's light grid.
#include <array>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/gunmodel/surfaces.hpp"

namespace gunmodel {
namespace {

constexpr std::uint32_t kSize = 32;

struct Plate {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::World& w = off.world();
  eng::Assets<eng::Image>& images = w.resource_mut<eng::Assets<eng::Image>>();

  Plate(float ambient, float exposure) {
    w.resource_mut<eng::RenderAssets>().add_shader(std::string(kCamoShaderPath), std::string(camo_shader_source()));
    w.insert_resource(eng::AmbientLight{{1, 1, 1}, ambient});
    off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                  eng::Exposure::from_multiplier(exposure));
  }
  eng::Handle<eng::Image> white() {
    return images.add(eng::Image::solid(1, 1, {255, 255, 255, 255}, eng::ImageFormat::Rgba8Unorm));
  }
  void white_probe(float intensity) {
    std::array<glm::u8vec4, 6> faces;
    faces.fill({255, 255, 255, 255});
    w.spawn(eng::ReflectionProbe{images.add(eng::Image::solid_cube(1, faces)), intensity, false},
            eng::Transform::from_scale({4, 4, 4}));
  }
  void white_light_grid() {
    eng::Image grid;
    grid.format = eng::ImageFormat::Rgba8Unorm;
    grid.width = grid.height = grid.depth = 2;
    for (int i = 0; i < 8; ++i) grid.data.insert(grid.data.end(), {255, 255, 255, 255});
    w.spawn(eng::IrradianceVolume{images.add(grid), 1.0f, false}, eng::Transform::from_scale({4, 4, 4}));
  }
  // A 2 m plate facing up, `uv1` its second UV set when given.
  void plate(float mode, float metallic, float roughness, std::optional<glm::vec2> uv1) {
    eng::Mesh mesh = eng::Mesh::quad(2, 2);
    for (glm::vec2& t : mesh.uv0) t = {0.9f, 0.5f};  // past 0.5, as a stud's second set would be
    mesh.uv1.clear();  // the quad's own repeats its first set
    if (uv1) mesh.uv1.assign(mesh.positions.size(), *uv1);
    eng::StandardMaterial base;
    base.metallic = metallic;
    base.perceptual_roughness = roughness;
    CamoDetail d;
    d.scale = {1, 1, mode, 1};
    d.detail = white();
    d.shine = {0, 0, 0, 0};  // no specular-map shine: the standard lighting alone
    const auto m = w.resource_mut<eng::Assets<CamoMaterial>>().add(make_camo_material(base, d));
    w.spawn(eng::Mesh3d{w.resource_mut<eng::Assets<eng::Mesh>>().add(std::move(mesh))}, eng::ExtendedMaterial3d{m},
            eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  }
  glm::ivec3 centre() {
    off.frame(2);
    auto img = off.frame(2);
    EXPECT_EQ(off.validation_errors(), 0u);
    if (!img) return glm::ivec3(-1);
    const auto c = off.rgb(*img, kSize / 2, kSize / 2);
    return {c.r, c.g, c.b};
  }
};

// Only the diamond finish's facets marked in a second UV set are studs:
// blue-grey crystal against the gold backing.
TEST(CamoRender, DiamondStudsAreTheFacetsOfTheSecondUvSet) {
  struct Case {
    const char* what;
    float mode;
    std::optional<glm::vec2> uv1;
    bool stud;
  } const cases[] = {
      {"a diamond model's stud facets", 5, glm::vec2(1, 0), true},
      {"a diamond model's own surface", 5, glm::vec2(0, 0), false},
      {"a diamond model without a second set", 5, std::nullopt, false},
      {"gold with stud marks", 4, glm::vec2(1, 0), false},
  };
  for (const Case& c : cases) {
    Plate p(1000.0f, 1.0f / 1000.0f);
    p.plate(c.mode, 0.0f, 1.0f, c.uv1);
    const glm::ivec3 rgb = p.centre();
    EXPECT_GT(rgb.r + rgb.g + rgb.b, 60) << c.what;
    if (c.stud) EXPECT_GT(rgb.b, rgb.r) << c.what << ": " << rgb.r << ", " << rgb.b;
    else EXPECT_GT(rgb.r, rgb.b + 40) << c.what << ": " << rgb.r << ", " << rgb.b;
  }
}

// A stud's clear coat reflects the probe on top of the crystal's own faint
// reflection (f0 about 0.02): about three times what the crystal alone gives.
TEST(CamoRender, DiamondStudsCarryAClearCoat) {
  Plate p(0.0f, 1.0f);
  p.white_probe(5.0f);
  p.plate(5, 0.0f, 1.0f, glm::vec2(1, 0));
  const glm::ivec3 rgb = p.centre();
  // Crystal alone: 5 x 0.025 = 0.12 linear (about 97 in sRGB); with the
  // coat's 5 x 0.044 more, 0.34 (about 157).
  EXPECT_GT(rgb.r, 130) << rgb.r;
  EXPECT_LT(rgb.r, 200) << rgb.r;
}

// Polished metal (platinum, gold, diamond) reflects the light grid where
// one is; ordinary camo on the same metal does not, and neither does
// polished metal outside any grid.
TEST(CamoRender, PolishedMetalReflectsTheLightGrid) {
  struct Case {
    const char* what;
    float mode;
    bool grid;
    bool lit;
  } const cases[] = {
      {"platinum in a light grid", 3, true, true},
      {"diamond backing in a light grid", 5, true, true},
      {"platinum outside any grid", 3, false, false},
      {"ordinary camo in a light grid", 0, true, false},
  };
  for (const Case& c : cases) {
    Plate p(0.0f, 1.0f);
    if (c.grid) p.white_light_grid();
    p.plate(c.mode, 1.0f, 0.3f, glm::vec2(0, 0));
    const glm::ivec3 rgb = p.centre();
    if (c.lit) EXPECT_GT(rgb.r, 100) << c.what;
    else EXPECT_LT(rgb.r, 15) << c.what;
  }
}

}  // namespace
}  // namespace gunmodel
