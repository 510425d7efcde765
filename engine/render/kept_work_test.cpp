// What the renderer keeps from frame to frame (each camera's lights,
// clusters and shadow views, the culled draws of the camera and of every
// shadow map, the resolved draws) must give the picture a renderer working
// everything out afresh gives. Each edit of the table is drawn by a renderer
// that drew every step before it, and by a second one that drew an unrelated
// frame just before (other camera, no lights, no draws, so nothing it kept
// applies); the two pictures must be equal byte for byte.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/cells.hpp"
#include "engine/render/renderer.hpp"

namespace eng::render {
namespace {

constexpr std::uint32_t kSize = 64;

// The resources of the scene, made in the same order in each renderer so
// their ids agree.
struct Scene {
  ImageId target, other_target;
  MeshId floor, box, quad, spare;
  MaterialId grey, red, green, glass;
};

StandardMaterialDesc lit(glm::vec4 color, AlphaMode alpha = {}) {
  StandardMaterialDesc d;
  d.params.base_color = color;
  d.params.perceptual_roughness = 0.8f;
  d.params.alpha_mode = alpha;
  return d;
}

Scene make_scene(Renderer& r) {
  Scene s;
  s.target = *r.create_render_target(kSize, kSize);
  s.other_target = *r.create_render_target(16, 16);
  s.floor = *r.create_mesh(Mesh::quad(14, 14));
  s.box = *r.create_mesh(Mesh::cuboid(1, 1, 1));
  s.quad = *r.create_mesh(Mesh::quad(1.5f, 1.5f));
  s.grey = *r.create_material(lit({0.8f, 0.8f, 0.8f, 1}));
  s.red = *r.create_material(lit({0.9f, 0.1f, 0.1f, 1}));
  s.green = *r.create_material(lit({0.1f, 0.9f, 0.2f, 1}));
  s.glass = *r.create_material(lit({0.1f, 0.3f, 1.0f, 0.5f}, AlphaMode::blend()));
  return s;
}

glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1), glm::vec3(x, y, z)); }

DrawItem draw(MeshId mesh, MaterialId material, glm::mat4 where) {
  DrawItem d;
  d.mesh = mesh;
  d.material = material;
  d.world_from_local = where;
  return d;
}

CameraView camera(ImageId target, glm::vec3 eye) {
  CameraView c;
  c.window_target = false;
  c.target_image = target;
  c.clear_color = glm::vec4(0.05f, 0.05f, 0.05f, 1);
  c.far = 100;
  c.world_from_view = glm::inverse(glm::lookAt(eye, glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  return c;
}

// A floor, three boxes (one with a visibility range), one box outside the
// view and a blended quad; a shadowed sun with four cascades, three point
// lights and a shadowed spot light.
Frame base_frame(const Scene& s) {
  Frame f;
  f.cameras.push_back(camera(s.target, {0, 9, 9}));
  const glm::mat4 flat = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0));
  f.draws.push_back(draw(s.floor, s.grey, flat));
  f.draws.push_back(draw(s.box, s.red, at(0, 1.5f, 0)));
  f.draws.push_back(draw(s.box, s.green, at(2, 0.5f, -2)));
  DrawItem ranged = draw(s.box, s.grey, at(-2.5f, 0.5f, 1));
  ranged.visible_range = glm::vec2(0, 100);
  f.draws.push_back(ranged);
  f.draws.push_back(draw(s.box, s.red, at(40, 0.5f, 0)));  // outside the view
  f.draws.push_back(draw(s.quad, s.glass, at(1.5f, 2.5f, 1.5f) * flat));
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(1, -2, -0.5f));
  sun.intensity = 2.0f;
  sun.shadows = true;
  sun.cascades.max_distance = 30;
  sun.cascades.first_cascade_far_bound = 6;
  f.lights.push_back(sun);
  const glm::vec3 lamps[3] = {{-3, 1.5f, -3}, {3, 1.5f, 2}, {-1, 1, 3.5f}};
  const glm::vec3 colors[3] = {{1, 0.6f, 0.3f}, {0.3f, 0.6f, 1}, {0.5f, 1, 0.5f}};
  for (int i = 0; i < 3; ++i) {
    LightData lamp;
    lamp.position = lamps[i];
    lamp.color = colors[i];
    lamp.intensity = 12;
    lamp.range = 6;
    f.lights.push_back(lamp);
  }
  LightData spot;
  spot.kind = LightKind::Spot;
  spot.position = {0, 5, 0};
  spot.direction = {0, -1, 0};
  spot.inner_angle = 0.3f;
  spot.outer_angle = 0.6f;
  spot.range = 20;
  spot.intensity = 40;
  spot.shadows = true;
  f.lights.push_back(spot);
  f.ambient_brightness = 0.05f;
  f.directional_shadow_map_size = 256;
  return f;
}

