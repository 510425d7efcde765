// The render plugin driven through an app: extraction from the world, assets
// and their events, visibility and layers, screenshots, errors. Offscreen
// except for the window test, which needs a display.
#include "engine/render/render_plugin.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/env.hpp"

#include "base/fs.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_test_fixture.hpp"
#include "engine/window/window.hpp"

namespace eng {
namespace {

class RenderPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<TransformPlugin>();
    RenderPlugin plugin;
    plugin.validation = true;
    plugin.render_thread = render_thread;
    app.add_plugin(plugin);
    target = world().resource_mut<Assets<Image>>().add(Image::target(32, 32));
    quad = world().resource_mut<Assets<Mesh>>().add(Mesh::quad(2, 2));
    Camera cam;
    cam.target = RenderTarget::to_image(target);
    cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
    camera = world().spawn(cam, Transform::from_xyz(0, 0, 2), Exposure::from_multiplier(1.0f));
  }
  void TearDown() override { EXPECT_EQ(world().resource<const RenderStats>().validation_errors, 0u); }
  World& world() { return app.world(); }
  Handle<StandardMaterial> unlit(glm::vec4 c) {
    StandardMaterial m;
    m.base_color = c;
    m.unlit = true;
    return world().resource_mut<Assets<StandardMaterial>>().add(m);
  }
  Image frame() {
    app.update();
    auto img = read_render_target(world(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    for (const RenderError& e : world().read<RenderError>()) ADD_FAILURE() << e.message;
    return img ? *img : Image{};
  }
  static glm::ivec4 centre(const Image& img) {
    if (img.data.size() < 32 * 32 * 4) return {-1, -1, -1, -1};
    const std::uint8_t* p = &img.data[(16 * 32 + 16) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  // The table of world edits KeptDrawsFollowWhatChangesInTheWorld runs.
  void run_world_edits();

  bool render_thread = false;
  App app;
  Handle<Image> target;
  Handle<Mesh> quad;
  Entity camera;
};

// The same, drawing on the render thread.
class RenderThreadTest : public RenderPluginTest {
 protected:
  RenderThreadTest() { render_thread = true; }
};

// A module the program replaces before the first frame (a fog of its own)
// shows in the first frame, drawn while the camera's variant of the
// standard shader is still compiled on a worker, and in the frames after.
TEST(RenderShaderVariants, AModuleReplacedBeforeTheFirstFrameShowsInEveryFrame) {
  constexpr std::uint32_t kW = 16, kH = 16;
  render::test::OffscreenApp off(kW, kH);
  // The engine's linear fog from 10 m to 10 m is whole at 20 m; this one is half strong at any distance.
  off.add_shader("embedded://eng/render/fog.glsl", R"glsl(
// Test fog: half strong at any distance.
float fog_amount(vec3 world_position) { return view.fog_params.x < 0.5 ? 0.0 : 0.5 * view.fog_color.a; }
#include "embedded://eng/render/fog_apply.glsl"
)glsl");
  render::FogSettings fog;
  fog.color = {1, 0, 0, 1};
  fog.falloff = render::FogFalloff::Linear;
  fog.start = 10;
  fog.end = 10;
  off.camera(DistanceFog{fog});
  World& w = off.world();
  auto quad = w.resource_mut<Assets<Mesh>>().add(Mesh::quad(1, 1));
  Transform at = Transform::from_xyz(0, 0, -20);
  at.scale = glm::vec3(80);
  w.spawn(Mesh3d{quad}, MeshMaterial3d{off.unlit({0, 1, 0, 1})}, at);
  const glm::ivec3 want = render::test::to_srgb8({0.5f, 0.5f, 0});
  for (int frame = 0; frame < 4; ++frame) {
    auto img = off.frame(1);
    ASSERT_TRUE(img);
    const glm::ivec3 got = off.rgb(*img, kW / 2, kH / 2);
    EXPECT_NEAR(got.r, want.r, 3) << "frame " << frame;
    EXPECT_NEAR(got.g, want.g, 3) << "frame " << frame;
    EXPECT_LE(got.b, 2) << "frame " << frame;
  }
}

// Frames nobody sees (HiddenFrames, a loading card over them) wait for the
// camera's variant of a program instead of drawing with the whole program
// meanwhile, so the device builds one pipeline for the draw, not two: the
// frames that follow make no other. Shown frames stand in with the whole
// program until the variant is ready, then make its pipeline as well.
TEST(RenderShaderVariants, HiddenFramesMakeOnlyTheVariantsPipelines) {
  const auto pipelines_made = [](bool hidden) {
    render::test::OffscreenApp off(16, 16);
    off.camera();
    World& w = off.world();
    w.resource_mut<HiddenFrames>().hidden = hidden;
    auto quad = w.resource_mut<Assets<Mesh>>().add(Mesh::quad(1, 1));
    StandardMaterial lit;
    lit.base_color = {0.5f, 0.5f, 0.5f, 1};
    Transform at = Transform::from_xyz(0, 0, -4);
    at.scale = glm::vec3(8);
    w.spawn(Mesh3d{quad}, MeshMaterial3d{w.resource_mut<Assets<StandardMaterial>>().add(lit)}, at);
    // Until two frames in a row made nothing new with nothing being made (a
    // pipeline a worker finished is taken up by the frame after); the bound
    // only stops a renderer that never settles.
    std::uint32_t before = 0;
    int quiet = 0;
    for (int frame = 0; frame < 10000 && quiet < 2; ++frame) {
      off.app.update();
      const RenderStats& stats = w.resource<const RenderStats>();
      const bool grew = stats.pipelines != before;
      before = stats.pipelines;
      quiet = frame > 0 && stats.pipelines_compiling == 0 && !grew ? quiet + 1 : 0;
    }
    EXPECT_EQ(off.validation_errors(), 0u);
    return before;
  };
  const std::uint32_t shown = pipelines_made(false), hidden = pipelines_made(true);
  EXPECT_EQ(hidden + 1, shown) << "a hidden frame draws with the whole program's pipeline as a shown one does";
}

TEST_F(RenderPluginTest, HdrTargetImageShownByAMaterial) {
  // A camera on layer 1 draws an emissive quad (radiance 4) into an HDR
  // image; the test camera shows that image on a quad at a quarter.
  auto scope = world().resource_mut<Assets<Image>>().add(Image::hdr_target(16, 16));
  Camera scope_cam;
  scope_cam.order = -1;
  scope_cam.target = RenderTarget::to_image(scope);
  scope_cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
  world().spawn(scope_cam, Transform::from_xyz(0, 0, 1), Exposure::from_multiplier(1.0f), RenderLayers::layer(1));
  StandardMaterial bright;
  bright.base_color = {0, 0, 0, 1};
  bright.metallic = 1;
  bright.emissive = {4, 0, 0};
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(bright)},
                Transform{}, RenderLayers::layer(1));
  StandardMaterial shown;
  shown.base_color = {0.25f, 0.25f, 0.25f, 1};
  shown.unlit = true;
  shown.base_color_texture = scope;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(shown)}, Transform{});
  frame();  // the scope is made and drawn; the screen shows it from this frame on
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
}

