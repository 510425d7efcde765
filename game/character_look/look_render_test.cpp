// The look material drawn offscreen by its plugin: the pipeline builds on the
// software driver in every lighting variant a frame can ask for, and a lit
// character part shows; the class view proves the look's own stage runs.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/character_look/character_look.hpp"
#include "game/content/zone_routines.hpp"
#include "game/state/game_state.hpp"

namespace character_look {
namespace {

constexpr std::uint32_t kSize = 64;

struct Scene {
  const char* what;
  bool shadows = false, point = false, probe = false, volume = false;
};

// An offscreen app with the look plugin, in a match.
struct LookApp {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::World& w() { return off.world(); }

  LookApp() {
    off.app.init_state<GameState>(GameState::Frontend);
    off.app.add_plugin<CharacterLookPlugin>();
    w().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  }
  // A cube of `colour` (linear) at `x`, its material recorded as `name`, marked for a look.
  eng::Entity part(glm::vec4 colour, std::string name, float x, glm::vec3 size = glm::vec3(0.8f)) {
    eng::StandardMaterial m;
    m.base_color = colour;
    auto h = w().resource_mut<eng::Assets<eng::StandardMaterial>>().add(m);
    content::MaterialInfo info;
    info.name = std::move(name);
    info.technique = "l_sm_skin";
    w().resource_mut<content::MaterialInfos>().table.insert_or_assign(h.id(), info);
    auto mesh = w().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::cuboid(size.x, size.y, size.z));
    return w().spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{h}, eng::Transform::from_xyz(x, 0, -3), Worn{});
  }
  eng::Handle<eng::Image> cube(glm::u8vec4 colour) {
    const std::array<glm::u8vec4, 6> faces{colour, colour, colour, colour, colour, colour};
    return w().resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(1, faces, eng::ImageFormat::Rgba8Unorm));
  }
  void light(const Scene& s) {
    eng::DirectionalLight sun;
    sun.shadows_enabled = s.shadows;
    w().spawn(sun, eng::Transform{}.looking_at({-0.4f, -0.6f, -1.0f}));
    if (s.point) w().spawn(eng::PointLight{}, eng::Transform::from_xyz(1, 1, -1));
    if (s.probe) {
      eng::ReflectionProbe p{cube({90, 120, 200, 255})};
      w().spawn(p, eng::Transform::from_xyz(0, 0, -3).with_scale(glm::vec3(10)));
    }
    if (s.volume) {
      eng::Image v;
      v.format = eng::ImageFormat::Rgba16Float;
      v.width = v.height = v.depth = 2;
      for (int i = 0; i < 8; ++i)
        for (float c : {0.3f, 0.3f, 0.35f, 1.0f}) {
          const std::uint16_t h = glm::packHalf1x16(c);
          v.data.push_back(std::uint8_t(h & 0xff));
          v.data.push_back(std::uint8_t(h >> 8));
        }
      eng::IrradianceVolume iv{w().resource_mut<eng::Assets<eng::Image>>().add(std::move(v))};
      w().spawn(iv, eng::Transform::from_xyz(0, 0, -3).with_scale(glm::vec3(10)));
    }
  }
  // Every look block rewritten by `change`.
  template <class F>
  void rewrite_looks(F&& change) {
    auto& store = w().resource_mut<eng::Assets<eng::ExtendedMaterial>>();
    for (const auto& [id, look] : w().resource<Looks>().cache) {
      ASSERT_TRUE(look);
      eng::ExtendedMaterial* m = store.get_mut(*look);
      ASSERT_NE(m, nullptr);
      LookBlock b;
      ASSERT_EQ(m->uniform_data.size(), sizeof b);
      std::memcpy(&b, m->uniform_data.data(), sizeof b);
      change(b, *m);
      std::memcpy(m->uniform_data.data(), &b, sizeof b);
    }
  }
};

// A warm skin tone and an olive cloth, in linear colour.
constexpr glm::vec4 kSkin{0.61f, 0.27f, 0.15f, 1}, kCloth{0.12f, 0.14f, 0.05f, 1};

TEST(LookRender, LitPartIsDrawnInEveryLightingVariant) {
  const Scene scenes[] = {
      {"sun"},
      {"sun with shadows", true},
      {"everything", true, true, true, true},
  };
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.what);
    LookApp a;
    a.light(s);
    const eng::Entity skin = a.part(kSkin, "mtl_face", -0.6f);
    a.part(kCloth, "mtl_jacket", 0.6f);
    a.off.camera();
    a.off.app.update();
    ASSERT_TRUE(a.w().has<eng::ExtendedMaterial3d>(skin)) << "no look made";
    if (s.probe) a.rewrite_looks([&](LookBlock& b, eng::ExtendedMaterial& m) {
      b.shine = {1, 0, 1, 0.5f};
      m.textures[1].image = eng::ImageRef(a.cube({200, 200, 255, 255}));
    });
    auto img = a.off.frame(3);
    ASSERT_TRUE(img);
    const glm::ivec3 left = a.off.rgb(*img, kSize / 2 - 10, kSize / 2), right = a.off.rgb(*img, kSize / 2 + 10, kSize / 2);
    EXPECT_GT(left.r, 40) << "the skin part is lit";
    EXPECT_GT(left.r, left.b);
    EXPECT_GT(right.g, 8) << "the cloth part is lit";
    EXPECT_EQ(a.off.rgb(*img, 1, 1), glm::ivec3(0)) << "background";
  }
}

