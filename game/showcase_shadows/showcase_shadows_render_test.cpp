// The shadows library drawn offscreen: a floor whose colour is the share
// of baked light lamp_shade leaves, a box between a lamp shadow light and
// the floor. Behind the box the floor is darker; a light of ordinary power
// is no lamp shadow and darkens nothing. Then a floor showing sun_contact
// beside a box: darker on the box's far side from the sun only while the
// camera has contact shadows and a depth prepass (a single-sampled camera
// draws one for them, a multisampled one marches only the prepass it draws
// anyway).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/post/components.hpp"
#include "game/settings/plugin.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"

namespace showcase_shadows {
namespace {

constexpr std::uint32_t kSize = 64;
constexpr const char* kFloorShader = "embedded://tarnwick/test/lamp_shade_floor.frag";

constexpr const char* kFloor = R"glsl(#version 460
// Test floor: the share of baked light the lamp shadows leave, as grey.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://tarnwick/shadows.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec4 base = standard_base_color(v_uv0);
  StandardInput s = standard_input(base, v_uv0);
  out_color = vec4(vec3(0.8 * lamp_shade(v_world_position, normalize(v_world_normal))), 1.0);
}
)glsl";

struct Scene {
  eng::render::test::OffscreenApp app{kSize, kSize};
  eng::Entity camera, lamp;
  explicit Scene(float lumens) {
    app.app.add_plugin<settings::SettingsRecordPlugin>();
    app.app.add_plugin<ShowcaseShadowsPlugin>();
    app.add_shader(kFloorShader, kFloor);
    auto& w = app.world();
    const eng::RenderLayers both = eng::RenderLayers::layer(0).with(40);
    camera = app.camera_at(eng::Transform::from_xyz(0, 7, 5).looking_at({0.5f, 0, 0}), both);
    auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
    eng::ExtendedMaterial floor;
    floor.standard.unlit = true;
    floor.fragment_shader = kFloorShader;
    const auto fm = w.resource_mut<eng::Assets<eng::ExtendedMaterial>>().add(std::move(floor));
    w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(20, 20))}, eng::ExtendedMaterial3d{fm},
            eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
    // The caster shares the lamp's layer, as the characters do.
    w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::cuboid(1, 1, 1))}, eng::MeshMaterial3d{app.unlit({0, 0, 1, 1})},
            eng::Transform::from_xyz(0, 0.5f, 0), both);
    eng::PointLight p;
    p.intensity = lumens;
    p.range = 10;
    p.shadows_enabled = true;
    p.shadow_depth_bias = 0.08f;
    p.shadow_normal_bias = 0.6f;
    lamp = w.spawn(p, eng::Transform::from_xyz(-1.5f, 2, 0), eng::RenderLayers::layer(40));
  }
  // The grey of the floor at a world point.
  int grey_at(const eng::Image& img, glm::vec3 p) {
    auto& w = app.world();
    const auto at = eng::world_to_viewport(*w.get<eng::Camera>(camera), *w.get<eng::GlobalTransform>(camera),
                                           *w.get<eng::PerspectiveProjection>(camera), {kSize, kSize}, p);
    EXPECT_TRUE(at);
    if (!at) return -1;
    return app.rgb(img, static_cast<std::uint32_t>(at->x), static_cast<std::uint32_t>(at->y)).r;
  }
};

TEST(LampShadeRender, TheBoxShadowsTheFloorFromALampShadowOnly) {
  const glm::vec3 behind{1.5f, 0, 0}, open{-1.5f, 0, 1.8f};
  {
    Scene s(LAMP_MARK);
    const auto img = s.app.frame(4);
    ASSERT_TRUE(img);
    const int dark = s.grey_at(*img, behind), lit = s.grey_at(*img, open);
    EXPECT_GT(lit, 190) << "open floor keeps most of its baked light";
    EXPECT_LT(dark, lit - 40) << "behind the box: " << dark << " against " << lit;
    EXPECT_EQ(s.app.validation_errors(), 0u);
  }
  {
    Scene s(1000.0f);
    const auto img = s.app.frame(4);
    ASSERT_TRUE(img);
    EXPECT_EQ(s.grey_at(*img, behind), s.grey_at(*img, open)) << "an ordinary light takes nothing away";
  }
}