// The scene's ground split in two cells at z = -1, the far one holding the
// green box; open: a portal the width of the split joins them.
std::shared_ptr<const VisibilityCells> halves(bool open) {
  auto v = std::make_shared<VisibilityCells>();
  v->cells.push_back({{-10, -1, -1}, {10, 12, 12}, {}});
  v->cells.push_back({{-10, -1, -10}, {10, 12, -1}, {}});
  if (open) {
    const std::vector<glm::vec3> split{{-10, -1, -1}, {10, -1, -1}, {10, 12, -1}, {-10, 12, -1}};
    v->cells[0].portals.push_back({1, split});
    v->cells[1].portals.push_back({0, split});
  }
  return v;
}

void give_cells(Renderer& r, std::shared_ptr<const VisibilityCells> cells) {
  auto* culling = dynamic_cast<CellCulling*>(&r);
  ASSERT_NE(culling, nullptr);
  culling->set_cells(std::move(cells));
}

// A frame sharing nothing with the scene's: whatever a renderer kept from it is of no use for the next.
Frame unrelated_frame(const Scene& s) {
  Frame f;
  f.cameras.push_back(camera(s.other_target, {5, 1, -7}));
  return f;
}

class KeptWorkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto* slot : {&kept_, &fresh_}) {
      RendererConfig config;
      config.validation = true;  // used when the layers are installed
      auto made = Renderer::create(config);
      ASSERT_TRUE(made) << made.error().to_string();
      *slot = std::move(*made);
    }
  }
  static void TearDownTestSuite() {
    kept_.reset();
    fresh_.reset();
  }
  void TearDown() override {
    EXPECT_EQ(kept_->stats().validation_errors, 0u);
    EXPECT_EQ(fresh_->stats().validation_errors, 0u);
  }
  static Image draw_frame(Renderer& r, const Frame& f, ImageId target) {
    auto ok = r.render(f);
    EXPECT_TRUE(ok) << ok.error().to_string();
    auto img = r.read_target(target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }
  // The first pixel where two pictures differ, as text ("" when equal).
  static std::string first_difference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size()) return "sizes differ";
    for (std::size_t i = 0; i < a.data.size(); ++i)
      if (a.data[i] != b.data[i]) {
        const std::size_t px = i / 4;
        return "pixel " + std::to_string(px % a.width) + "," + std::to_string(px / a.width) + " channel " +
               std::to_string(i % 4) + ": " + std::to_string(a.data[i]) + " vs " + std::to_string(b.data[i]);
      }
    return "";
  }

  static inline std::unique_ptr<Renderer> kept_, fresh_;
};

