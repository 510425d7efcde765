#include <cstdlib>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/schedule.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/post/components.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/runtime.hpp"
#include "game/player/main_camera.hpp"

namespace fx {
namespace {

constexpr std::uint32_t kW = 64, kH = 64;

// An offscreen app with the effect shaders and a main camera 2 m back.
struct FxOffscreen : eng::render::test::OffscreenApp {
  FxOffscreen() : OffscreenApp(kW, kH) {
    world().insert_resource(eng::physics::SpatialQuery{});
    add_shader(kFxVertexPath, std::string(fx_vertex_source()));
    add_shader(kFxPullVertexPath, std::string(fx_pull_vertex_source()));
    add_shader(kFxShaderPath, std::string(fx_fragment_source()));
  }
  void main_camera() { camera_at(eng::Transform::from_xyz(0, 0, 2), player::MainCamera{}); }
};

// One red additive sprite in front of a camera that renders offscreen over
// black: its pixels show the sprite where it stands and nothing elsewhere,
// drawn from a rebuilt mesh or, in pull mode, from the batch's vertex store
// over the shared index mesh.
void sprite_shows(bool pull) {
  SCOPED_TRACE(pull ? "pull batch" : "mesh batch");
  FxOffscreen off;
  eng::World& w = off.world();
  off.app.add_systems(eng::PostUpdate, fx_update).after(eng::TransformSystems::Propagate);
  off.main_camera();

  FxState state;
  FxMaterial m;
  m.params = {1.0f, 1000.0f, 0.0f, 0.0f};
  m.texture = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(4, 4, {255, 255, 255, 255}));
  state.elem_materials.push_back(w.resource_mut<eng::Assets<eng::CustomMaterial>>().add(fx_custom_material(m)));
  state.elem_material_values.push_back(m);
  state.blended.push_back(false);
  drelk::fx::ElemDef e;
  e.kind = drelk::fx::ElemKind::BillboardSprite;
  e.spawn = drelk::fx::SpawnOneShot{{1, 0}};
  e.life_span_msec = {100000, 0};
  drelk::fx::VisualSample vs;
  vs.base.size = {6, 6};  // inches: a sprite about a quarter of the view across
  vs.base.color = vs.amplitude.color = {255, 40, 40, 255};
  e.vis_samples = {vs};
  FxDef d;
  d.name = "sprite";
  d.elems = {e};
  d.one_shot_count = 1;
  d.visuals = {{VisualMaterial{0}}};
  state.defs.push_back(d);
  state.def_cache["sprite"] = 0;
  fx_queue_play(state, "sprite", WorldPlacement{{0, 0, 0}});
  if (pull) fx_batch_for_mode(state, w, fx_assets(w), batch_key(0, 0, 0), 16);
  w.insert_resource(std::move(state));