TEST_F(RenderPluginTest, UpscaleSourceFillsTheCameraFromAnotherCamerasImage) {
  // A world camera on layer 1 draws a green quad into a 16 x 16 HDR image;
  // the test camera (layer 0, nothing of its own there but a small red quad)
  // fills its 32 x 32 frame from that image and draws its quad over it.
  // Without the component it shows only its clear colour and its quad.
  auto low = world().resource_mut<Assets<Image>>().add(Image::hdr_target(16, 16));
  Camera world_cam;
  world_cam.order = -1;
  world_cam.target = RenderTarget::to_image(low);
  world_cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
  world().spawn(world_cam, Transform::from_xyz(0, 0, 2), Exposure::from_multiplier(1.0f), RenderLayers::layer(1));
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({0, 1, 0, 1})}, Transform{}, RenderLayers::layer(1));
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 0, 0, 1})},
                Transform::from_xyz(0.2f, 0.2f, 0.5f).with_scale(glm::vec3(0.1f)));
  auto at = [](const Image& img, std::uint32_t x, std::uint32_t y) {
    if (img.data.size() < 32 * 32 * 4) return glm::ivec3(-1);
    const std::uint8_t* p = &img.data[(y * 32 + x) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  const Image plain = frame();
  EXPECT_EQ(at(plain, 4, 28), glm::ivec3(0, 0, 0));
  world().insert(camera, UpscaleSource{low, 0.5f});
  frame();
  const Image filled = frame();
  EXPECT_EQ(at(filled, 4, 28), glm::ivec3(0, 255, 0)) << "the world camera's quad, upscaled";
  EXPECT_EQ(at(filled, 21, 11), at(plain, 21, 11)) << "the camera's own quad over it";
  EXPECT_EQ(at(plain, 21, 11), glm::ivec3(255, 0, 0));
  world().remove<UpscaleSource>(camera);
  EXPECT_EQ(frame().data, plain.data);
}

TEST_F(RenderPluginTest, SunShadowAndTheCasterMarker) {
  // A grey floor facing the camera, a small box between them, a sun shining
  // away from the camera and to the right: the box's shadow falls right of it.
  StandardMaterial grey;
  grey.base_color = {0.8f, 0.8f, 0.8f, 1};
  grey.perceptual_roughness = 1.0f;
  auto mat = world().resource_mut<Assets<StandardMaterial>>().add(grey);
  world().spawn(Mesh3d{world().resource_mut<Assets<Mesh>>().add(Mesh::quad(4, 4))}, MeshMaterial3d{mat});
  const Entity box = world().spawn(Mesh3d{world().resource_mut<Assets<Mesh>>().add(Mesh::cuboid(0.4f, 0.4f, 0.4f))},
                                   MeshMaterial3d{mat}, Transform::from_xyz(0, 0, 0.8f));
  DirectionalLight sun{.color = {1, 1, 1}, .illuminance = 3.14159265f, .soft_shadow_size = std::nullopt};
  sun.shadows_enabled = true;
  world().spawn(sun, Transform::from_xyz(0, 0, 0).looking_at({0.5f, 0, -1}),
                CascadeShadowConfig{{2, 0.1f, 20.0f, 3.0f, 0.2f}});
  world().resource_mut<DirectionalLightShadowMap>().size = 256;
  world().resource_mut<AmbientLight>().brightness = 0;
  auto red_at = [](const Image& img, std::uint32_t x) { return int(img.data[(16 * 32 + x) * 4]); };
  Image img = frame();
  EXPECT_LT(red_at(img, 25), 10) << "in the box's shadow";
  EXPECT_GT(red_at(img, 6), 100) << "lit left of the box";
  world().insert(box, NotShadowCaster{});
  img = frame();
  EXPECT_GT(red_at(img, 25), 100) << "the box casts no shadow";
}

TEST_F(RenderPluginTest, FogVolumeVolumetricLightAndMultisamplingFromEntities) {
  // A white square turned on black inside a box of air: the air glows only
  // while the camera has volumetric fog, a volume exists and the sun carries
  // the volumetric marker; the camera's multisampling softens the square.
  Transform turned = Transform::from_rotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1)));
  turned.scale = glm::vec3(0.5f);
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})}, turned);
  world().insert(camera, Tonemapping::None);
  const Entity sun =
      world().spawn(DirectionalLight{.color = {1, 1, 1}, .illuminance = 10.0f, .soft_shadow_size = std::nullopt},
                    Transform::from_xyz(0, 0, 0).looking_at({0, 0, -1}));
  FogVolume air;
  air.density_factor = 0.2f;
  air.absorption = 0.0f;
  air.scattering = 1.0f;
  const Entity volume = world().spawn(air, Transform::from_scale(glm::vec3(20)));
  auto corner = [](const Image& img) { return img.data.empty() ? -1 : int(img.data[(1 * 32 + 1) * 4]); };
  auto partial = [](const Image& img) {
    int n = 0;
    for (std::size_t i = 0; i < img.data.size(); i += 4) n += img.data[i] > 4 && img.data[i] < 251;
    return n;
  };
  const Image plain = frame();
  EXPECT_EQ(partial(plain), 0);
  VolumetricFog fog;
  fog.ambient_intensity = 0.0f;
  world().insert(camera, fog);
  EXPECT_LE(corner(frame()), 1) << "a sun without the marker lights no air";
  world().insert(sun, VolumetricLight{});
  EXPECT_GT(corner(frame()), 40) << "the marked sun lights the air";
  world().despawn(volume);
  EXPECT_EQ(frame().data, plain.data) << "no volume, no fog";
  world().remove<VolumetricFog>(camera);
  world().insert(camera, Msaa{4});
  EXPECT_GT(partial(frame()), 20) << "multisampled edges";
  world().remove<Msaa>(camera);
  EXPECT_EQ(frame().data, plain.data);
}

TEST_F(RenderPluginTest, ExtendedMaterialAssetsAndTheirShaderErrors) {
  world().resource_mut<RenderAssets>().add_shader("embedded://test/tint_world.frag", R"glsl(#version 460
// Test extension: reproduces the standard material times a tint, plus a cube texture's +z face.
#include "embedded://eng/render/standard_material.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 tint; } ext;
layout(set = 2, binding = 1) uniform samplerCube env;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 base = standard_base_color(v_uv0);
  StandardInput s = standard_input(base, v_uv0);
  vec3 c = standard_lighting(s) * ext.tint.rgb + texture(env, vec3(0.0, 0.0, 1.0)).rgb;
  out_color = standard_output(s, vec4(c, base.a));
}
)glsl");
  world().resource_mut<RenderAssets>().add_shader("embedded://test/broken_tint.frag", "#version 460\nvoid main() { oops }\n");
  const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                                            {0, 0, 0, 255},            {0, 0, 255, 255}, {0, 0, 0, 255}};
  auto cube = world().resource_mut<Assets<Image>>().add(Image::solid_cube(1, faces, ImageFormat::Rgba8Unorm));
  ExtendedMaterial m;
  m.standard.base_color = {1, 1, 1, 1};
  m.standard.unlit = true;
  m.fragment_shader = "embedded://test/tint_world.frag";
  const glm::vec4 tint{1, 0, 0, 0};
  m.uniform_data.resize(sizeof tint);
  std::memcpy(m.uniform_data.data(), &tint, sizeof tint);
  m.textures = {{render::TextureSlotKind::Cube, cube}};
  auto handle = world().resource_mut<Assets<ExtendedMaterial>>().add(m);
  world().spawn(Mesh3d{quad}, ExtendedMaterial3d{handle});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 255, 255));  // red tint plus the blue face
  // The asset's new block reaches the GPU copy.
  const glm::vec4 green{0, 1, 0, 0};
  std::memcpy(world().resource_mut<Assets<ExtendedMaterial>>().get_mut(handle)->uniform_data.data(), &green,
              sizeof green);
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 255, 255));

  // A stage that does not build: one error, then the standard material (white) frame after frame.
  world().resource_mut<Assets<ExtendedMaterial>>().get_mut(handle)->fragment_shader =
      "embedded://test/broken_tint.frag";
  int errors = 0;
  for (int i = 0; i < 3; ++i) {
    app.update();
    for (const RenderError& e : world().read<RenderError>()) {
      ++errors;
      EXPECT_NE(e.message.find("broken_tint.frag"), std::string::npos) << e.message;
    }
  }
  EXPECT_EQ(errors, 1);
  auto img = read_render_target(world(), target);
  ASSERT_TRUE(img);
  EXPECT_EQ(centre(*img), glm::ivec4(255, 255, 255, 255));
  // Pointed back at a stage that builds, it is the extended material again.
  world().resource_mut<Assets<ExtendedMaterial>>().get_mut(handle)->fragment_shader =
      "embedded://test/tint_world.frag";
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 255, 255));
}

