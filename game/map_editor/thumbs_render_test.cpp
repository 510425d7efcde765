// Thumbnails rendered offscreen: the staged cube shows lit by the stage's
// own lights with the scene's ambient light off, and a sun on the world's
// layer does not reach it; a figure's thumbnail shows the soldier, not the
// box of its size.
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/content/content.hpp"
#include "game/map_editor/figures.hpp"
#include "game/map_editor/palette.hpp"
#include "game/map_editor/stream.hpp"
#include "game/map_editor/thumbs.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace map_editor::thumbs {
namespace {

// Runs the same scene twice, with the stage's lights and with them removed. The second run shows
// that neither the sun nor the ambient light brightens the cube.
TEST(ThumbRender, TheStageIsLitByItsOwnLights) {
  for (bool own_lights : {true, false}) {
    eng::render::test::OffscreenApp r(64, 64);
    eng::World& w = r.world();
    // With ambient light at zero, brightness on the cube has to come from a directional light.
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
    // The stage exists only once the commands are applied, and the query below must find its
    // lights.
    w.apply_commands();
    // The stage's lights are children of its root while the sun was spawned without a parent, so
    // the ChildOf filter spares the sun.
    if (!own_lights)
      for (auto [e, light] : w.query<const eng::DirectionalLight>(eng::With<eng::ChildOf>{})) w.commands().despawn(e);
    w.apply_commands();
    for (int i = 0; i < 3; ++i) r.app.update();
    for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w, t.images.at("cube"));
    ASSERT_TRUE(img) << img.error().to_string();
    ASSERT_EQ(img->width, kThumbSize);
    // Four bytes a pixel: row 64, column 64 of the 128-wide image starts at byte (64 * 128 + 64) *
    // 4 = 33024. The corner pixel serves as the background.
    const std::uint8_t* centre = &img->data[(std::size_t(kThumbSize / 2) * kThumbSize + kThumbSize / 2) * 4];
    const std::uint8_t* corner = &img->data[0];
    if (own_lights) {
      // The bounds leave room on both sides: at least 61 steps above the background, yet below 250
      // so that the grey does not clip to white.
      EXPECT_GT(centre[0], corner[0] + 60) << "the cube is not lit";
      EXPECT_LT(centre[0], 250) << "the cube is washed out";
    } else {
      EXPECT_LT(centre[0], corner[0] + 10) << "something besides the stage's lights lit the cube";
    }
    EXPECT_EQ(r.validation_errors(), 0u);
  }
}

// The pixels of a thumbnail brighter than its background.
std::size_t lit_pixels(eng::render::test::OffscreenApp& r, Thumbs& t, const std::string& name,
                       const content::EditorModel& model) {
  eng::World& w = r.world();
  {
    eng::Commands cmds = w.commands();
    map_editor_thumbnails(cmds, t, &w.resource_mut<eng::RenderAssets>(), 0, name, model);
  }
  w.apply_commands();
  for (int i = 0; i < 3; ++i) r.app.update();
  for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
  auto img = eng::read_render_target(w, t.images.at(name));
  EXPECT_TRUE(img);
  if (!img) return 0;
  std::size_t lit = 0;
  // The first pixel stands for the background, so the model must not reach that corner. Only the
  // first channel is compared, which is enough for a count of covered pixels.
  for (std::size_t i = 0; i + 3 < img->data.size(); i += 4)
    if (img->data[i] > img->data[0] + 40) ++lit;
  eng::Commands cmds = w.commands();
  // No thumbs_schedule runs here, so the slot is freed by hand. Otherwise this stage would stay on
  // slot 0's layer and origin and show up in the next picture.
  for (eng::Entity e : t.slots[0]->entities) cmds.despawn(e);
  w.apply_commands();
  t.slots[0].reset();
  return lit;
}

TEST(ThumbRender, AFigureShowsItsSoldierNotABox) {
  eng::render::test::OffscreenApp r(64, 64);
  eng::World& w = r.world();
  w.resource_mut<eng::AmbientLight>().brightness = 0;
  // The figure is built from two sample zones, the map's own and the common multiplayer one, and
  // each must parse before the model context is made from them.
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  for (const auto& image : {sample_install::map_zone_image(), sample_install::common_mp_zone_image()}) {
    auto zone = drelk::drelk_read_zone(image);
    ASSERT_TRUE(zone);
    zones->push_back(std::move(*zone));
  }
  w.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
  // Created only when absent, so that an existing store of bind poses is not replaced.
  if (!w.has_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>())
    w.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  w.init_resource<stream::Streamer>();
  bool wait = false;
  const auto figure =
      actors::actor_thumbnail_model(w, *parse_actor_name("@actor:marine_yard_assault/-/at_ease"), 0, wait);
  ASSERT_TRUE(figure);
  // The box of the figure's size in the same grey.
  eng::StandardMaterial grey;
  grey.base_color = {0.6f, 0.6f, 0.6f, 1};
  const glm::vec3 size = figure->bounds.second - figure->bounds.first;
  eng::Mesh cuboid = eng::Mesh::cuboid(size.x, size.y, size.z);
  content::EditorModel box;
  // The box has the figure's exact extents, so thumb_aim gives both the same radius and camera
  // distance and their pixel counts can be compared.
  box.bounds = {-0.5f * size, 0.5f * size};
  box.parts.push_back({w.resource_mut<eng::Assets<eng::Mesh>>().add(std::move(cuboid)),
                       w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(grey)});
  Thumbs t;
  // The figure is drawn first and its slot cleared before the box is staged in the same place.
  const std::size_t soldier = lit_pixels(r, t, "figure", *figure), block = lit_pixels(r, t, "box", box);
  EXPECT_GT(soldier, 200u) << "the soldier does not show";
  // Integer form of "less than 80 percent": if the box covers 5000 pixels, the figure must cover
  // fewer than 4000.
  EXPECT_LT(soldier * 10, block * 8) << "the figure's picture covers as much as its box (" << soldier << " of " << block
                                     << " pixels)";
  EXPECT_EQ(r.validation_errors(), 0u);
}

}  // namespace
}  // namespace map_editor::thumbs