constexpr const char* kContactFloorShader = "embedded://tarnwick/test/sun_contact_floor.frag";
constexpr const char* kContactFloor = R"glsl(#version 460
// Test floor: the contact shadow towards the first directional light, as grey.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://tarnwick/shadows.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec3 to_sun = lights.directional[0].direction_to_light.xyz;
  out_color = vec4(vec3(0.8 * sun_contact(v_world_position, gl_FragCoord, to_sun)), 1.0);
}
)glsl";

TEST(SunContactRender, TheBoxShadowsItsFarSideWhereThereIsAPrepass) {
  // The sun low over +x: the floor just beyond the box's -x side looks at it.
  // A single-sampled camera with contact shadows draws the prepass they
  // march on whether or not it asks for one; a multisampled one marches the
  // first sample of a prepass it asks for, and without one has none (its
  // default); no steps march nothing.
  const glm::vec3 behind{-0.75f, 0, 0}, open{0.9f, 0, 0};
  struct Case {
    bool prepass;
    std::uint32_t steps;
    bool dark;
    std::uint32_t samples = 1;
  } cases[] = {{true, 8, true}, {false, 8, true}, {true, 0, false}, {true, 8, true, 4}, {false, 8, false, 4}};
  for (const Case& c : cases) {
    eng::render::test::OffscreenApp app{kSize, kSize};
    app.app.add_plugin<settings::SettingsRecordPlugin>();
    app.app.add_plugin<ShowcaseShadowsPlugin>();
    app.add_shader(kContactFloorShader, kContactFloor);
    auto& w = app.world();
    eng::ContactShadows contact;
    contact.linear_steps = c.steps;
    contact.length = 1.0f;
    contact.thickness = 2.0f;  // the whole box stands in the way
    contact.intensity = 0.5f;
    const eng::Transform at = eng::Transform::from_xyz(0, 7, 5).looking_at({0, 0, 0});
    const eng::Entity camera = c.prepass ? app.camera_at(at, contact, eng::DepthPrepass{}, eng::Msaa{c.samples})
                                         : app.camera_at(at, contact, eng::Msaa{c.samples});
    auto& meshes = w.resource_mut<eng::Assets<eng::Mesh>>();
    eng::ExtendedMaterial floor;
    floor.standard.unlit = true;
    floor.fragment_shader = kContactFloorShader;
    const auto fm = w.resource_mut<eng::Assets<eng::ExtendedMaterial>>().add(std::move(floor));
    w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::quad(20, 20))}, eng::ExtendedMaterial3d{fm},
            eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
    w.spawn(eng::Mesh3d{meshes.add(eng::Mesh::cuboid(1, 1, 1))}, eng::MeshMaterial3d{app.unlit({0, 0, 1, 1})},
            eng::Transform::from_xyz(0, 0.5f, 0));
    eng::DirectionalLight sun;
    sun.contact_shadows = true;
    w.spawn(sun, eng::Transform{}.looking_at({-1, -1, 0}));
    const auto img = app.frame(4);
    ASSERT_TRUE(img);
    auto grey_at = [&](glm::vec3 p) {
      const auto px = eng::world_to_viewport(*w.get<eng::Camera>(camera), *w.get<eng::GlobalTransform>(camera),
                                             *w.get<eng::PerspectiveProjection>(camera), {kSize, kSize}, p);
      EXPECT_TRUE(px);
      return px ? app.rgb(*img, std::uint32_t(px->x), std::uint32_t(px->y)).r : -1;
    };
    const int dark = grey_at(behind), lit = grey_at(open);
    EXPECT_GT(lit, 150) << "prepass " << c.prepass << ", steps " << c.steps << ", samples " << c.samples;
    if (c.dark)
      EXPECT_LT(dark, lit - 40) << "behind the box: " << dark << " against " << lit;
    else EXPECT_EQ(dark, lit) << "prepass " << c.prepass << ", steps " << c.steps << ", samples " << c.samples;
    EXPECT_EQ(app.validation_errors(), 0u);
  }
}

}  // namespace
}  // namespace showcase_shadows