// A mesh's tag reaches an extended material's fragment stage through the
// standard vertex stage, and follows the component as it is changed and removed.
TEST_F(RenderPluginTest, MeshTagReachesTheShaderAndFollowsTheComponent) {
  world().resource_mut<RenderAssets>().add_shader("embedded://test/tag_colour.frag", R"glsl(#version 460
// Test extension: reproduces the mesh's tag as colour (bit 0 red, bit 8 green, bit 16 blue).
#include "embedded://eng/render/standard_material.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec3 c = vec3(float(v_mesh_tag & 1u), float((v_mesh_tag >> 8) & 1u), float((v_mesh_tag >> 16) & 1u));
  out_color = vec4(c, 1.0);
}
)glsl");
  ExtendedMaterial m;
  m.standard.unlit = true;
  m.fragment_shader = "embedded://test/tag_colour.frag";
  const Entity e = world().spawn(Mesh3d{quad}, ExtendedMaterial3d{world().resource_mut<Assets<ExtendedMaterial>>().add(m)});
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255)) << "no tag reads 0";
  world().insert(e, MeshTag{0x10001});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 255, 255));
  world().get_mut<MeshTag>(e)->value = 0x100;
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 0, 255));
  world().remove<MeshTag>(e);
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
}

TEST_F(RenderPluginTest, IrradianceVolumeEntityLightsTheMeshesInItsBox) {
  // A 2 x 2 x 2 volume of orange light around the quad; the quad is white.
  Image orange;
  orange.format = ImageFormat::Rgba8Unorm;
  orange.width = orange.height = orange.depth = 2;
  for (int i = 0; i < 8; ++i) orange.data.insert(orange.data.end(), {255, 128, 0, 255});
  StandardMaterial white;
  white.perceptual_roughness = 1;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(white)});
  world().resource_mut<AmbientLight>().brightness = 0;
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255)) << "no light at all";
  const Entity volume = world().spawn(
      IrradianceVolume{world().resource_mut<Assets<Image>>().add(orange), 1.0f, false}, Transform::from_scale({2, 2, 2}));
  frame();  // the volume's image is made
  const glm::ivec4 lit = centre(frame());
  EXPECT_EQ(lit.r, 255);
  EXPECT_NEAR(lit.g, 188, 3);  // 128/255 linear, as sRGB
  EXPECT_EQ(lit.b, 0);
  // Moved away, it no longer holds the quad.
  world().get_mut<Transform>(volume)->translation = {10, 0, 0};
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
}

TEST_F(RenderPluginTest, CameraPrepassTargetsFollowMovingMeshes) {
  auto normals = world().resource_mut<Assets<Image>>().add(Image::hdr_target(32, 32));
  auto motion = world().resource_mut<Assets<Image>>().add(Image::hdr_target(32, 32));
  world().insert(camera, NormalPrepass{normals}, MotionVectorPrepass{motion}, DepthPrepass{});
  const Entity mover = world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 0, 0, 1})}, Transform{});
  frame();
  frame();  // the targets exist from the first frame; still, no motion
  auto read = [&](const Handle<Image>& h) {
    auto img = read_render_target(world(), h);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? centre(*img) : glm::ivec4(-1);
  };
  EXPECT_EQ(read(normals), glm::ivec4(0, 0, 255, 255));  // facing the camera: +z
  EXPECT_EQ(read(motion).r, 0);
  // 0.2 to the right in one frame, at distance 2 under 45 degrees.
  world().get_mut<Transform>(mover)->translation.x = 0.2f;
  frame();
  const float du = 0.2f / (2 * 2.0f * std::tan(0.7853982f / 2));
  const float encoded = du <= 0.0031308f ? du * 12.92f : 1.055f * std::pow(du, 1 / 2.4f) - 0.055f;
  EXPECT_NEAR(read(motion).r, encoded * 255, 3);
  frame();  // standing still again
  EXPECT_EQ(read(motion).r, 0);
}

