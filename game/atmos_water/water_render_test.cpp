// The map's water drawn by the bridge offscreen: a water group over a white
// floor that lies just under it on one side and far below it on the other.
// The scene depth the main camera's prepass writes tells the water how deep
// it is under each pixel, so the shallow side shows the floor through it and
// the deep side the water's own dark body.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/atmos_water/atmos_water.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/current_map.hpp"
#include "game/world/build_world.hpp"
#include "game/world/world_material.hpp"
#include "nimbra/modern_water/test_tunables.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/ssr/ssr.hpp"

namespace atmos_water {
namespace {

constexpr std::uint32_t kW = 64, kH = 64;

TEST(WaterRender, ShallowWaterShowsTheFloorThroughItDeepWaterItsBody) {
  state::set_current_map("mp_water_render");
  eng::render::test::OffscreenApp scene{kW, kH};
  scene.app.add_plugin<AtmosWaterPlugin>();
  eng::World& w = scene.world();
  // Calm water under a black sky, lit by a high sun.
  nimbra::modern_water::test::Tunables calm(
      {{"water.wave_height", 0}, {"water.ripples", 0}, {"water.crest_foam", 0}});
  eng::DirectionalLight sun;
  sun.illuminance = 20000;
  w.spawn(sun, eng::Transform{}.looking_at({0.3f, -1, 0.2f}));
  // The map's water group: a 40 m sheet on y = 0, handed over by its box.
  eng::Mesh m;
  m.positions = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
  m.normals.assign(4, glm::vec3(0, 1, 0));
  m.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.indices = std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2};
  auto sheet = w.resource_mut<eng::Assets<eng::Mesh>>().add(std::move(m));
  eng::Transform flat_tf;
  flat_tf.rotation = glm::angleAxis(-1.5707963f, glm::vec3(1, 0, 0));
  w.spawn(eng::Mesh3d{sheet}, eng::ExtendedMaterial3d{}, world::MapWater{{-20, 0, -20}, {20, 0, 20}}, eng::Transform{});
  // A white floor 3 cm under the water on the left, 12 m under it on the right.
  const auto panel = [&](glm::vec3 at) {
    auto mesh = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(10, 10));
    eng::Transform tf = flat_tf;
    tf.translation = at;
    w.spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{scene.unlit({1, 1, 1, 1})}, tf);
  };
  panel({-5, -0.03f, 0});
  panel({5, -12.0f, 0});
  const eng::Entity cam =
      scene.camera_at(eng::Transform::from_xyz(0, 8, 0).looking_at({0, 0, 0}, {0, 0, -1}), player::MainCamera{});
  const glm::u8vec4 k{0, 0, 0, 255};
  const std::array<glm::u8vec4, 6> faces = {k, k, k, k, k, k};
  w.insert(cam, eng::Skybox{w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(1, faces)), 1000});

  const auto img = scene.frame(6);
  ASSERT_TRUE(img);
  std::size_t copies = 0;
  for (auto [e, c] : w.query<nimbra::modern_water::ModernCopy>()) copies += 1;
  ASSERT_EQ(copies, 1u) << "the package draws the map's water";
  EXPECT_TRUE(w.has<eng::DepthPrepass>(cam)) << "the main camera lays its depth down";
  // The water region: the middle of each half of the frame.
  const glm::ivec3 shallow = scene.rgb(*img, kW / 4, kH / 2), deep = scene.rgb(*img, kW * 3 / 4, kH / 2);
  const auto sum = [](glm::ivec3 c) { return c.r + c.g + c.b; };
  EXPECT_GT(sum(shallow), sum(deep) + 200) << "shallow " << shallow.r << "," << shallow.g << "," << shallow.b
                                           << " deep " << deep.r << "," << deep.g << "," << deep.b;
  EXPECT_LT(deep.r, 200) << "deep water shows its body colour, not the white floor";
  EXPECT_GT(sum(shallow), 700) << "a few centimetres of water let the white floor through";
  EXPECT_EQ(scene.validation_errors(), 0u);
}

}  // namespace
}  // namespace atmos_water