// The class view draws skin red and cloth green: the look's own stage runs,
// not the standard material it falls back to when its stage fails.
TEST(LookRender, ClassViewShowsSkinAndCloth) {
  LookApp a;
  a.light({"sun"});
  a.part(kSkin, "mtl_face", -0.6f);
  a.part(kCloth, "mtl_jacket", 0.6f);
  a.off.camera();
  a.off.app.update();
  a.rewrite_looks([](LookBlock& b, eng::ExtendedMaterial&) { b.class_.w = 1; });
  auto img = a.off.frame(3);
  ASSERT_TRUE(img);
  const glm::ivec3 skin = a.off.rgb(*img, kSize / 2 - 10, kSize / 2), cloth = a.off.rgb(*img, kSize / 2 + 10, kSize / 2);
  EXPECT_GT(skin.r, 60);
  EXPECT_LT(skin.g, 5);
  EXPECT_LT(cloth.r, 5);
  EXPECT_GT(cloth.g, 60);
  EXPECT_LT(skin.b + cloth.b, 5) << "no gear allowed";
}

// On a map without a sun (lamps and the flat ambient light alone) the look
// keeps at least the light the standard material gets: a skin and a cloth
// part are never drawn darker than their standard side under the same lights.
TEST(LookRender, SunlessPartIsNoDarkerThanTheStandardMaterial) {
  struct Case {
    const char* what;
    bool lamp;
  };
  for (const Case& c : {Case{"flat ambient light alone", false}, Case{"a lamp and the flat ambient light", true}}) {
    SCOPED_TRACE(c.what);
    LookApp a;
    a.w().insert_resource(eng::AmbientLight{{1, 1, 1}, 600});
    if (c.lamp) {
      eng::PointLight lamp;
      a.w().spawn(lamp, eng::Transform::from_xyz(3, 3, 1));
    }
    a.part(kSkin, "mtl_hands", -0.6f);
    a.part(kCloth, "mtl_sleeve", 0.6f);
    a.off.camera();
    a.off.app.update();
    auto look = a.off.frame(3);
    ASSERT_TRUE(look);
    a.rewrite_looks([](LookBlock& b, eng::ExtendedMaterial&) { b.class_.w = 2; });
    auto standard = a.off.frame(3);
    ASSERT_TRUE(standard);
    for (std::uint32_t x : {kSize / 2 - 10, kSize / 2 + 10}) {
      SCOPED_TRACE(x < kSize / 2 ? "skin" : "cloth");
      const glm::ivec3 s = a.off.rgb(*standard, x, kSize / 2), l = a.off.rgb(*look, x, kSize / 2);
      ASSERT_GT(std::max({s.r, s.g, s.b}), 20) << "the standard material is lit";
      for (int ch = 0; ch < 3; ++ch) EXPECT_GE(l[ch], s[ch] - 2) << "channel " << ch;
    }
  }
}

// The wipe view splits each camera's own rectangle: with two side-by-side
// viewports both show the standard material on their left half and the
// look on their right. Under the sun, with the shade lift raised, the look's
// skin is much brighter than the standard material.
TEST(LookRender, WipeFallsWithinEachViewport) {
  LookApp a;
  a.light({"sun"});
  a.part(kSkin, "mtl_face", 0, {4, 2, 0.2f});
  const eng::Entity left = a.off.camera(), right = a.off.camera();
  const glm::uvec2 half{kSize / 2, kSize};
  a.w().get_mut<eng::Camera>(left)->viewport = eng::render::Viewport{{0, 0}, half};
  auto* second = a.w().get_mut<eng::Camera>(right);
  second->viewport = eng::render::Viewport{{kSize / 2, 0}, half};
  second->order = 1;
  a.off.app.update();
  a.rewrite_looks([](LookBlock& b, eng::ExtendedMaterial&) {
    b.class_.w = 3;
    b.extra.y = 4;
    b.extra.z = 0.5f;
  });
  auto img = a.off.frame(3);
  ASSERT_TRUE(img);
  const std::uint32_t y = kSize / 2, q = kSize / 8;
  const glm::ivec3 standard = a.off.rgb(*img, q, y), look = a.off.rgb(*img, 3 * q, y);
  ASSERT_GT(look.r - standard.r, 20) << "the two sides must differ for the split to show";
  const glm::ivec3 standard2 = a.off.rgb(*img, 5 * q, y), look2 = a.off.rgb(*img, 7 * q, y);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(standard2[c], standard[c], 3) << "the second viewport's left half shows the standard material";
    EXPECT_NEAR(look2[c], look[c], 3) << "the second viewport's right half shows the look";
  }
}

}  // namespace
}  // namespace character_look
