// Two split-screen slots drawn into one 64x64 picture: each slot's camera
// draws only its own half, and each sees the other player's body layer and
// not its own.
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/player/player.hpp"
#include "game/splitscreen/slot_camera.hpp"

namespace splitscreen {
namespace {

TEST(SplitRender, EachSlotDrawsItsOwnHalf) {
  constexpr std::uint32_t kSize = 64;
  eng::render::test::OffscreenApp off(kSize, kSize);
  eng::World& w = off.world();
  off.clear = {0, 0, 0, 1};
  for (std::uint64_t slot = 0; slot < 2; ++slot) {
    const eng::Entity cam = off.camera_at(eng::Transform{{0, 0, 2}, glm::quat(1, 0, 0, 0), glm::vec3(1)},
                                          SlotCamera{slot}, eng::RenderLayers{player::split_world_layers(2, slot)});
    auto* c = w.get_mut<eng::Camera>(cam);
    c->order = static_cast<int>(2 * slot);
    c->viewport = player::slot_viewport(player::slot_rect(2, slot), {kSize, kSize});
  }
  auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
  const auto quad = meshes.add(eng::Mesh::quad(6.0f, 6.0f));
  // Player 1's body (layer 31) is seen by slot 1, player 2's (layer 32) by slot 0.
  w.spawn(eng::Mesh3d{quad}, eng::MeshMaterial3d{off.unlit({1, 0, 0, 1})}, eng::Transform{},
          eng::RenderLayers::layer(31));
  w.spawn(eng::Mesh3d{quad}, eng::MeshMaterial3d{off.unlit({0, 1, 0, 1})}, eng::Transform{},
          eng::RenderLayers::layer(32));
  const auto img = off.frame(3);
  ASSERT_TRUE(img);
  for (std::uint32_t x : {4u, 32u, 60u}) {
    const glm::ivec3 top = off.rgb(*img, x, 16), bottom = off.rgb(*img, x, 48);
    EXPECT_GT(top.g, 200) << "slot 0 (top) sees player 2's body at x " << x;
    EXPECT_LT(top.r, 30) << x;
    EXPECT_GT(bottom.r, 200) << "slot 1 (bottom) sees player 1's body at x " << x;
    EXPECT_LT(bottom.g, 30) << x;
  }
}

}  // namespace
}  // namespace splitscreen