// A strip 0.2 wide from y = -0.6 to 0.6: lower half and middle row on joint
// 0, top row on joint 1.
Mesh skinned_strip(float x) {
  Mesh m;
  for (float y : {-0.6f, 0.0f, 0.6f}) {
    m.positions.push_back({x - 0.1f, y, 0});
    m.positions.push_back({x + 0.1f, y, 0});
  }
  m.normals.assign(6, {0, 0, 1});
  m.joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  m.weights.assign(6, {1, 0, 0, 0});
  m.indices = std::vector<std::uint16_t>{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
  return m;
}

TEST_F(RenderPluginTest, SkinnedMeshFollowsItsJointEntities) {
  // Joint 1 sits 0.3 above joint 0 in the bind pose; its inverse bind matrix undoes that.
  const Entity root = world().spawn(Transform{});
  const Entity elbow = world().spawn(Transform::from_xyz(0, 0.3f, 0), ChildOf{root});
  auto bindposes = world().resource_mut<Assets<SkinnedMeshInverseBindposes>>().add(
      {{glm::mat4(1), glm::translate(glm::mat4(1), glm::vec3(0, -0.3f, 0))}});
  auto mesh = world().resource_mut<Assets<Mesh>>().add(skinned_strip(0));
  const auto red = unlit({1, 0, 0, 1});
  // Two meshes on one skeleton: the second is shifted by its own vertices, not its transform.
  world().spawn(Mesh3d{mesh}, MeshMaterial3d{red}, SkinnedMesh{bindposes, {root, elbow}},
                Transform::from_xyz(-0.5f, -0.4f, 0));
  world().spawn(Mesh3d{world().resource_mut<Assets<Mesh>>().add(skinned_strip(0.5f))}, MeshMaterial3d{red},
                SkinnedMesh{bindposes, {root, elbow}});
  // Skins that cannot be drawn leave their mesh out, and nothing else.
  auto short_bindposes = world().resource_mut<Assets<SkinnedMeshInverseBindposes>>().add({{glm::mat4(1)}});
  world().spawn(Mesh3d{mesh}, MeshMaterial3d{red}, SkinnedMesh{short_bindposes, {root, elbow}});
  world().spawn(Mesh3d{mesh}, MeshMaterial3d{red}, SkinnedMesh{bindposes, {root, Entity{}}});

  // Pixels of a point on the z = 0 plane (camera at z = 2, 45 degrees, 32 pixels).
  auto lit = [](const Image& img, float x, float y) {
    const float per_unit = 16 / (2 * std::tan(0.7853982f / 2));
    const auto px = std::uint32_t(16 + x * per_unit), py = std::uint32_t(16 - y * per_unit);
    return img.data[(py * 32 + px) * 4] > 128;
  };
  Image img = frame();
  EXPECT_TRUE(lit(img, 0, 0.5f)) << "rest pose: upright";
  EXPECT_FALSE(lit(img, 0.2f, 0.2f));
  EXPECT_TRUE(lit(img, 0.5f, 0.5f)) << "second mesh";
  EXPECT_FALSE(lit(img, -0.5f, -0.4f)) << "the mesh entity's transform does not move it";

  // The elbow turns a quarter to the right: the strip's top half bends towards +x.
  world().get_mut<Transform>(elbow)->rotation = glm::angleAxis(-1.5707964f, glm::vec3(0, 0, 1));
  img = frame();
  EXPECT_FALSE(lit(img, 0, 0.5f)) << "bent";
  EXPECT_TRUE(lit(img, 0.2f, 0.2f)) << "bent";
  EXPECT_TRUE(lit(img, 0, -0.5f)) << "the lower half stays with the root";
  EXPECT_FALSE(lit(img, 0.5f, 0.5f)) << "second mesh bends too";
}

TEST_F(RenderPluginTest, LitQuadFromEntities) {
  StandardMaterial m;
  m.base_color = {0.5f, 0.5f, 0.5f, 1};
  m.perceptual_roughness = 1.0f;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(m)});
  // Forward is -z: shining straight at the quad.
  world().spawn(DirectionalLight{.color = {1, 1, 1}, .illuminance = 3.14159265f, .soft_shadow_size = std::nullopt},
                Transform{});
  world().resource_mut<AmbientLight>().brightness = 0;
  Image img = frame();
  // (0.96 * 0.5 + 0.01) linear is 186 in sRGB.
  EXPECT_NEAR(centre(img).r, 186, 2);
  EXPECT_EQ(world().resource<const RenderStats>().draws, 1u);
  EXPECT_FALSE(world().resource<const RenderStats>().device.empty());
}

TEST_F(RenderPluginTest, PointAndSpotLightsInLumensAlongTheirTransforms) {
  StandardMaterial m;
  m.perceptual_roughness = 1.0f;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(m)});
  world().resource_mut<AmbientLight>().brightness = 0;
  // 2 pi^2 lumens is pi/2 candela: pi/2 lux on the quad 1 m away.
  const float lumens = 2.0f * 3.14159265f * 3.14159265f;
  const int want = 186;  // (0.96 + 0.01) * 0.5 linear
  Entity lamp = world().spawn(PointLight{{1, 1, 1}, lumens, 100.0f}, Transform::from_xyz(0, 0, 1));
  EXPECT_NEAR(centre(frame()).r, want, 2);
  world().despawn(lamp);
  // A spot looks along its forward (-z): at the quad, then turned away.
  Entity spot = world().spawn(SpotLight{{1, 1, 1}, lumens, 100.0f, 0.1f, 0.3f}, Transform::from_xyz(0, 0, 1));
  EXPECT_NEAR(centre(frame()).r, want, 2);
  world().get_mut<Transform>(spot)->rotation = glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));
  EXPECT_EQ(centre(frame()).r, 0);
}

TEST_F(RenderPluginTest, GpuTimePerCameraWhenAskedFor) {
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  app.update();
  EXPECT_TRUE(world().resource<const RenderDiagnostics>().series.empty());
  world().resource_mut<RenderDiagnostics>().gpu_timing = true;
  for (int i = 0; i < 3; ++i) app.update();
  const auto& series = world().resource<const RenderDiagnostics>().series;
  auto it = series.find("render/cam0/elapsed_gpu");
  ASSERT_NE(it, series.end());
  ASSERT_TRUE(it->second.latest());
  EXPECT_GE(*it->second.latest(), 0.0);
  EXPECT_LE(it->second.history.size(), 3u);
  EXPECT_EQ(series.count("render/cam0/shadows/elapsed_gpu"), 0u);  // no shadowed light yet
  // A shadowed sun adds the camera's shadow passes as a span inside its own.
  DirectionalLight sun;
  sun.shadows_enabled = true;
  world().spawn(sun, Transform{});
  world().resource_mut<DirectionalLightShadowMap>().size = 128;
  for (int i = 0; i < 3; ++i) app.update();
  auto shadows = world().resource<const RenderDiagnostics>().series.find("render/cam0/shadows/elapsed_gpu");
  ASSERT_NE(shadows, world().resource<const RenderDiagnostics>().series.end());
  ASSERT_TRUE(shadows->second.latest());
  EXPECT_GE(*shadows->second.latest(), 0.0);
}

// Cameras named alike report one span, their times added, once a frame.
TEST_F(RenderPluginTest, NamedGpuSpansAddUpPerFrame) {
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  for (int order : {-2, -1}) {
    Camera cam;
    cam.order = order;
    cam.target = RenderTarget::to_image(world().resource_mut<Assets<Image>>().add(Image::target(8, 8)));
    world().spawn(cam, Transform::from_xyz(0, 0, 2), Exposure::from_multiplier(1.0f), GpuSpanName{"faces"});
  }
  world().resource_mut<RenderDiagnostics>().gpu_timing = true;
  for (int i = 0; i < 4; ++i) app.update();
  const auto& series = world().resource<const RenderDiagnostics>().series;
  auto it = series.find("render/faces/elapsed_gpu");
  ASSERT_NE(it, series.end());
  ASSERT_TRUE(it->second.latest());
  EXPECT_GE(*it->second.latest(), 0.0);
  EXPECT_LE(it->second.history.size(), 4u) << "one value a frame for both cameras";
  EXPECT_EQ(series.count("render/cam-2/elapsed_gpu") + series.count("render/cam-1/elapsed_gpu"), 0u);
  EXPECT_EQ(series.count("render/cam0/elapsed_gpu"), 1u) << "the unnamed camera keeps its own span";
}

TEST_F(RenderPluginTest, HiddenEntitiesAndOtherLayersAreNotDrawn) {
  auto red = unlit({1, 0, 0, 1});
  Entity parent = world().spawn(Transform{}, Visibility::Hidden);
  Entity child = world().spawn(Mesh3d{quad}, MeshMaterial3d{red}, ChildOf{parent});
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
  *world().get_mut<Visibility>(parent) = Visibility::Inherited;
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  world().insert(child, RenderLayers::layer(3));
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
  world().insert(camera, RenderLayers::layer(0).with(3));
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  world().get_mut<Camera>(camera)->is_active = false;
  app.update();
  EXPECT_EQ(world().resource<const RenderStats>().draws, 0u);
}

