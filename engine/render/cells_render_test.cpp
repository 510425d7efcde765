// Culling by the world's cells, drawn: a box standing in a room closed off
// from the camera's room is not drawn even with nothing between them, a
// box seen through a doorway is, and taking the cells away draws both.
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"

namespace eng::render {
namespace {

constexpr std::uint32_t kSize = 64;

// Rooms 4 m high: A (x 0..10, z 0..10) where the camera stands, B beyond
// a doorway at x = 10 (z 3..7), and D beside A (z 10..20) with no opening.
std::shared_ptr<VisibilityCells> rooms(bool closed_room_open = false) {
  auto v = std::make_shared<VisibilityCells>();
  const std::vector<glm::vec3> door{{10, 0, 3}, {10, 0, 7}, {10, 4, 7}, {10, 4, 3}};
  v->cells.push_back({{0, 0, 0}, {10, 4, 10}, {{1, door}}});
  v->cells.push_back({{10, 0, 0}, {20, 4, 10}, {{0, door}}});
  v->cells.push_back({{0, 0, 10}, {10, 4, 20}, {}});
  if (closed_room_open) {
    const std::vector<glm::vec3> wall{{0, 0, 10}, {10, 0, 10}, {10, 4, 10}, {0, 4, 10}};
    v->cells[0].portals.push_back({2, wall});
    v->cells[2].portals.push_back({0, wall});
  }
  return v;
}

TEST(CellCullingRender, ABoxInAClosedRoomIsNotDrawn) {
  RendererConfig config;
  config.validation = true;
  auto made = Renderer::create(config);
  ASSERT_TRUE(made) << made.error().to_string();
  Renderer& r = **made;
  auto* culling = dynamic_cast<CellCulling*>(&r);
  ASSERT_NE(culling, nullptr);
  const ImageId target = *r.create_render_target(kSize, kSize);
  const MeshId box = *r.create_mesh(Mesh::cuboid(1, 1, 1));
  StandardMaterialDesc red, green;
  red.params.base_color = {1, 0, 0, 1};
  red.params.unlit = true;
  green.params.base_color = {0, 1, 0, 1};
  green.params.unlit = true;
  const MaterialId red_material = *r.create_material(red);
  const MaterialId green_material = *r.create_material(green);

  // From A's corner the camera looks between the doorway (x 10, z 5) and
  // D (x 5, z 15): the red box in D on the right, the green one in B on the left.
  Frame frame;
  CameraView cam;
  cam.window_target = false;
  cam.target_image = target;
  cam.clear_color = glm::vec4(0, 0, 0, 1);
  cam.fov_y = 1.4f;
  const glm::vec3 eye(2, 1.5f, 2);
  cam.world_from_view = glm::inverse(glm::lookAt(eye, glm::vec3(12, 1.5f, 12), glm::vec3(0, 1, 0)));
  frame.cameras.push_back(cam);
  frame.draws.push_back({.mesh = box,
                         .material = red_material,
                         .world_from_local = glm::translate(glm::mat4(1), glm::vec3(5, 1.5f, 15)),
                         .render_layers = 1,
                         .previous_world_from_local = std::nullopt,
                         .visible_range = std::nullopt});
  frame.draws.push_back({.mesh = box,
                         .material = green_material,
                         .world_from_local = glm::translate(glm::mat4(1), glm::vec3(15, 1.5f, 5)),
                         .render_layers = 1,
                         .previous_world_from_local = std::nullopt,
                         .visible_range = std::nullopt});

  // Where each box's centre lands on the target.
  const glm::mat4 clip = glm::perspectiveRH_ZO(cam.fov_y, 1.0f, cam.near, cam.far) * glm::inverse(cam.world_from_view);
  const auto pixel_of = [&](glm::vec3 p) {
    const glm::vec4 c = clip * glm::vec4(p, 1);
    const glm::vec2 ndc = glm::vec2(c) / c.w;
    return glm::ivec2(int((ndc.x + 1) * 0.5f * kSize), int((1 - ndc.y) * 0.5f * kSize));
  };
  const glm::ivec2 red_px = pixel_of({5, 1.5f, 15}), green_px = pixel_of({15, 1.5f, 5});
  ASSERT_GT(red_px.x, int(kSize / 2));
  ASSERT_LT(green_px.x, int(kSize / 2));
  ASSERT_GE(green_px.x, 0);
  ASSERT_LT(red_px.x, int(kSize));
  struct Sample {
    bool red, green;
  };
  const auto draw = [&]() -> Sample {
    auto ok = r.render(frame);
    EXPECT_TRUE(ok) << ok.error().to_string();
    auto img = r.read_target(target);
    EXPECT_TRUE(img) << img.error().to_string();
    if (!img) return {};
    const auto at = [&](glm::ivec2 p) { return &img->data[(std::size_t(p.y) * kSize + std::size_t(p.x)) * 4]; };
    return {at(red_px)[0] > 200 && at(red_px)[1] < 50, at(green_px)[1] > 200 && at(green_px)[0] < 50};
  };

  struct Case {
    const char* what;
    std::shared_ptr<VisibilityCells> cells;
    bool red, green;
  };
  const Case cases[] = {
      {"no cells", nullptr, true, true},
      {"the rooms", rooms(), false, true},
      {"D opened onto A", rooms(true), true, true},
      {"the rooms again", rooms(), false, true},
      {"the cells taken away", nullptr, true, true},
  };
  for (const Case& c : cases) {
    culling->set_cells(c.cells);
    const Sample s = draw();
    EXPECT_EQ(s.red, c.red) << c.what;
    EXPECT_EQ(s.green, c.green) << c.what;
  }
  EXPECT_EQ(r.stats().validation_errors, 0u);
}

// The render plugin hands the renderer the world's MapCells each frame.
TEST(CellCullingRender, TheRenderPluginCullsByTheMapCellsResource) {
  App app;
  app.add_plugin<TransformPlugin>();
  RenderPlugin plugin;
  plugin.validation = true;
  app.add_plugin(plugin);
  World& w = app.world();
  auto target = w.resource_mut<Assets<eng::Image>>().add(eng::Image::target(kSize, kSize));
  eng::Camera cam;
  cam.target = RenderTarget::to_image(target);
  cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
  PerspectiveProjection projection;
  projection.fov_y = 1.4f;
  w.spawn(cam, projection, Transform::from_xyz(2, 1.5f, 2).looking_at({6, 1.5f, 15}), Exposure::from_multiplier(1.0f));
  StandardMaterial red;
  red.base_color = {1, 0, 0, 1};
  red.unlit = true;
  // The camera looks at a box in the closed room D.
  w.spawn(Mesh3d{w.resource_mut<Assets<eng::Mesh>>().add(eng::Mesh::cuboid(2, 2, 2))},
          MeshMaterial3d{w.resource_mut<Assets<StandardMaterial>>().add(red)}, Transform::from_xyz(6, 1.5f, 15));
  const auto middle_red = [&] {
    app.update();
    auto img = read_render_target(w, target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img && img->data[((kSize / 2) * kSize + kSize / 2) * 4] > 200;
  };
  EXPECT_TRUE(middle_red()) << "no cells";
  w.insert_resource(MapCells{rooms()});
  EXPECT_FALSE(middle_red()) << "the rooms";
  w.remove_resource<MapCells>();
  EXPECT_TRUE(middle_red()) << "the cells gone";
  EXPECT_EQ(w.resource<const RenderStats>().validation_errors, 0u);
}

}  // namespace
}  // namespace eng::render