TEST_F(KeptWorkTest, EveryEditDrawsWhatAFreshRendererDraws) {
  Scene s = make_scene(*kept_);
  const Scene fresh_scene = make_scene(*fresh_);
  ASSERT_EQ(s.glass.value, fresh_scene.glass.value);
  ASSERT_EQ(s.quad.value, fresh_scene.quad.value);
  // An edit of the frame, and of both renderers' assets (called once per renderer with its own scene).
  // `draws` listed over and over, 1,200 listings in all.
  const auto many = [](std::vector<std::uint32_t> draws) {
    std::vector<std::uint32_t> listed;
    while (listed.size() < 1200) listed.insert(listed.end(), draws.begin(), draws.end());
    return listed;
  };
  // The places of the thousand boxes added after the base frame's six draws.
  const auto thousand_boxes = [] {
    std::vector<std::uint32_t> listed;
    for (std::uint32_t i = 6; i < 1106; ++i) listed.push_back(i);
    return listed;
  };
  struct Step {
    const char* what;
    std::vector<std::uint32_t> changed;  // the draws the frame names as changed
    std::function<void(Frame&)> edit;
    std::function<void(Renderer&, Scene&)> assets;
    bool picture_changes;
  };
  const auto none = [](Renderer&, Scene&) {};
  const std::vector<Step> steps = {
      {"unchanged", {}, [](Frame&) {}, none, false},
      {"the world's cells given, the green box's closed off", {}, [](Frame&) {},
       [](Renderer& r, Scene&) { give_cells(r, halves(false)); }, true},
      {"a portal between the cells", {}, [](Frame&) {}, [](Renderer& r, Scene&) { give_cells(r, halves(true)); },
       true},
      {"the green box moved within its cell", {2}, [](Frame& f) { f.draws[2].world_from_local = at(2.5f, 0.5f, -2); },
       none, true},
      {"the portal closed again", {}, [](Frame&) {}, [](Renderer& r, Scene&) { give_cells(r, halves(false)); }, true},
      {"the green box moved back into the camera's cell", {2},
       [](Frame& f) { f.draws[2].world_from_local = at(2, 0.5f, 0); }, none, true},
      {"the green box back in the closed cell", {2}, [](Frame& f) { f.draws[2].world_from_local = at(2, 0.5f, -2); },
       none, true},
      {"the cells taken away", {}, [](Frame&) {}, [](Renderer& r, Scene&) { give_cells(r, nullptr); }, true},
      {"the same frame again", {}, [](Frame&) {}, none, false},
      {"and again", {}, [](Frame&) {}, none, false},
      {"a point light moved", {}, [](Frame& f) { f.lights[1].position = {-1, 1.5f, -1}; }, none, true},
      {"a point light added", {},
       [](Frame& f) {
         LightData lamp;
         lamp.position = {2, 1, 4};
         lamp.color = {1, 0.2f, 1};
         lamp.intensity = 20;
         lamp.range = 5;
         f.lights.push_back(lamp);
       },
       none, true},
      {"a point light removed", {}, [](Frame& f) { f.lights.erase(f.lights.begin() + 2); }, none, true},
      {"the spot light narrowed", {}, [](Frame& f) { f.lights[3].outer_angle = 0.4f; }, none, true},
      {"the sun turned", {}, [](Frame& f) { f.lights[0].direction = glm::normalize(glm::vec3(-1, -2, 0.5f)); },
       none, true},
      {"the sun lost its shadows", {}, [](Frame& f) { f.lights[0].shadows = false; }, none, true},
      {"the sun's shadows back", {}, [](Frame& f) { f.lights[0].shadows = true; }, none, true},
      {"the ambient light brightened", {}, [](Frame& f) { f.ambient_brightness = 0.3f; }, none, true},
      {"the camera moved", {}, [](Frame& f) { f.cameras[0] = camera(f.cameras[0].target_image, {1, 8, 10}); }, none,
       true},
      {"the camera narrowed its view", {}, [](Frame& f) { f.cameras[0].fov_y = 0.6f; }, none, true},
      {"a caster moved", {1}, [](Frame& f) { f.draws[1].world_from_local = at(-0.5f, 2.0f, 0.5f); }, none, true},
      {"a box moved into the view", {4}, [](Frame& f) { f.draws[4].world_from_local = at(0.5f, 0.5f, 3); }, none,
       true},
      {"a box stopped casting shadows", {2}, [](Frame& f) { f.draws[2].casts_shadows = false; }, none, true},
      {"a box's visibility range shut it out", {3}, [](Frame& f) { f.draws[3].visible_range = glm::vec2(0, 1); },
       none, true},
      {"a box left the camera's layers", {1}, [](Frame& f) { f.draws[1].render_layers = 1ull << 5; }, none, true},
      {"the blended quad moved", {5}, [](Frame& f) { f.draws[5].world_from_local[3] = glm::vec4(-1, 2, 1, 1); },
       none, true},
      // Past a thousand listings the placements are worked out on several
      // threads: each draw once however often it is listed, a draw that did
      // more than move resolved afresh.
      {"many listings: two boxes moved, a third back in its range", many({1, 4, 3}),
       [](Frame& f) {
         f.draws[1].world_from_local = at(-0.5f, 2.5f, 0.5f);
         f.draws[4].world_from_local = at(0.5f, 0.5f, 2.5f);
         f.draws[3].visible_range.reset();
       },
       none, true},
      // Past a thousand moved draws the orders' bounds are rewritten whole:
      // boxes made outside the view are drawn once moved into it.
      {"a thousand small boxes added outside the view", {},
       [&](Frame& f) {
         for (int i = 0; i < 1100; ++i)
           f.draws.push_back(draw(s.box, i % 2 ? s.red : s.green,
                                  glm::scale(at(float(i % 33) * 0.15f + 37.5f, 0.1f, float(i / 33) * 0.15f - 2.5f),
                                             glm::vec3(0.08f))));
       },
       none, false},
      {"the thousand boxes moved into the view", thousand_boxes(),
       [](Frame& f) {
         for (std::size_t i = 6; i < 1106; ++i) f.draws[i].world_from_local[3] += glm::vec4(-40, 0.6f, 0, 0);
       },
       none, true},
      {"the thousand boxes dropped", {}, [](Frame& f) { f.draws.resize(6); }, none, true},
      // Draws that change what the kept orders are sorted by, or whether they are in them.
      {"a box took the blended material", {4}, [&](Frame& f) { f.draws[4].material = s.glass; }, none, true},
      {"the box opaque again", {4}, [&](Frame& f) { f.draws[4].material = s.red; }, none, true},
      {"a box cast shadows again", {2}, [](Frame& f) { f.draws[2].casts_shadows = true; }, none, true},
      {"two boxes swapped materials", {2, 4},
       [&](Frame& f) {
         f.draws[2].material = s.red;
         f.draws[4].material = s.green;
       },
       none, true},
      {"a draw added", {}, [&](Frame& f) { f.draws.push_back(draw(s.box, s.red, at(-1, 0.5f, -3))); }, none, true},
      {"a blended draw added", {},
       [&](Frame& f) { f.draws.push_back(draw(s.quad, s.glass, at(-2, 1.5f, 2))); }, none, true},
      {"the last two draws dropped", {}, [](Frame& f) { f.draws.resize(f.draws.size() - 2); }, none, true},
      {"a mesh made that nothing draws", {}, [](Frame&) {},
       [](Renderer& r, Scene& sc) { sc.spare = *r.create_mesh(Mesh::cuboid(2, 2, 2)); }, false},
      {"a box took the spare mesh", {2}, [&](Frame& f) { f.draws[2].mesh = s.spare; }, none, true},
      {"a material changed colour", {}, [](Frame&) {},
       [](Renderer& r, Scene& sc) { ASSERT_TRUE(r.update_material(sc.green, lit({0.9f, 0.9f, 0.1f, 1}))); }, true},
      {"a material became blended", {}, [](Frame&) {},
       [](Renderer& r, Scene& sc) {
         ASSERT_TRUE(r.update_material(sc.red, lit({0.9f, 0.1f, 0.1f, 0.4f}, AlphaMode::blend())));
       },
       true},
      {"a drawn material destroyed", {}, [](Frame&) {},
       [](Renderer& r, Scene& sc) { r.destroy_material(sc.glass); }, true},
      {"a drawn mesh destroyed", {}, [](Frame&) {}, [](Renderer& r, Scene& sc) { r.destroy_mesh(sc.spare); }, true},
      // The first camera now draws second, over all the other drew: the
      // picture stays, the cameras' places in the order of drawing move.
      {"a second camera drawn first", {},
       [](Frame& f) {
         CameraView corner = camera(f.cameras[0].target_image, {-6, 4, 6});
         corner.order = -1;
         f.cameras.push_back(corner);
       },
       none, false},
      {"the first camera drawn over a corner", {},
       [](Frame& f) {
         f.cameras[0].order = 1;
         f.cameras[0].viewport = Viewport{{0, 0}, {32, 32}};
       },
       none, true},
      // The rest of the target keeps what the other camera drew last.
      {"the corner camera gone", {}, [](Frame& f) { f.cameras.pop_back(); }, none, false},
  };
  Frame frame = base_frame(s);
  Image previous = draw_frame(*kept_, frame, s.target);
  {
    draw_frame(*fresh_, unrelated_frame(fresh_scene), fresh_scene.other_target);
    EXPECT_EQ(first_difference(previous, draw_frame(*fresh_, frame, s.target)), "") << "first frame";
  }
  Scene fresh_assets = fresh_scene;
  for (const Step& step : steps) {
    step.edit(frame);
    step.assets(*kept_, s);
    step.assets(*fresh_, fresh_assets);
    frame.draws_listed = true;
    frame.changed_draws = step.changed;
    const Image kept = draw_frame(*kept_, frame, s.target);
    // Calls made again from last frame's count as the calls they stand for.
    const FrameStats kept_stats = kept_->stats();
    draw_frame(*fresh_, unrelated_frame(fresh_assets), fresh_assets.other_target);
    Frame whole = frame;
    whole.draws_listed = false;
    const Image fresh = draw_frame(*fresh_, whole, s.target);
    EXPECT_EQ(first_difference(kept, fresh), "") << step.what;
    EXPECT_EQ(kept_stats.draws, fresh_->stats().draws) << step.what;
    EXPECT_EQ(kept_stats.draw_commands, fresh_->stats().draw_commands) << step.what;
    EXPECT_EQ(kept_stats.instances, fresh_->stats().instances) << step.what;
    EXPECT_EQ(first_difference(kept, previous) != "", step.picture_changes) << step.what;
    previous = kept;
  }
}

}  // namespace
}  // namespace eng::render