// The draw list is kept between frames and only what changed is written
// again: each step edits the world as a game does, and every spot must show
// what the world now says.
void RenderPluginTest::run_world_edits() {
  auto red = unlit({1, 0, 0, 1}), green = unlit({0, 1, 0, 1}), blue = unlit({0, 0, 1, 1});
  auto& meshes = world().resource_mut<Assets<Mesh>>();
  Handle<Mesh> small = meshes.add(Mesh::quad(0.3f, 0.3f));
  Handle<Mesh> bar = meshes.add(Mesh::quad(2.0f, 0.3f));
  const Entity a = world().spawn(Mesh3d{small}, MeshMaterial3d{red}, Transform::from_xyz(-0.4f, 0.4f, 0));
  const Entity b = world().spawn(Mesh3d{small}, MeshMaterial3d{green}, Transform::from_xyz(0.4f, 0.4f, 0));
  const Entity c = world().spawn(Mesh3d{small}, MeshMaterial3d{blue}, Transform::from_xyz(-0.4f, -0.4f, 0));
  Entity d;
  const glm::vec2 kTopLeft{-0.4f, 0.4f}, kTopRight{0.4f, 0.4f}, kBottomLeft{-0.4f, -0.4f},
      kBottomRight{0.4f, -0.4f}, kMiddle{0, 0};
  const glm::ivec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<glm::vec2, glm::ivec3>> expect;  // a place in the world and the colour there
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}, {{kTopLeft, kRed}, {kTopRight, kGreen}, {kBottomLeft, kBlue}, {kBottomRight, kBlack}}},
      {"unchanged", [] {}, {{kTopLeft, kRed}, {kTopRight, kGreen}, {kBottomLeft, kBlue}, {kMiddle, kBlack}}},
      {"one moves", [&] { world().get_mut<Transform>(a)->translation = {0, 0, 0}; },
       {{kTopLeft, kBlack}, {kMiddle, kRed}, {kTopRight, kGreen}}},
      {"one takes another material", [&] { world().insert(b, MeshMaterial3d{blue}); },
       {{kTopRight, kBlue}, {kMiddle, kRed}}},
      {"one takes another mesh", [&] { world().insert(c, Mesh3d{bar}); },
       {{kBottomLeft, kBlue}, {kBottomRight, kBlue}, {kMiddle, kRed}}},
      {"one despawned", [&] { world().despawn(b); }, {{kTopRight, kBlack}, {kBottomRight, kBlue}}},
      {"one spawned", [&] { d = world().spawn(Mesh3d{small}, MeshMaterial3d{green}, Transform::from_xyz(0.4f, 0.4f, 0)); },
       {{kTopRight, kGreen}, {kMiddle, kRed}}},
      {"one hidden", [&] { *world().get_mut<Visibility>(d) = Visibility::Hidden; }, {{kTopRight, kBlack}}},
      {"shown on another layer", [&] {
         *world().get_mut<Visibility>(d) = Visibility::Visible;
         world().insert(d, RenderLayers::layer(2));
       },
       {{kTopRight, kBlack}}},
      {"its layers removed", [&] { world().remove<RenderLayers>(d); }, {{kTopRight, kGreen}}},
      {"a material removed from its entity", [&] { world().remove<MeshMaterial3d>(a); },
       {{kMiddle, kBlack}, {kTopRight, kGreen}, {kBottomLeft, kBlue}}},
      {"a mesh removed from its entity", [&] { world().remove<Mesh3d>(c); },
       {{kBottomLeft, kBlack}, {kBottomRight, kBlack}, {kTopRight, kGreen}}},
  };
  const float per_unit = 32 / (2 * 2.0f * std::tan(0.7853982f / 2));
  for (const Step& step : steps) {
    step.change();
    const Image img = frame();
    ASSERT_EQ(img.data.size(), 32u * 32u * 4u) << step.what;
    for (const auto& [place, colour] : step.expect) {
      const int x = int(16 + place.x * per_unit), y = int(16 - place.y * per_unit);
      const std::uint8_t* p = &img.data[(y * 32 + x) * 4];
      EXPECT_EQ(glm::ivec3(p[0], p[1], p[2]), colour) << step.what << " at " << place.x << ", " << place.y;
    }
  }
}

TEST_F(RenderPluginTest, KeptDrawsFollowWhatChangesInTheWorld) { run_world_edits(); }

// Each frame is drawn while the next is extracted; a read waits for it.
TEST_F(RenderThreadTest, KeptDrawsFollowWhatChangesInTheWorld) { run_world_edits(); }

TEST_F(RenderThreadTest, ScreenshotsAreTakenOfTheFrameThatAskedForThem) {
  world().get_mut<Camera>(camera)->clear_color = ClearColorConfig::custom({1, 0, 1, 1});
  app.update();  // in flight while the next update starts
  world().get_mut<Camera>(camera)->clear_color = ClearColorConfig::custom({0, 1, 0, 1});
  world().send(ScreenshotRequest{"", target});
  app.update();
  std::vector<Image> shots;
  for (const ScreenshotCaptured& c : world().read<ScreenshotCaptured>()) shots.push_back(c.image);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(centre(shots[0]), glm::ivec4(0, 255, 0, 255));
}

TEST_F(RenderThreadTest, AFrameOnTheRenderThreadThatFailsReachesTheHandlerOnce) {
  std::vector<render::RenderErrorKind> seen;
  world().insert_resource(RenderErrorHandler{[&](World&, const RenderError& e) {
    seen.push_back(e.kind);
    return RenderErrorAnswer::StopRendering;
  }});
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  app.update();
  destroy_render_device(world());  // waits for the frame in flight first
  EXPECT_TRUE(seen.empty());
  app.update();  // handed to the render thread, which fails
  app.update();  // heard of when the next frame waits for it
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], render::RenderErrorKind::DeviceLost);
  app.update();  // stopped: nothing more is drawn or reported
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(read_render_target(world(), target));
}

TEST_F(RenderPluginTest, AssetChangesShowNextFrame) {
  auto& images = world().resource_mut<Assets<Image>>();
  Handle<Image> tex = images.add(Image::solid(1, 1, {0, 255, 0, 255}));
  StandardMaterial m;
  m.unlit = true;
  m.base_color_texture = tex;
  Handle<StandardMaterial> mat = world().resource_mut<Assets<StandardMaterial>>().add(m);
  world().spawn(Mesh3d{quad}, MeshMaterial3d{mat});
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 0, 255));
  // A new value of the image reaches the material that samples it.
  world().resource_mut<Assets<Image>>().insert(tex.id(), Image::solid(1, 1, {0, 0, 255, 255}));
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 255, 255));
  world().resource_mut<Assets<StandardMaterial>>().get_mut(mat)->base_color = {0, 0, 0.5f, 1};
  EXPECT_NEAR(centre(frame()).b, 187, 1);
  // A smaller mesh in place of the quad.
  world().resource_mut<Assets<Mesh>>().insert(quad.id(), Mesh::quad(0.2f, 0.2f));
  Image small = frame();
  EXPECT_NEAR(centre(small).b, 187, 1);
  EXPECT_EQ(small.data[0], 0);
  world().resource_mut<Assets<StandardMaterial>>().remove(mat.id());
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
}