  auto img = off.frame(3);
  ASSERT_TRUE(img);
  auto px = [&](std::uint32_t x, std::uint32_t y) { return off.pixel(*img, x, y); };
  const std::uint8_t* centre = px(kW / 2, kH / 2);
  EXPECT_GT(centre[0], 150);
  EXPECT_LT(centre[1], centre[0] / 2);
  const std::uint8_t* corner = px(2, 2);
  EXPECT_LT(corner[0], 10);
  ASSERT_EQ(w.resource<FxState>().batches.size(), 1u);
  EXPECT_EQ(w.resource<FxState>().batches.begin()->second.pull.has_value(), pull);
}

TEST(FxRender, ASpriteShowsInTheFrame) {
  sprite_shows(false);
  sprite_shows(true);
}

// Overlapping sprites of one batch, additive or blended, some nearer and
// some farther: the frame drawn from the pull batch's storage buffer is the
// frame drawn from the rebuilt mesh, pixel for pixel.
std::optional<eng::Image> sprites_picture(bool pull, bool additive) {
  FxOffscreen off;
  eng::World& w = off.world();
  off.app.add_systems(eng::PostUpdate, fx_update).after(eng::TransformSystems::Propagate);
  off.main_camera();
  FxState state;
  FxMaterial m;
  m.params = {additive ? 1.0f : 0.0f, 1000.0f, 0.0f, 0.0f};
  eng::Image tex = eng::Image::solid(4, 4, {255, 255, 255, 255});
  for (std::size_t i = 0; i < tex.data.size(); i += 4) tex.data[i + 3] = static_cast<std::uint8_t>(60 + i * 3);
  m.texture = w.resource_mut<eng::Assets<eng::Image>>().add(tex);
  state.elem_materials.push_back(w.resource_mut<eng::Assets<eng::CustomMaterial>>().add(fx_custom_material(m)));
  state.elem_material_values.push_back(m);
  state.blended.push_back(!additive);
  drelk::fx::ElemDef e;
  e.kind = drelk::fx::ElemKind::BillboardSprite;
  e.spawn = drelk::fx::SpawnOneShot{{1, 0}};
  e.life_span_msec = {100000, 0};
  drelk::fx::VisualSample vs;
  vs.base.size = {5, 5};
  vs.base.color = vs.amplitude.color = {200, 90, 40, 160};
  e.vis_samples = {vs};
  FxDef d;
  d.name = "sprite";
  d.elems = {e};
  d.one_shot_count = 1;
  d.visuals = {{VisualMaterial{0}}};
  state.defs.push_back(d);
  state.def_cache["sprite"] = 0;
  for (const glm::vec3 at : {glm::vec3(0, 0, 0), glm::vec3(0.08f, 0.05f, -0.3f), glm::vec3(-0.1f, -0.04f, 0.2f)})
    fx_queue_play(state, "sprite", WorldPlacement{at});
  if (pull) fx_batch_for_mode(state, w, fx_assets(w), batch_key(0, 0, 0), 16);
  w.insert_resource(std::move(state));
  auto img = off.frame(3);
  EXPECT_EQ(off.validation_errors(), 0u);
  if (img) {
    EXPECT_EQ(w.resource<FxState>().batches.begin()->second.pull.has_value(), pull);
  }
  return img;
}

TEST(FxRender, PullAndMeshBatchesDrawTheSamePicture) {
  for (const bool additive : {true, false}) {
    SCOPED_TRACE(additive ? "additive" : "blended");
    const auto mesh = sprites_picture(false, additive);
    const auto pulled = sprites_picture(true, additive);
    ASSERT_TRUE(mesh && pulled);
    ASSERT_EQ(mesh->data.size(), pulled->data.size());
    int lit = 0, differ = 0;
    for (std::size_t i = 0; i < mesh->data.size(); ++i) {
      if (std::abs(int(mesh->data[i]) - int(pulled->data[i])) > 1) ++differ;
      if (i % 4 == 0 && mesh->data[i] > 20) ++lit;
    }
    EXPECT_EQ(differ, 0) << "bytes that differ";
    EXPECT_GT(lit, 50) << "the sprites show";
  }
}

// A mark on a wall that faces the camera: the mark's colour shows at the
// centre of the view and the black background around it.
TEST(FxRender, AMarkShowsOnTheWall) {
  FxOffscreen off;
  eng::World& w = off.world();
  w.insert_resource(eng::physics::SpatialQuery{});
  {
    auto& spatial = w.resource_mut<eng::physics::SpatialQuery>();
    eng::physics::BodyDesc d;
    d.shape = eng::physics::Shape::box({2, 2, 0.5f});
    d.pose.position = {0, 0, -0.5f};
    d.layers = {0x2, 0xFFFFFFFFu};
    ASSERT_TRUE(spatial.world().add(w.spawn(eng::Transform{}), d).has_value());
    spatial.world().maintain_tree();
  }
  off.main_camera();

  FxState state;
  state.mark_materials["marks/bullet"] = off.unlit({0.1f, 0.9f, 0.1f, 1.0f});
  MarkRequest r;
  r.material = "marks/bullet";
  r.position = {0, 0, 0.01f};
  r.direction = {0, 0, 1};
  r.size = 8;  // inches: a mark about a fifth of the view across
  state.pending_marks.push_back(r);
  w.insert_resource(std::move(state));
  off.app.add_systems(eng::PostUpdate, fx_update).after(eng::TransformSystems::Propagate);

  auto img = off.frame(3);
  ASSERT_TRUE(img);
  auto px = [&](std::uint32_t x, std::uint32_t y) { return off.pixel(*img, x, y); };
  const std::uint8_t* centre = px(kW / 2, kH / 2);
  EXPECT_GT(centre[1], 120);
  EXPECT_LT(centre[0], centre[1] / 2);
  EXPECT_LT(px(2, 2)[1], 10);
  EXPECT_EQ(w.resource<FxState>().mark_order.size(), 1u);
}

// A 1 m sprite facing the camera 2 m away, crossed through its middle by a
// blue wall turned 45 degrees (in front of the sprite to the right of the
// centre, behind it to the left). A single-sampled camera, whether it asks
// for a depth prepass or not (no temporal anti-aliasing either), gives the
// sprite its depth: an alpha-blended sprite thins towards the cut as its
// ball meets the wall and an additive one fades over its feather distance,
// while their far sides and what the wall hides stay as they were. A
// multisampled camera has no single-sampled depth to give: the wall cuts
// the sprite hard.
TEST(FxRender, SpritesFadeWhereTheyMeetAWallOnASingleSampledCamera) {
  struct Case {
    const char* what;
    bool additive;
    bool pull;
  };
  const Case cases[] = {
      {"alpha-blended ball", false, false},
      {"alpha-blended ball, pull batch", false, true},
      {"additive with a feather", true, false},
  };
  constexpr std::uint32_t kRow = kH / 2;
  constexpr std::uint32_t kNearCut = 29;  // about 6 cm left of the cut, the wall that far behind
  constexpr std::uint32_t kFarSide = 17;  // about 40 cm left: the ball is clear of the wall
  constexpr std::uint32_t kHidden = 40;   // the wall in front of the sprite
  for (const Case& c : cases) {
    enum class CameraKind { Plain, DepthPrepass, Multisampled };
    for (const CameraKind camera : {CameraKind::Plain, CameraKind::DepthPrepass, CameraKind::Multisampled}) {
      static constexpr const char* kCameraNames[] = {", no prepass asked", ", depth prepass", ", multisampled"};
      SCOPED_TRACE(std::string(c.what) + kCameraNames[int(camera)]);
      const bool soft = camera != CameraKind::Multisampled;
      FxOffscreen off;
      eng::World& w = off.world();
      const eng::Transform at = eng::Transform::from_xyz(0, 0, 2);
      if (camera == CameraKind::DepthPrepass) off.camera_at(at, eng::DepthPrepass{});
      else if (camera == CameraKind::Multisampled) off.camera_at(at, eng::Msaa{4});
      else off.camera_at(at);

      auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
      eng::Transform wall;
      wall.rotation = glm::angleAxis(-0.7853982f, glm::vec3(0, 1, 0));
      w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(4, 4))}, eng::MeshMaterial3d{off.unlit({0, 0, 1, 1})}, wall);

