// The world shader's water drawn offscreen: its waves travel with the view's clock.
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

// A floor seen from above, once as water and once as a plain surface: between two frames a tenth of a second apart the water's
// pixels change and the plain floor's do not.
TEST(WaterRender, WavesMoveWithTheClock) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  eng::World& w = off.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.5f});
  off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                eng::Exposure::from_multiplier(1.0f));
  eng::StandardMaterial grey;
  grey.base_color = {0.4f, 0.4f, 0.4f, 1};
  grey.perceptual_roughness = 0.8f;
  WorldLighting plain;
  // Water that mirrors the sky's colour fully, with the sun's glint just off
  // the camera's reflection: the waves' slopes move the glint, pixel by pixel.
  WorldLighting water;
  water.params.water_color = {0.2f, 0.3f, 0.32f, 1.0f};
  water.params.water_env = {1.0f, 1.0f, 1.0f, 1.0f};
  water.params.sun_dir = glm::vec4(glm::normalize(glm::vec3(0.1f, 1.0f, 0.0f)), 0.0f);
  water.params.sun_diffuse = {0.3f, 0.3f, 0.3f, 0.0f};
  water.params.flags.w = 1.0f;  // the lightmap exposure scales the water's colour
  auto& mats = w.resource_mut<eng::Assets<WorldMaterial>>();
  const auto plain_mat = mats.add(make_world_material(grey, plain));
  const auto water_mat = mats.add(make_world_material(grey, water));
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6));
  const eng::Entity floor = w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{plain_mat},
                                    eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  // Pixels that differ between the two frames, and the mean red of the first.
  struct Frames {
    int changed = -1;
    double red = 0;
  };
  auto frames = [&](const WorldMaterialHandle& mat) {
    w.get_mut<eng::ExtendedMaterial3d>(floor)->material = mat;
    Frames out;
    auto before = off.frame(3), after = off.frame(1);
    if (!before || !after) return out;
    out.changed = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        out.red += off.pixel(*before, x, y)[0] / double(kW * kH);
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(off.pixel(*before, x, y)[c]) - int(off.pixel(*after, x, y)[c])) > 2) {
            ++out.changed;
            break;
          }
      }
    return out;
  };
  const Frames still = frames(plain_mat), waves = frames(water_mat);
  EXPECT_GT(still.red, 20.0) << "the plain floor is drawn";
  EXPECT_GT(waves.red, 10.0) << "the water is drawn";
  EXPECT_EQ(still.changed, 0) << "a plain floor holds still";
  EXPECT_GT(waves.changed, int(kW * kH) / 4) << "the waves travel";
}

// Fully muddy water holds nearly still (its surface drifts at a quarter of
// the clock); the weather's mesh tag with rain
// (bit 16 and a rain byte) strikes it with ripples that move between frames.
TEST(WaterRender, RainStrikesMuddyWater) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  eng::World& w = off.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.5f});
  off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                eng::Exposure::from_multiplier(1.0f));
  eng::StandardMaterial grey;
  grey.base_color = {0.4f, 0.4f, 0.4f, 1};
  WorldLighting mud;
  mud.params.water_color = {0.2f, 0.3f, 0.32f, 2.0f};  // w 2: fully still and muddy
  mud.params.water_env = {1.0f, 1.0f, 1.0f, 1.0f};
  mud.params.sun_dir = glm::vec4(glm::normalize(glm::vec3(0.1f, 1.0f, 0.0f)), 0.0f);
  mud.params.sun_diffuse = {0.3f, 0.3f, 0.3f, 0.0f};
  mud.params.flags.w = 1.0f;
  const auto mat = w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(grey, mud));
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6));
  const eng::Entity floor = w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{mat},
                                    eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  auto changed = [&](std::optional<std::uint32_t> tag) {
    if (tag) w.insert(floor, eng::MeshTag{*tag});
    else w.remove<eng::MeshTag>(floor);
    auto before = off.frame(3), after = off.frame(1);
    if (!before || !after) return -1;
    int n = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(off.pixel(*before, x, y)[c]) - int(off.pixel(*after, x, y)[c])) > 2) {
            ++n;
            break;
          }
    return n;
  };
  struct Case {
    const char* name;
    std::optional<std::uint32_t> tag;
    bool rain;
  };
  const Case cases[] = {
      {"no tag", std::nullopt, false},
      {"tagged, no rain", 0x10000u, false},
      {"rain byte without the weather bit", 0xFFu << 8, false},
      {"tagged with rain", 0x10000u | (0x80u << 8), true},
  };
  int calm = -1;
  for (const Case& c : cases) {
    const int n = changed(c.tag);
    ASSERT_GE(n, 0) << c.name;
    if (!c.rain) {
      EXPECT_LT(n, int(kW * kH) / 25) << c.name << ": muddy water holds nearly still";
      calm = std::max(calm, n);
    } else {
      EXPECT_GT(n, 2 * calm) << c.name << ": the rain's ripples move";
    }
  }
}

}  // namespace
}  // namespace world
