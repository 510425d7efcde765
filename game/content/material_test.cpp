#include "game/content/material.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/render_plugin.hpp"
#include "game/content/zone_routines.hpp"

namespace content {
namespace {

// Zone: 0 image "$white", 1 technique set, 2 the material under test.
struct Fixture {
  std::shared_ptr<std::vector<drelk::Zone>> zones = std::make_shared<std::vector<drelk::Zone>>(1);
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;

  drelk::MaterialAsset& make(std::string name, std::string technique,
                             std::optional<std::pair<std::uint32_t, std::uint32_t>> bits = {},
                             std::string image = "$white") {
    auto& z = (*zones)[0];
    drelk::ImageAsset img;
    img.name = std::move(image);
    z.assets.push_back({6, img});
    drelk::TechniqueSetAsset ts;
    ts.name = std::move(technique);
    z.assets.push_back({5, ts});
    drelk::MaterialAsset m;
    m.name = std::move(name);
    m.state_bits_entry.fill(255);
    m.technique_set = drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 1)};
    drelk::MaterialTexture t;
    t.semantic = 2;
    t.image = drelk::AssetLink{static_cast<std::uint32_t>(z.assets.size() - 2)};
    m.textures = {t};
    if (bits) {
      m.state_bits = {*bits};
      m.state_bits_entry[7] = 0;
    }
    z.assets.push_back({4, m});
    return std::get<drelk::MaterialAsset>(z.assets.back().value);
  }
  std::size_t last() const { return (*zones)[0].assets.size() - 1; }
  std::pair<ConvertedMaterial, const eng::StandardMaterial*> convert() {
    Content c = new_model_spawn_ctx(zones, nullptr);
    auto r = convert_zone_material(c, 0, last(), materials, images);
    return {r, r.material ? materials.get(*r.material) : nullptr};
  }
};

std::uint32_t blend(std::uint32_t src, std::uint32_t dst, std::uint32_t op = 1) { return src | dst << 4 | op << 8; }

TEST(ZoneMaterial, StateBitsGiveAlphaCullingBiasAndLighting) {
  using K = eng::AlphaModeKind;
  struct Case {
    const char* what;
    std::string technique;
    std::pair<std::uint32_t, std::uint32_t> bits;
    K alpha;
    float cutoff;
    bool unlit;
  };
  const Case cases[] = {
      {"one, one: additive and unlit", "l_add", {blend(2, 2), 0}, K::Add, 0.5f, true},
      {"src alpha, inv src alpha: blend, lit", "l_blend", {blend(5, 6), 0}, K::Blend, 0.5f, false},
      {"blend with an unlit technique", "unlit_blend", {blend(5, 6), 0}, K::Blend, 0.5f, true},
      {"zero, src colour: multiply", "l", {blend(1, 3), 0}, K::Multiply, 0.5f, false},
      {"dest colour, src colour: multiply, unlit", "l", {blend(9, 3), 0}, K::Multiply, 0.5f, true},
      {"one, zero is no blending", "l", {blend(2, 1), 0}, K::Opaque, 0.5f, false},
      {"alpha test > 0", "l", {1u << 12, 0}, K::Mask, 0.01f, false},
      {"alpha test >= 128", "l", {3u << 12, 0}, K::Mask, 0.5f, false},
      {"alpha test switched off by bit 11", "l", {1u << 12 | 1u << 11, 0}, K::Opaque, 0.5f, false},
      {"objective wins over additive", "l_objective", {blend(2, 2), 0}, K::Opaque, 0.5f, false},
  };
  const std::size_t objectives_before = objective_materials().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.make("m", c.technique, c.bits);
    auto [r, m] = f.convert();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->alpha_mode.kind, c.alpha);
    if (c.alpha == K::Mask) EXPECT_EQ(m->alpha_mode.cutoff, c.cutoff);
    EXPECT_EQ(m->unlit, c.unlit);
    EXPECT_TRUE(m->base_color_texture.valid());
  }
  EXPECT_EQ(objective_materials().size(), objectives_before + 1);
  Fixture f;
  f.make("m", "l", std::make_pair(1u << 14, 1u << 4));
  auto [r, m] = f.convert();
  EXPECT_TRUE(m->double_sided);
  EXPECT_EQ(m->cull_mode, eng::CullMode::None);
  EXPECT_EQ(m->depth_bias, 2.0f);
  EXPECT_EQ(m->perceptual_roughness, 0.85f);
  EXPECT_EQ(m->reflectance, 0.2f);
}

