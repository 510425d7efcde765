// Screen-space reflections on the world surface, drawn offscreen: a bright
// box stands on a dark lightmapped floor. The wet floor in front of the box
// shows the box mirrored only when the camera has a depth prepass writing
// the scene depth and the floor takes part (wet and lightmapped, or water,
// whose reflected ray turns through Harnak's axes and back).
#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/wet/wet.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace world {
namespace {

constexpr std::uint32_t kSize = 64;

struct Case {
  const char* what;
  bool prepass, wet, lightmapped, water, mirrored;
};

// The red of the floor where the box's mirror image lies.
int mirrored_red(const Case& c) {
  eng::render::test::OffscreenApp scene{kSize, kSize};
  eng::World& w = scene.world();
  test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.0f});

  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  const auto history = images.add(eng::Image::hdr_target(kSize, kSize));
  const auto depth = images.add(eng::Image::hdr_target(kSize, kSize));
  const auto wet_map = images.add(wet::wet_map_image());
  const eng::Transform at = eng::Transform::from_xyz(0, 1.5f, 2).looking_at({0, 0, -2});
  const eng::Entity cam = c.prepass ? scene.camera_at(at, eng::Exposure::from_multiplier(1.0f), eng::DepthPrepass{},
                                                      eng::MotionVectorPrepass{depth}, eng::LitColorCopy{history})
                                    : scene.camera_at(at, eng::Exposure::from_multiplier(1.0f),
                                                      eng::LitColorCopy{history});

  auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
  w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::cuboid(1, 1, 1))}, eng::MeshMaterial3d{scene.unlit({10, 10, 10, 1})},
          eng::Transform::from_xyz(0, 0.5f, -2));
  eng::StandardMaterial dark;
  dark.base_color = {0.05f, 0.05f, 0.05f, 1};
  dark.perceptual_roughness = 0.8f;
  WorldLighting l;
  // No baked light (exposure 0, linear so that no roll-off divides by it);
  // the sky cube stands in for the probe, so the reflection is all there is.
  l.params.flags = {0, 0, c.lightmapped ? 1.0f : 0.0f, 0};
  l.params.traced.x = -1;
  l.params.probe = {0, 0, 1, 0};
  if (c.water) {
    // Dark water that reflects fully; unit exposure so that its colour shows.
    l.params.flags.w = 1;
    l.params.water_color = {0.01f, 0.01f, 0.01f, 1};
    l.params.water_env = {1, 1, 1, 0};
  }
  l.wet_map = wet_map;
  l.ssr_history = history;
  l.scene_depth = depth;
  const auto floor_mat = w.resource_mut<eng::Assets<WorldMaterial>>().add(make_world_material(dark, l));
  w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(20, 20))}, eng::ExtendedMaterial3d{floor_mat},
          eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
          eng::MeshTag{wet::pack_weather_tag(c.wet ? 1.0f : 0.0f, 0, 0, 1)});

  auto img = scene.frame(4);
  EXPECT_EQ(scene.validation_errors(), 0u) << c.what;
  if (!img) return -1;
  // The brightest floor pixel in front of the box (the water's waves move
  // its mirror image about).
  const auto* gt = w.get<eng::GlobalTransform>(cam);
  int brightest = -1;
  for (float z = -1.4f; z <= -0.8f; z += 0.1f)
    for (float x = -0.3f; x <= 0.3f; x += 0.1f) {
      const auto pt = eng::world_to_viewport(*w.get<eng::Camera>(cam), *gt,
                                             *w.get<eng::PerspectiveProjection>(cam), {kSize, kSize}, {x, 0, z});
      if (!pt) continue;
      brightest = std::max(
          brightest, scene.rgb(*img, static_cast<std::uint32_t>(pt->x), static_cast<std::uint32_t>(pt->y)).r);
    }
  return brightest;
}

TEST(WorldScreenReflection, TheWetFloorMirrorsTheBoxOnlyWithAPrepass) {
  const Case cases[] = {
      {"wet, lightmapped, with a prepass", true, true, true, false, true},
      {"dry", true, false, true, false, false},
      {"without a depth prepass", false, true, true, false, false},
      {"not lightmapped", true, true, false, false, false},
      {"water, with a prepass", true, false, false, true, true},
      {"water without a depth prepass", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    const int red = mirrored_red(c);
    if (c.mirrored) EXPECT_GT(red, 100) << c.what;
    else EXPECT_LT(red, 40) << c.what;
  }
}

}  // namespace
}  // namespace world