TEST_F(RenderPluginTest, AssetEventsResolveOnlyTheDrawsNamingThem) {
  // Twenty small red quads down the left side and a green bar in the middle.
  // Only the draws naming the asset an event is about are resolved again:
  // each event of the table must show in the picture, and the others must
  // not change it.
  auto& meshes = world().resource_mut<Assets<Mesh>>();
  Handle<Mesh> dot = meshes.add(Mesh::quad(0.06f, 0.06f));
  Handle<Mesh> bar = meshes.add(Mesh::quad(0.3f, 0.3f));
  Handle<Mesh> late_mesh = meshes.reserve_handle();
  auto red = unlit({1, 0, 0, 1}), green = unlit({0, 1, 0, 1});
  for (int i = 0; i < 20; ++i)
    world().spawn(Mesh3d{dot}, MeshMaterial3d{red}, Transform::from_xyz(-0.7f, -0.7f + 0.07f * float(i), 0));
  world().spawn(Mesh3d{bar}, MeshMaterial3d{green});
  frame();
  frame();
  // Pixels: the centre, 0.3 to its right, and a red quad's.
  auto rgb = [](const Image& img, int x, int y) {
    const std::uint8_t* p = &img.data[(std::size_t(y) * 32 + std::size_t(x)) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  const float per_unit = 32 / (2 * 2.0f * std::tan(0.7853982f / 2));
  const int right = int(16 + 0.3f * per_unit), dot_x = int(16 - 0.7f * per_unit), dot_y = 16,
            late_x = int(16 + 0.7f * per_unit);
  struct Step {
    const char* what;
    std::function<void()> edit;
    glm::ivec3 centre, beside, dot, late;
  };
  const glm::ivec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255},
      kYellow{255, 255, 0};
  const std::vector<Step> steps = {
      {"unchanged", [] {}, kGreen, kBlack, kRed, kBlack},
      {"a mesh added that nothing draws", [&] { world().resource_mut<Assets<Mesh>>().add(Mesh::cuboid(1, 1, 1)); },
       kGreen, kBlack, kRed, kBlack},
      {"a material added that nothing draws", [&] { unlit({1, 1, 1, 1}); }, kGreen, kBlack, kRed, kBlack},
      {"an image added that no material samples",
       [&] { world().resource_mut<Assets<Image>>().add(Image::solid(1, 1, {9, 9, 9, 255})); }, kGreen, kBlack,
       kRed, kBlack},
      {"the bar's material changed colour",
       [&] { world().resource_mut<Assets<StandardMaterial>>().get_mut(green)->base_color = {0, 0, 1, 1}; }, kBlue,
       kBlack, kRed, kBlack},
      {"the bar's mesh made larger",
       [&] { world().resource_mut<Assets<Mesh>>().insert(bar.id(), Mesh::quad(1.0f, 1.0f)); }, kBlue, kBlue,
       kRed, kBlack},
      {"the quads' material changed colour",
       [&] { world().resource_mut<Assets<StandardMaterial>>().get_mut(red)->base_color = {1, 1, 1, 1}; }, kBlue,
       kBlue, kWhite, kBlack},
      {"a quad spawned whose mesh is still loading",
       [&] {
         world().spawn(Mesh3d{late_mesh}, MeshMaterial3d{unlit({1, 1, 0, 1})}, Transform::from_xyz(0.7f, 0, 0));
       },
       kBlue, kBlue, kWhite, kBlack},
      {"its mesh arrived", [&] { world().resource_mut<Assets<Mesh>>().insert(late_mesh.id(), Mesh::quad(0.2f, 0.2f)); },
       kBlue, kBlue, kWhite, kYellow},
      {"the bar's material removed", [&] { world().resource_mut<Assets<StandardMaterial>>().remove(green.id()); },
       kBlack, kBlack, kWhite, kYellow},
  };
  for (const Step& step : steps) {
    step.edit();
    const Image img = frame();
    ASSERT_EQ(img.data.size(), 32u * 32u * 4u) << step.what;
    EXPECT_EQ(rgb(img, 16, 16), step.centre) << step.what;
    EXPECT_EQ(rgb(img, right, 16), step.beside) << step.what;
    EXPECT_EQ(rgb(img, dot_x, dot_y), step.dot) << step.what;
    EXPECT_EQ(rgb(img, late_x, 16), step.late) << step.what;
  }
}

TEST_F(RenderPluginTest, TexturesArrivingLaterReachTheirMaterials) {
  // Materials are looked up again only when they or the images change: one
  // first drawn while its texture is still loading draws without it, and
  // shows the texture once it is there, though the material never changes.
  Handle<Image> tex = world().resource_mut<Assets<Image>>().reserve_handle();
  StandardMaterial m;
  m.unlit = true;
  m.base_color_texture = tex;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(m)});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 255, 255));
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 255, 255));
  world().resource_mut<Assets<Image>>().insert(tex.id(), Image::solid(1, 1, {255, 0, 0, 255}));
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
}

TEST_F(RenderPluginTest, RenderAssetsIdsWorkBesideAssetHandles) {
  // A target and a texture by RenderAssets id, the material and mesh as assets.
  auto& direct = world().resource_mut<RenderAssets>();
  const ImageId direct_target = direct.add_render_target({32, 32});
  const ImageId direct_tex = direct.add_image(Image::solid(1, 1, {255, 128, 0, 255}));
  StandardMaterial m;
  m.unlit = true;
  m.base_color_texture = direct_tex;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(m)});
  world().get_mut<Camera>(camera)->target = RenderTarget::to_image(direct_target);
  app.update();
  auto img = read_render_target(world(), direct_target);
  ASSERT_TRUE(img) << img.error().to_string();
  EXPECT_EQ(centre(*img), glm::ivec4(255, 128, 0, 255));
  // Replacing the texture by id reaches the asset material.
  world().resource_mut<RenderAssets>().set_image(direct_tex, Image::solid(1, 1, {0, 128, 255, 255}));
  app.update();
  EXPECT_EQ(centre(*read_render_target(world(), direct_target)), glm::ivec4(0, 128, 255, 255));
}

TEST_F(RenderPluginTest, RenderAssetsHandBackTheBuffersOfReusingUploads) {
  auto direct = [&]() -> RenderAssets& { return world().resource_mut<RenderAssets>(); };
  const ImageId tex = direct().add_image(Image::solid(1, 1, {255, 0, 0, 255}));
  StandardMaterial m;
  m.unlit = true;
  m.base_color_texture = tex;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource_mut<Assets<StandardMaterial>>().add(m)});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  EXPECT_FALSE(direct().take_spent_data(tex)) << "a plain upload keeps nothing";
  // The buffer itself comes back after the upload, and filled again it shows its new pixels.
  Image img = Image::solid(1, 1, {0, 255, 0, 255});
  const std::uint8_t* buffer = img.data.data();
  direct().set_image_reusing(tex, std::move(img));
  EXPECT_FALSE(direct().take_spent_data(tex)) << "not uploaded yet";
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 0, 255));
  auto back = direct().take_spent_data(tex);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data(), buffer);
  EXPECT_EQ(*back, (std::vector<std::uint8_t>{0, 255, 0, 255}));
  EXPECT_FALSE(direct().take_spent_data(tex));
  std::copy_n(std::array<std::uint8_t, 4>{0, 0, 255, 255}.begin(), 4, back->begin());
  Image again = Image::solid(1, 1, {0, 0, 0, 0});
  again.data = std::move(*back);
  direct().set_image_reusing(tex, std::move(again));
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 255, 255));
  back = direct().take_spent_data(tex);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data(), buffer);
  // Unclaimed buffers do not pile up, and go with their image.
  for (int i = 0; i < 3; ++i) direct().set_image_reusing(tex, Image::solid(1, 1, {9, 9, 9, 255}));
  app.update();
  EXPECT_TRUE(direct().take_spent_data(tex));
  EXPECT_TRUE(direct().take_spent_data(tex));
  EXPECT_FALSE(direct().take_spent_data(tex));
  direct().set_image_reusing(tex, Image::solid(1, 1, {9, 9, 9, 255}));
  direct().remove_image(tex);
  app.update();
  EXPECT_FALSE(direct().take_spent_data(tex));
}

