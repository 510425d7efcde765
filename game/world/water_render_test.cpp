// The world shader's water drawn offscreen: its waves travel with the view's
// clock, and rain strikes muddy water; and its relief mapping.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kW = 64, kH = 64;

// A 6 m floor seen from 3 m above, frames a tenth of a second apart.
struct FloorScene {
  eng::render::test::OffscreenApp off{kW, kH};
  eng::World& w = off.world();
  eng::Entity floor;

  FloorScene() {
    off.app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    test::add_world_shaders(w);
    w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.5f});
    off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                  eng::Exposure::from_multiplier(1.0f));
    auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6));
    floor = w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{material(WorldLighting{})},
                    eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  }
  WorldMaterialHandle material(const WorldLighting& lighting) {
    eng::StandardMaterial grey;
    grey.base_color = {0.4f, 0.4f, 0.4f, 1};
    grey.perceptual_roughness = 0.8f;
    return w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(grey, lighting));
  }
  // Pixels that differ between two frames, and the mean red of the first
  // (changed is -1 when a frame was not drawn).
  struct Frames {
    int changed = -1;
    double red = 0;
  };
  Frames frames() {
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
  }
};

// Water that mirrors the sky's colour fully, with the sun's glint just off
// the camera's reflection: the surface's slopes move the glint, pixel by
// pixel. `muddy_w` is the water colour's w (1 clear water, 2 fully muddy).
WorldLighting water(float muddy_w) {
  WorldLighting l;
  l.params.water_color = {0.2f, 0.3f, 0.32f, muddy_w};
  l.params.water_env = {1.0f, 1.0f, 1.0f, 1.0f};
  l.params.sun_dir = glm::vec4(glm::normalize(glm::vec3(0.1f, 1.0f, 0.0f)), 0.0f);
  l.params.sun_diffuse = {0.3f, 0.3f, 0.3f, 0.0f};
  l.params.flags.w = 1.0f;  // the lightmap exposure scales the water's colour
  return l;
}

// Between two frames the water's pixels change and a plain floor's do not.
TEST(WaterRender, WavesMoveWithTheClock) {
  FloorScene s;
  auto show = [&](const WorldMaterialHandle& mat) {
    s.w.get_mut<eng::ExtendedMaterial3d>(s.floor)->material = mat;
    return s.frames();
  };
  const auto still = show(s.material(WorldLighting{})), waves = show(s.material(water(1.0f)));
  EXPECT_GT(still.red, 20.0) << "the plain floor is drawn";
  EXPECT_GT(waves.red, 10.0) << "the water is drawn";
  EXPECT_EQ(still.changed, 0) << "a plain floor holds still";
  EXPECT_GT(waves.changed, int(kW * kH) / 4) << "the waves travel";
}

// Fully muddy water holds nearly still (its surface drifts at a quarter of
// the clock); the weather's mesh tag with rain (bit 16 and a rain byte)
// strikes it with ripples that move between frames.
TEST(WaterRender, RainStrikesMuddyWater) {
  FloorScene s;
  s.w.get_mut<eng::ExtendedMaterial3d>(s.floor)->material = s.material(water(2.0f));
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
    if (c.tag) s.w.insert(s.floor, eng::MeshTag{*c.tag});
    else s.w.remove<eng::MeshTag>(s.floor);
    const int n = s.frames().changed;
    ASSERT_GE(n, 0) << c.name;
    if (!c.rain) {
      EXPECT_LT(n, int(kW * kH) / 25) << c.name << ": muddy water holds nearly still";
      calm = std::max(calm, n);
    } else {
      EXPECT_GT(n, 2 * calm) << c.name << ": the rain's ripples move";
    }
  }
}

// A striped height map under a striped colour map, without a parallax
// scale: relief mapping shifts what the slanted parts of the floor show on
// a weather-tagged mesh (the showcase's rebuilt height maps, at the default
// depth) and leaves an untagged one alone.
TEST(ReliefRender, WeatherTaggedMeshesUseTheirHeightMap) {
  FloorScene s;
  auto& images = s.w.resource_mut<eng::Assets<eng::Image>>();
  eng::Image height;
  height.format = eng::ImageFormat::R8Unorm;
  height.width = height.height = 16;
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) height.data.push_back((x / 2 + y / 2) % 2 ? 255 : 0);
  eng::Image colour;
  colour.width = colour.height = 64;
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c) colour.data.push_back(c == 3 || (x / 2 + y / 2) % 2 ? 255 : 0);
  WorldLighting l;
  l.params.flags.x = 1.0f;  // the material has a normal map
  l.height_map = images.add(std::move(height));
  eng::StandardMaterial striped;
  striped.base_color_texture = images.add(std::move(colour));
  s.w.get_mut<eng::ExtendedMaterial3d>(s.floor)->material =
      s.w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(striped, l));
  auto frame = [&](std::optional<std::uint32_t> tag) {
    if (tag) s.w.insert(s.floor, eng::MeshTag{*tag});
    else s.w.remove<eng::MeshTag>(s.floor);
    return s.off.frame(3);
  };
  const auto plain = frame(std::nullopt), again = frame(std::nullopt), tagged = frame(0x10000u);
  ASSERT_TRUE(plain && again && tagged);
  int same = 0, shifted = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(s.off.pixel(*plain, x, y)[c]) - int(s.off.pixel(*again, x, y)[c])) > 2) ++same;
        if (std::abs(int(s.off.pixel(*plain, x, y)[c]) - int(s.off.pixel(*tagged, x, y)[c])) > 2) {
          ++shifted;
          break;
        }
      }
  EXPECT_EQ(same, 0) << "an untagged floor draws the same each frame";
  EXPECT_GT(shifted, int(kW * kH) / 50) << "the tagged floor's relief shifts its stripes";
}

}  // namespace
}  // namespace world