      FxMaterial m;
      m.params = {c.additive ? 1.0f : 0.0f, 1000.0f, c.additive ? 0.2f : 0.0f, 0.0f};
      m.texture = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(4, 4, {255, 255, 255, 255}));
      Quad q;
      q.corners = {glm::vec3(0.5f, 0.5f, 0), glm::vec3(-0.5f, 0.5f, 0), glm::vec3(-0.5f, -0.5f, 0),
                   glm::vec3(0.5f, -0.5f, 0)};
      q.uvs = {glm::vec2(1, 0), glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1)};
      const glm::vec4 colour = c.additive ? glm::vec4(0.1f, 0, 0, 1) : glm::vec4(1, 0, 0, 1);
      q.colors = {colour, colour, colour, colour};
      const std::vector<std::pair<float, std::uint32_t>> order = {{2.0f, 0}};
      eng::Handle<eng::Mesh> mesh;
      if (c.pull) {
        FxState state;
        m.verts = w.resource_mut<eng::Assets<eng::StorageBuffer>>().add(
            fx_vertex_store(pull_vertices({q}, order, glm::vec3(0.0f), 16), 16));
        m.pull = true;
        mesh = pull_index_mesh(state, meshes, 16);
      } else {
        mesh = meshes.add(quads_mesh({q}, order, glm::vec3(0.0f)));
      }
      auto material = w.resource_mut<eng::Assets<eng::CustomMaterial>>().add(fx_custom_material(m));
      w.spawn(FxBatch{}, eng::Mesh3d{mesh}, eng::CustomMaterial3d{material}, eng::Transform{},
              eng::NoFrustumCulling{});

      auto img = off.frame(3);
      ASSERT_TRUE(img);
      const glm::ivec3 near_cut = off.rgb(*img, kNearCut, kRow), far_side = off.rgb(*img, kFarSide, kRow),
                       hidden = off.rgb(*img, kHidden, kRow);
      EXPECT_GT(far_side.r, c.additive ? 120 : 240) << "the sprite's side clear of the wall";
      EXPECT_LT(hidden.r, 10) << "the wall hides the sprite";
      EXPECT_GT(hidden.b, 240) << "the wall";
      if (!soft) {
        EXPECT_NEAR(near_cut.r, far_side.r, 3) << "a hard cut: as strong up to the wall";
      } else if (c.additive) {
        // A third of the feather distance in front of the wall: about a third of the light added.
        EXPECT_LT(near_cut.r, far_side.r - 40);
        EXPECT_GT(near_cut.r, 50);
      } else {
        // Just in front of the wall a little more than half the ball shows: red and blue about evenly.
        EXPECT_GT(near_cut.r, 170);
        EXPECT_LT(near_cut.r, 225);
        EXPECT_GT(near_cut.b, 140);
        EXPECT_LT(near_cut.b, 200);
      }
    }
  }
}

}  // namespace
}  // namespace fx