TEST_F(RenderPluginTest, CustomMaterialFromAnEmbeddedShader) {
  register_embedded("embedded://test/plugin_tint.frag", std::string_view(R"glsl(// Test material: reproduces a flat colour from its block.
#version 460
layout(set = 1, binding = 0, std140) uniform Block { vec4 colour; } block;
layout(location = 0) out vec4 o;
void main() { o = block.colour; }
)glsl"));
  CustomMaterial m;
  m.fragment_shader = "embedded://test/plugin_tint.frag";
  const float colour[4] = {1, 1, 0, 1};
  m.uniform_data.resize(sizeof colour);
  std::memcpy(m.uniform_data.data(), colour, sizeof colour);
  Handle<CustomMaterial> mat = world().resource_mut<Assets<CustomMaterial>>().add(m);
  world().spawn(Mesh3d{quad}, CustomMaterial3d{mat});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 0, 255));

  CustomMaterial broken;
  broken.fragment_shader = "embedded://test/not_there.frag";
  world().spawn(Mesh3d{quad}, CustomMaterial3d{world().resource_mut<Assets<CustomMaterial>>().add(broken)},
                Transform::from_xyz(0, 0, 1));
  app.update();
  int errors = 0;
  for ([[maybe_unused]] const RenderError& e : world().read<RenderError>()) ++errors;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 0, 255));  // reported once, the rest still drawn
}

TEST_F(RenderPluginTest, ScreenshotRequestWritesAPng) {
  world().get_mut<Camera>(camera)->clear_color = ClearColorConfig::custom({1, 0, 1, 1});
  const auto path = std::filesystem::temp_directory_path() / ("tarnwick_plugin_shot_" + std::to_string(::getpid()) + ".png");
  world().send(ScreenshotRequest{path, target});
  world().send(ScreenshotRequest{"/nonexistent-folder/shot.png", target});
  world().send(ScreenshotRequest{"", target});  // delivered only
  app.update();
  std::vector<ScreenshotSaved> saved;
  for (const ScreenshotSaved& s : world().read<ScreenshotSaved>()) saved.push_back(s);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[0].ok) << saved[0].error;
  EXPECT_FALSE(saved[1].ok);
  int captured = 0;
  for (const ScreenshotCaptured& c : world().read<ScreenshotCaptured>()) {
    ++captured;
    EXPECT_EQ(c.image.width, 32u);
  }
  EXPECT_EQ(captured, 3);
  auto bytes = base::read_file(path);
  ASSERT_TRUE(bytes);
  auto img = decode_png(*bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(centre(*img), glm::ivec4(255, 0, 255, 255));
  std::filesystem::remove(path);
}

TEST_F(RenderPluginTest, WorldToViewportMatchesWhatIsDrawn) {
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})},
                Transform::from_xyz(0.5f, 0.5f, 0).with_scale(glm::vec3(0.05f)));
  Image img = frame();
  const Camera& cam = *world().get<const Camera>(camera);
  const GlobalTransform& gt = *world().get<const GlobalTransform>(camera);
  const PerspectiveProjection& proj = *world().get<const PerspectiveProjection>(camera);
  auto p = world_to_viewport(cam, gt, proj, {32, 32}, {0.5f, 0.5f, 0});
  ASSERT_TRUE(p);
  const auto x = std::uint32_t(p->x), y = std::uint32_t(p->y);
  EXPECT_EQ(img.data[(y * 32 + x) * 4], 255);
  EXPECT_GT(p->x, 16.0f);
  EXPECT_LT(p->y, 16.0f);  // up in the world is up on the screen
  EXPECT_FALSE(world_to_viewport(cam, gt, proj, {32, 32}, {0, 0, 5}));  // behind the camera
  Camera half = cam;
  half.viewport = render::Viewport{{16, 0}, {16, 32}};
  auto q = world_to_viewport(half, gt, proj, {32, 32}, {0, 0, 0});
  ASSERT_TRUE(q);
  EXPECT_FLOAT_EQ(q->x, 24.0f);
  EXPECT_FLOAT_EQ(q->y, 16.0f);
}

TEST_F(RenderPluginTest, OrthographicCameraKeepsSizesWhateverTheDepth) {
  // Four world units tall: the 2x2 quad fills the middle half of the target,
  // as near to the camera as 1 unit and as far as 20.
  world().insert(camera, OrthographicProjection{0.0f, 100.0f, 2.0f, 2.0f});
  const Camera& cam = *world().get<const Camera>(camera);
  const GlobalTransform gt{glm::translate(glm::mat4(1), glm::vec3(0, 0, 2))};
  const OrthographicProjection& proj = *world().get<const OrthographicProjection>(camera);
  for (float z : {1.0f, -18.0f}) {
    SCOPED_TRACE(z);
    const Entity e = world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})}, Transform::from_xyz(0, 0, z));
    Image img = frame();
    auto at = [&](int x, int y) { return img.data[(std::size_t(y) * 32 + std::size_t(x)) * 4]; };
    EXPECT_EQ(at(9, 16), 255);
    EXPECT_EQ(at(22, 16), 255);
    EXPECT_EQ(at(6, 16), 0);
    EXPECT_EQ(at(25, 16), 0);
    EXPECT_EQ(at(16, 6), 0);
    // The quad's corner lands where the projection says.
    auto corner = world_to_viewport(cam, gt, proj, {32, 32}, {1, 1, z});
    ASSERT_TRUE(corner);
    EXPECT_FLOAT_EQ(corner->x, 24.0f);
    EXPECT_FLOAT_EQ(corner->y, 8.0f);
    world().despawn(e);
  }
  EXPECT_FALSE(world_to_viewport(cam, gt, proj, {32, 32}, {0, 0, 5}));  // behind the camera
  EXPECT_FALSE(world_to_viewport(cam, gt, OrthographicProjection{0, 100, 0, 1}, {32, 32}, {0, 0, 0}));
}

TEST_F(RenderPluginTest, BadAssetsReportOnceAndRenderingGoesOn) {
  Handle<Mesh> bad = world().resource_mut<Assets<Mesh>>().add(Mesh{});
  world().spawn(Mesh3d{bad}, MeshMaterial3d{unlit({1, 0, 0, 1})});
  app.update();
  app.update();
  int errors = 0;
  for ([[maybe_unused]] const RenderError& e : world().read<RenderError>()) ++errors;
  EXPECT_EQ(errors, 1);
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 255, 255));
}

