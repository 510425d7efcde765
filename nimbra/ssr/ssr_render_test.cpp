// Reflections drawn offscreen: a white box standing on a dark floor whose
// material adds screen_reflection. The floor in front of the box shows the
// box mirrored, and nothing with ssr.enabled 0.
#include <cstring>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "nimbra/ssr/ssr.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::ssr {
namespace {

// Both sides of the square view. The plugin creates its history and depth images at 1280x720 and
// refits them to 64x64 once the camera is tracked; the copy counts as ready only when the sizes
// match.
constexpr std::uint32_t kSize = 64;
constexpr const char* kFloorShader = "embedded://nimbra/test/mirror_floor.frag";

// The extension's uniform block is binding 0 and the two images bindings 1 and 2, the order
// floor_material() fills them in. The reflection is mixed in by its own weight, so weight 0 leaves
// the plain dark floor.
constexpr const char* kFloor = R"glsl(#version 460
// Test floor: its standard colour with the screen-space reflection laid over it.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://nimbra/ssr.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 params; } ext;
layout(set = 2, binding = 1) uniform sampler2D ssr_history;
layout(set = 2, binding = 2) uniform sampler2D ssr_depth_map;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 base = standard_base_color(v_uv0);
  StandardInput s = standard_input(base, v_uv0);
  vec3 c = standard_lighting(s);
  vec3 v = normalize(v_world_position - view.camera_position.xyz);
  vec4 refl = screen_reflection(v_world_position, reflect(v, normalize(v_world_normal)), 0.0, gl_FragCoord.xy,
                                ext.params, ssr_history, ssr_depth_map);
  out_color = standard_output(s, vec4(mix(c, refl.rgb, refl.a), 1.0));
}
)glsl";

class SsrRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before floor_material(), whose two image handles are empty until the plugin is built.
    scene.app.add_plugin<SsrPlugin>();
    scene.add_shader(kFloorShader, kFloor);
    // AtmosCamera is what makes the plugin pick this camera up; without it there is no depth
    // prepass and no colour copy.
    camera = scene.camera_at(eng::Transform::from_xyz(0, 1.5f, 2).looking_at({0, 0, -2}),
                             eng::Exposure::from_multiplier(1.0f), AtmosCamera{});
    auto& meshes = world().resource_mut<eng::Assets<eng::Mesh>>();
    world().spawn(eng::Mesh3d{meshes.add(eng::Mesh::cuboid(1, 1, 1))}, eng::MeshMaterial3d{scene.unlit({1, 1, 1, 1})},
                  eng::Transform::from_xyz(0, 0.5f, -2));
    floor = world().resource_mut<eng::Assets<eng::ExtendedMaterial>>().add(floor_material());
    world().spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(20, 20))}, eng::ExtendedMaterial3d{floor},
                  eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  }
  void TearDown() override {
    // Clears the setting, since the store is process-wide and would carry over into later tests.
    nimbra_tune_set("ssr.enabled", false, 0.0f);
    EXPECT_EQ(scene.validation_errors(), 0u);
  }
  eng::World& world() { return scene.world(); }
  static eng::ExtendedMaterial floor_material() {
    eng::ExtendedMaterial m;
    m.standard.base_color = {0.05f, 0.05f, 0.05f, 1};
    // The scene has no lights to set up: box and floor show their base colours, so brightness on
    // the floor comes from the reflection.
    m.standard.unlit = true;
    m.fragment_shader = kFloorShader;
    const glm::vec4 params = ssr_params();
    m.uniform_data.resize(sizeof params);
    std::memcpy(m.uniform_data.data(), &params, sizeof params);
    m.textures = {{eng::render::TextureSlotKind::Texture2d, ssr_history_texture()},
                  {eng::render::TextureSlotKind::Texture2d, ssr_depth_texture()}};
    return m;
  }
  // The floor pixel where the box's mirror image lies, after a few frames.
  glm::ivec4 mirrored_pixel() {
    // The material is rebuilt before each update because the w of ssr_params() turns 1 only after
    // a frame has ended with a fitted history. That history is then read a frame later, so one
    // update is not enough.
    for (int i = 0; i < 4; ++i) {
      *world().resource_mut<eng::Assets<eng::ExtendedMaterial>>().get_mut(floor) = floor_material();
      scene.app.update();
    }
    auto img = scene.frame(0);
    const auto& gt = *world().get<eng::GlobalTransform>(camera);
    // The view ray from (0, 1.5, 2) to this floor point leaves it along (0, 1.5, -3.1) and meets
    // the box's front face, z = -1.5, about 0.19 above the floor.
    const auto at = eng::world_to_viewport(*world().get<eng::Camera>(camera), gt,
                                           *world().get<eng::PerspectiveProjection>(camera), {kSize, kSize},
                                           {0, 0, -1.1f});
    EXPECT_TRUE(at);
    if (!img || !at) return {-1, -1, -1, -1};
    const auto x = static_cast<std::uint32_t>(at->x), y = static_cast<std::uint32_t>(at->y);
    const std::uint8_t* p = scene.pixel(*img, x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  // Declared before the floor handle, so it is destroyed after it.
  eng::render::test::OffscreenApp scene{kSize, kSize};
  eng::Handle<eng::ExtendedMaterial> floor;
  eng::Entity camera;
};

TEST_F(SsrRender, TheFloorMirrorsTheBoxOnlyWhileEnabled) {
  // With 0 the camera setup returns early, so this first half runs with no camera marked and
  // strength 0.
  nimbra_tune_set("ssr.enabled", true, 0.0f);
  const glm::ivec4 off = mirrored_pixel();
  EXPECT_LT(off.r, 90) << "the dark floor";
  nimbra_tune_set("ssr.enabled", true, 1.0f);
  const glm::ivec4 on = mirrored_pixel();
  EXPECT_TRUE(ssr_ready());
  EXPECT_GT(on.r, off.r + 100) << "the white box mirrored";
}

}  // namespace
}  // namespace nimbra::ssr
