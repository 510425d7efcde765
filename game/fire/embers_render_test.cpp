#include <gtest/gtest.h>

#include "engine/core/schedule.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/fire/embers.hpp"
#include "game/state/current_map.hpp"
#include "game/motes/motes.hpp"
#include "game/player/main_camera.hpp"
#include "game/weather/storm.hpp"

namespace fire {
namespace {

// A large fire 4 m in front of a camera that renders offscreen over black:
// its sparks, placed by the shader, light some pixels above the fire; the
// motes' draws compile and draw beside them.
TEST(EmbersRender, SparksRiseFromAFire) {
  state::set_current_map("mp_embers_render");
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  eng::World& w = off.world();
  register_ember_shader(off.app);
  off.add_shader(motes::kMotesVertexPath, std::string(motes::motes_vertex_source()));
  off.add_shader(motes::kMotesFragmentPath, std::string(motes::motes_fragment_source()));
  off.app.add_systems(eng::Update, {fire_embers, motes::motes_update});
  // A dry, light breeze for the motes.
  w.insert_resource(weather::Storm{.rain = 0.0f, .wind = {1.0f, 0.4f}});
  off.camera_at(eng::Transform::from_xyz(0, 1.5f, 4), player::MainCamera{});
  fire_effect_light_class(w.init_resource<FireList>(), "fire/building_fire", At{{0, 0, 0}});

  auto img = off.frame(4);
  ASSERT_TRUE(img);
  int bright = 0;
  for (std::uint32_t i = 0; i < kW * kH; ++i) bright += img->data[i * 4] > 60;
  EXPECT_GT(bright, 0) << "no spark in the frame";
  EXPECT_LT(bright, static_cast<int>(kW * kH / 2)) << "sparks are specks, not a wash";
  EXPECT_EQ(w.query<const EmberDraw>().count(), 2u);
}

}  // namespace
}  // namespace fire
