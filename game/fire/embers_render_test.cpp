#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/embers.hpp"
#include "game/hq/current_map.hpp"
#include "game/motes/motes.hpp"
#include "game/player/main_camera.hpp"

namespace fire {
namespace {

// A large fire 4 m in front of a camera that renders offscreen over black:
// its sparks, placed by the shader, light some pixels above the fire; the
// motes' draws compile and draw beside them.
TEST(EmbersRender, SparksRiseFromAFire) {
  fire_list_clear();
  hq::set_current_map("mp_embers_render");
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::RenderPlugin render;
  render.validation = true;
  app.add_plugin(render);
  eng::World& w = app.world();
  register_ember_shader(app);
  auto& shaders = w.resource_mut<eng::RenderAssets>();
  shaders.add_shader(motes::kMotesVertexPath, std::string(motes::motes_vertex_source()));
  shaders.add_shader(motes::kMotesFragmentPath, std::string(motes::motes_fragment_source()));
  app.add_systems(eng::Update, {fire_embers, motes::motes_update});

  constexpr std::uint32_t kW = 64, kH = 64;
  auto target = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::target(kW, kH));
  eng::Camera cam;
  cam.target = eng::RenderTarget::to_image(target);
  cam.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
  w.spawn(cam, player::MainCamera{}, eng::Transform::from_xyz(0, 1.5f, 4));
  fire_effect_light_class("fire/building_fire", At{{0, 0, 0}});

  for (int i = 0; i < 4; ++i) app.update();
  for (const eng::RenderError& err : w.read<eng::RenderError>()) ADD_FAILURE() << err.message;
  auto img = eng::read_render_target(w, target);
  ASSERT_TRUE(img);
  int bright = 0;
  for (std::uint32_t i = 0; i < kW * kH; ++i) bright += img->data[i * 4] > 60;
  EXPECT_GT(bright, 0) << "no spark in the frame";
  EXPECT_LT(bright, static_cast<int>(kW * kH / 2)) << "sparks are specks, not a wash";
  std::size_t draws = 0;
  for (auto [e, d] : w.query<const EmberDraw>()) ++draws;
  EXPECT_EQ(draws, 2u);
  fire_list_clear();
}

}  // namespace
}  // namespace fire
