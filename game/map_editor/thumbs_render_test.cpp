// A thumbnail rendered offscreen: the staged cube shows lit by the stage's
// own lights with the scene's ambient light off, and a sun on the world's
// layer does not reach it.
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/map_editor/thumbs.hpp"

namespace map_editor::thumbs {
namespace {

TEST(ThumbRender, TheStageIsLitByItsOwnLights) {
  for (bool own_lights : {true, false}) {
    eng::render::test::OffscreenApp r(64, 64);
    eng::World& w = r.world();
    w.resource_mut<eng::AmbientLight>().brightness = 0;
    eng::DirectionalLight sun;
    sun.illuminance = 20000;
    w.spawn(sun, eng::Transform{}, eng::RenderLayers::layer(0));  // the world's layer only
    eng::StandardMaterial grey;
    grey.base_color = {0.6f, 0.6f, 0.6f, 1};
    content::EditorModel cube;
    cube.bounds = {glm::vec3(-0.5f), glm::vec3(0.5f)};
    cube.parts.push_back({w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::cuboid(1, 1, 1)),
                          w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(grey)});
    Thumbs t;
    {
      eng::Commands cmds = w.commands();
      map_editor_thumbnails(cmds, t, &w.resource_mut<eng::RenderAssets>(), 0, "cube", cube);
    }
    w.apply_commands();
    if (!own_lights)
      for (auto [e, light] : w.query<const eng::DirectionalLight>(eng::With<eng::ChildOf>{})) w.commands().despawn(e);
    w.apply_commands();
    for (int i = 0; i < 3; ++i) r.app.update();
    for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w, t.images.at("cube"));
    ASSERT_TRUE(img) << img.error().to_string();
    ASSERT_EQ(img->width, kThumbSize);
    const std::uint8_t* centre = &img->data[(std::size_t(kThumbSize / 2) * kThumbSize + kThumbSize / 2) * 4];
    const std::uint8_t* corner = &img->data[0];
    if (own_lights) {
      EXPECT_GT(centre[0], corner[0] + 60) << "the cube is not lit";
      EXPECT_LT(centre[0], 250) << "the cube is washed out";
    } else {
      EXPECT_LT(centre[0], corner[0] + 10) << "something besides the stage's lights lit the cube";
    }
    EXPECT_EQ(r.validation_errors(), 0u);
  }
}

}  // namespace
}  // namespace map_editor::thumbs