TEST_F(RenderPluginTest, DestroyedDeviceGoesToTheErrorHandlerOnce) {
  std::vector<render::RenderErrorKind> seen;
  world().insert_resource(RenderErrorHandler{[&](World&, const RenderError& e) {
    seen.push_back(e.kind);
    return RenderErrorAnswer::StopRendering;
  }});
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  app.update();
  EXPECT_TRUE(seen.empty());
  destroy_render_device(world());
  app.update();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], render::RenderErrorKind::DeviceLost);
  EXPECT_EQ(render::render_error_kind_name(seen[0]), "DeviceLost");
  app.update();  // stopped: nothing more is drawn or reported
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(read_render_target(world(), target));
}

TEST(RenderPluginAssets, PngImagesLoadThroughTheAssetServer) {
  const auto root = std::filesystem::temp_directory_path() / ("tarnwick_render_assets_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  Image img = Image::solid(2, 2, {1, 2, 3, 255});
  ASSERT_TRUE(write_png(root / "tile.png", 2, 2, img.data));
  App app;
  app.add_plugin(AssetPlugin(root));
  app.add_plugin<RenderPlugin>();
  app.update();
  Handle<Image> h = app.world().resource_mut<AssetServer>().load<Image>("tile.png");
  for (int i = 0; i < 100 && !app.world().resource<const Assets<Image>>().get(h); ++i) {
    app.world().resource<AssetServer>().wait_idle();
    app.update();
  }
  const Image* loaded = app.world().resource<const Assets<Image>>().get(h);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->data, img.data);
  std::filesystem::remove_all(root);
}

// Window tests need a display (for example Xvfb) and skip without one:
// true when there is none; under the suite's virtual X server that is a failure.
bool no_display() {
  if (display_available()) return false;
  if (base::env_present("TW_REQUIRE_DISPLAY")) ADD_FAILURE() << "no display under the virtual X server";
  return true;
}

// An app with a 64 x 48 window and its renderer (validation on).
void add_window_and_renderer(App& app, bool render_thread) {
  app.add_plugin<TransformPlugin>();
  WindowPlugin window;
  window.primary_window->size = {64, 48};
  app.add_plugin(window);
  RenderPlugin render;
  render.validation = true;
  render.render_thread = render_thread;
  app.add_plugin(render);
}

// Draws to a window, reads it back, resizes it and closes it.
void draw_to_a_window(bool render_thread) {
  if (no_display()) GTEST_SKIP() << "no display";
  App app;
  add_window_and_renderer(app, render_thread);
  World& w = app.world();
  Camera cam;
  cam.clear_color = ClearColorConfig::custom({0, 1, 0, 1});
  w.spawn(cam, Transform::from_xyz(0, 0, 2));
  for (int i = 0; i < 3; ++i) app.update();
  w.send(ScreenshotRequest{});
  app.update();
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  std::optional<Image> shot;
  for (const ScreenshotCaptured& s : w.read<ScreenshotCaptured>()) shot = s.image;
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 64u);
  EXPECT_EQ(shot->data[1], 255);
  // Resizing the window rebuilds the swapchain.
  for (auto [e, win] : w.query<eng::Mut<Window>>(With<PrimaryWindow>{})) win.size = {80, 60};
  for (int i = 0; i < 3; ++i) app.update();
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  // Closing the window while a frame may still be presenting to it.
  std::vector<Entity> windows;
  for (auto [e, win] : w.query<const Window>(With<PrimaryWindow>{})) windows.push_back(e);
  for (Entity e : windows) w.despawn(e);
  for (int i = 0; i < 2; ++i) app.update();
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  EXPECT_EQ(w.resource<const RenderStats>().validation_errors, 0u);
}

// The window's overlay this frame: an opaque backdrop and a bar `bar`
// pixels wide (a loading card over resting cameras).
struct CardBar {
  float bar = 10;
};
void push_card(World& world) {
  const float bar = world.resource<CardBar>().bar;
  render::Overlay o;
  auto quad = [&](glm::vec2 a, glm::vec2 b, glm::vec4 c) {
    const auto first = static_cast<std::uint32_t>(o.vertices.size());
    const render::OverlayVertex v[4] = {
        {a, {0, 0}, c}, {{b.x, a.y}, {1, 0}, c}, {b, {1, 1}, c}, {{a.x, b.y}, {0, 1}, c}};
    for (int i : {0, 1, 2, 0, 2, 3}) o.vertices.push_back(v[i]);
    o.batches.push_back({first, 6, {}, {}, {}});
  };
  quad({0, 0}, {64, 48}, {0, 0, 1, 1});
  quad({4, 40}, {4 + bar, 44}, {1, 0, 0, 1});
  world.resource_mut<ExtractedFrame>().frame.overlays.push_back(std::move(o));
}

// A card alone over the window draws again only where it changed (its bar),
// and the window shows what drawing it whole would; with a camera drawing
// into the window it is drawn whole each frame.
TEST(RenderPluginWindow, AnOverlayAloneDrawsAgainOnlyWhereItChanged) {
  if (no_display()) GTEST_SKIP() << "no display";
  App app;
  add_window_and_renderer(app, false);
  World& w = app.world();
  w.init_resource<CardBar>();
  app.add_systems(Extract, push_card)
      .after(RenderSystems::Extract)
      .before(RenderSystems::Render)
      .reads<CardBar>()
      .writes<ExtractedFrame>();
  auto pixels = [&] { return w.resource<const RenderStats>().overlay_pixels; };
  // The first frame that reaches the window draws the card whole.
  for (int i = 0; i < 5 && pixels() < 64u * 48u; ++i) app.update();
  ASSERT_GE(pixels(), 64u * 48u);
  app.update();
  EXPECT_EQ(pixels(), 0u) << "the same card: nothing to draw";
  w.resource_mut<CardBar>().bar = 20;
  app.update();
  EXPECT_GT(pixels(), 0u);
  EXPECT_LE(pixels(), 24u * 8u) << "only around the bar, as it was and as it is";
  w.send(ScreenshotRequest{});
  app.update();
  std::optional<Image> shot;
  for (const ScreenshotCaptured& s : w.read<ScreenshotCaptured>()) shot = s.image;
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, 64u);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &shot->data[(y * shot->width + x) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(10, 42), glm::ivec3(255, 0, 0)) << "the bar as it was";
  EXPECT_EQ(at(20, 42), glm::ivec3(255, 0, 0)) << "the bar as it grew";
  EXPECT_EQ(at(26, 42), glm::ivec3(0, 0, 255)) << "the backdrop beyond it";
  EXPECT_EQ(at(30, 10), glm::ivec3(0, 0, 255)) << "the backdrop kept from the first frame";
  // A camera drawing into the window: the card goes over its picture whole.
  Camera cam;
  cam.clear_color = ClearColorConfig::custom({0, 1, 0, 1});
  w.spawn(cam, Transform::from_xyz(0, 0, 2));
  for (int i = 0; i < 2; ++i) {
    app.update();
    EXPECT_GE(pixels(), 64u * 48u) << "frame " << i << " with a camera";
  }
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  EXPECT_EQ(w.resource<const RenderStats>().validation_errors, 0u);
}

TEST(RenderPluginWindow, DrawsToTheWindowSwapchain) { draw_to_a_window(false); }
TEST(RenderPluginWindow, DrawsToTheWindowSwapchainFromTheRenderThread) { draw_to_a_window(true); }

}  // namespace
}  // namespace eng