TEST(ZoneMaterial, TechniqueAndNameRules) {
  {
    Fixture f;
    f.make("m", ",,x_shadowcaster");
    EXPECT_FALSE(f.convert().first.material);
  }
  {
    Fixture f;
    f.make("m", "_shadowcaster");
    EXPECT_FALSE(f.convert().first.material);
  }
  {
    Fixture f;
    f.make("m", "shadowcaster");
    EXPECT_TRUE(f.convert().first.material);
  }
  {
    Fixture f;
    f.make("m", "sky_box");
    EXPECT_TRUE(f.convert().first.is_sky);
  }
  {
    // An unlit opaque lamp glows; the same name blended does not.
    Fixture f;
    f.make("Street_LAMP_on", "unlit_x", std::make_pair(0u, 0u));
    auto [r, m] = f.convert();
    EXPECT_EQ(m->base_color, glm::vec4(3, 3, 3, 1));
    Fixture g;
    g.make("Street_LAMP_on", "unlit_x", std::make_pair(blend(5, 6), 0u));
    EXPECT_EQ(g.convert().second->base_color, glm::vec4(1, 1, 1, 1));
  }
  {
    Fixture f;
    f.make("m", "l_nofog_ambient");
    auto [r, m] = f.convert();
    EXPECT_FALSE(m->fog_enabled);
    EXPECT_EQ(m->base_color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  }
}

TEST(ZoneMaterial, HiddenMaterialsAndMissingImages) {
  setenv("TARNWICK_HIDEMAT", ",,crate", 1);
  {
    Fixture f;
    f.make("wood_crate", "l");
    EXPECT_FALSE(f.convert().first.material);
  }
  setenv("TARNWICK_HIDEMAT", ",,", 1);
  {
    Fixture f;
    f.make("wood_crate", "l");
    EXPECT_TRUE(f.convert().first.material);
  }
  unsetenv("TARNWICK_HIDEMAT");
  // A material naming an image that no archive holds is made untextured.
  Fixture f;
  f.make("m", "l", {}, "no_such_image");
  auto [r, m] = f.convert();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->base_color_texture.valid());
}

TEST(ZoneMaterial, CachedOnceWithItsSideRecord) {
  Fixture f;
  auto& mat = f.make("Mixed_Case", "L_Objective");
  mat.constants.push_back({0, "envMapParms", {1, 2, 3, 4}});
  Content c = new_model_spawn_ctx(f.zones, nullptr);
  const std::size_t objectives_before = objective_materials().size();
  auto a = convert_zone_material(c, 0, f.last(), f.materials, f.images);
  auto b = convert_zone_material(c, 0, f.last(), f.materials, f.images);
  ASSERT_TRUE(a.material && b.material);
  EXPECT_EQ(a.material->id(), b.material->id());
  EXPECT_EQ(f.materials.size(), 1u);
  EXPECT_EQ(objective_materials().size(), objectives_before);  // "Objective": the test is case-sensitive
  material_info_table().with([&](MaterialInfoTable& t) {
    const auto& info = t.at(a.material->id());
    EXPECT_EQ(info.name, "mixed_case");
    EXPECT_EQ(info.technique, "l_objective");
    EXPECT_EQ(info.env_params, (std::array<float, 4>{1, 2, 3, 4}));
  });
}

}  // namespace
}  // namespace content
