// The world shader's box-projected probe lookup, drawn offscreen: a mirror
// floor in a room whose probe shows red on its +x face and green overhead.
// Near the +x wall a ray heading up and slightly away from the wall reflects
// the ceiling when looked up plainly, but leaves the box where the probe sees
// the +x side, so the projected lookup turns red.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/material_class/material_class.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/world/world_material.hpp"

namespace probe_parallax {
namespace {

constexpr std::uint32_t kSize = 32;

TEST(ProbeBoxRender, TheBoxTurnsTheLookupTowardsWhereTheRayLeaves) {
  eng::render::test::OffscreenApp off(kSize, kSize);
  eng::World& w = off.world();
  off.add_shader(std::string(material_class::kShaderPath), std::string(material_class::shader_source()));
  off.add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath),
                 std::string(showcase_shadow_shader::shadows_shader_source()));
  off.add_shader(std::string(world::kWorldShaderPath), std::string(world::world_shader_source()));
  off.add_shader(std::string(world::kWorldSurfaceShaderPath), std::string(world::world_surface_shader_source()));
  off.add_shader(std::string(world::kWorldWaterShaderPath), std::string(world::world_water_shader_source()));
  off.add_shader(std::string(world::kWorldPrepassShaderPath), std::string(world::world_prepass_shader_source()));

  // Cube faces in the probe's own axes (+x, -x, +y, -y, +z, -z); its +z is the engine's up.
  const glm::u8vec4 black{0, 0, 0, 255};
  const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{255, 0, 0, 255}, black, black, black,
                                            glm::u8vec4{0, 255, 0, 255}, black};
  const auto cube = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(4, faces));

  // The room: 10 m square, 4 m high, the probe in its middle at 2 m.
  const glm::vec4 room_min{-5, 0, -5, 1}, room_max{5, 4, 5, 0};
  auto floor_material = [&](glm::vec4 box_min, glm::vec4 box_max, float roughness) {
    eng::StandardMaterial mirror;
    mirror.base_color = {1, 1, 1, 1};
    mirror.metallic = 1;
    mirror.perceptual_roughness = roughness;
    mirror.emissive = {0, 0, 0.5f};  // shows whether the rest of the shading is drawn
    world::WorldLighting l;
    l.reflection_probe = cube;
    l.params.flags = {0, 0, 0, 1};
    l.params.probe = {1, 0, 0, 0};
    l.params.probe_center = {0, 2, 0, 2};
    l.params.probe_box_min = box_min;
    l.params.probe_box_max = box_max;
    return world::make_world_material(mirror, l);
  };
  auto& mats = w.resource_mut<eng::Assets<world::WorldMaterial>>();
  const auto material = mats.add(floor_material(room_min, room_max, 0));
  const auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(10, 10));
  w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{material},
          eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  // The middle pixel sees the floor at (4, 0, 0) and reflects along (-0.3, 1, 0).
  off.camera_at(eng::Transform::from_xyz(4.6f, 2, 0).looking_at({4, 0, 0}), eng::Exposure::from_multiplier(1.0f));

  const glm::vec4 off_box{room_min.x, room_min.y, room_min.z, 0};
  const glm::vec4 debug = room_max + glm::vec4(0, 0, 0, 1);
  struct Case {
    const char* what;
    glm::vec4 box_min, box_max;
    float roughness;
    glm::bvec3 lit;  // which channels of the middle pixel are bright (the others dark)
  };
  const Case cases[] = {
      {"no box: the plain direction sees the ceiling", off_box, debug, 0, {false, true, false}},
      {"box: the exit point lies on the +x side of the probe", room_min, debug, 0, {true, false, false}},
      {"0.2 m outside the box still projects", room_min, {3.8f, 4, 5, 1}, 0, {true, false, false}},
      {"0.5 m outside the box looks up plainly", room_min, {3.5f, 4, 5, 1}, 0, {false, true, false}},
      {"a rough surface turns back to the plain direction", room_min, debug, 1, {false, true, false}},
      {"without the debug view the emission is drawn too", room_min, room_max, 0, {true, false, true}},
  };
  for (const Case& c : cases) {
    *w.resource_mut<eng::Assets<world::WorldMaterial>>().get_mut(material) =
        floor_material(c.box_min, c.box_max, c.roughness);
    const auto img = off.frame(3);
    ASSERT_TRUE(img) << c.what;
    const glm::ivec3 px = off.rgb(*img, kSize / 2, kSize / 2);
    for (int k = 0; k < 3; ++k) {
      if (c.lit[k]) EXPECT_GT(px[k], 90) << c.what << ": channel " << k << " of " << px.r << "," << px.g << "," << px.b;
      else EXPECT_LT(px[k], 40) << c.what << ": channel " << k << " of " << px.r << "," << px.g << "," << px.b;
    }
  }
  EXPECT_EQ(off.validation_errors(), 0u);
}

// The projected lookup over a whole image against the same lookup worked out
// on the CPU: a mirror floor in a 10 x 4 x 10 m room whose probe, off the
// room's middle, shows one colour per face. Each pixel whose reflected ray
// lands clearly inside one face of the probe must show that face's colour;
// many of them differ from the face the plain reflected ray would meet.
TEST(ProbeBoxRender, EveryPixelLooksUpTheFaceWhereItsRayLeavesTheBox) {
  constexpr std::uint32_t kW = 48, kH = 48;
  eng::render::test::OffscreenApp off(kW, kH);
  eng::World& w = off.world();
  off.add_shader(std::string(material_class::kShaderPath), std::string(material_class::shader_source()));
  off.add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath),
                 std::string(showcase_shadow_shader::shadows_shader_source()));
  off.add_shader(std::string(world::kWorldShaderPath), std::string(world::world_shader_source()));
  off.add_shader(std::string(world::kWorldSurfaceShaderPath), std::string(world::world_surface_shader_source()));
  off.add_shader(std::string(world::kWorldWaterShaderPath), std::string(world::world_water_shader_source()));
  off.add_shader(std::string(world::kWorldPrepassShaderPath), std::string(world::world_prepass_shader_source()));

  // Faces in the probe's own axes (+x, -x, +y, -y, +z, -z), each its own
  // pattern of bright channels; the probe's +z is the engine's up.
  const std::array<glm::ivec3, 6> pattern = {glm::ivec3{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                             {1, 1, 0},           {1, 0, 1}, {0, 1, 1}};
  std::array<glm::u8vec4, 6> faces;
  for (int f = 0; f < 6; ++f) faces[f] = glm::u8vec4(glm::u8vec3(pattern[f] * 255), 255);
  const auto cube = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(4, faces));

  const glm::vec3 lo{-5, 0, -5}, hi{5, 4, 5}, centre{1.5f, 2.5f, -1.0f};
  eng::StandardMaterial mirror;
  mirror.base_color = {1, 1, 1, 1};
  mirror.metallic = 1;
  mirror.perceptual_roughness = 0;
  world::WorldLighting l;
  l.reflection_probe = cube;
  l.params.flags = {0, 0, 0, 1};
  l.params.probe = {1, 0, 0, 0};
  l.params.probe_center = glm::vec4(centre, 2);  // glossy as a static model is
  l.params.probe_box_min = glm::vec4(lo, 1);
  l.params.probe_box_max = glm::vec4(hi, 1);  // the reflection alone
  const auto material = w.resource_mut<eng::Assets<world::WorldMaterial>>().add(world::make_world_material(mirror, l));
  const auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(10, 10));
  w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{material},
          eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  const eng::Transform eye = eng::Transform::from_xyz(-3, 2.2f, 3.5f).looking_at({0.5f, 0, -0.5f});
  off.camera_at(eye, eng::Exposure::from_multiplier(1.0f));
  const auto img = off.frame(3);
  ASSERT_TRUE(img);

  // The face a direction meets, or -1 near a seam between faces.
  auto face_of = [](glm::vec3 d) {
    const glm::vec3 c{d.x, -d.z, d.y};  // into the probe's axes
    const glm::vec3 a = glm::abs(c);
    const int axis = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
    const float second = axis == 0 ? std::max(a.y, a.z) : axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
    if (second > 0.8f * a[axis]) return -1;
    return 2 * axis + (c[axis] < 0 ? 1 : 0);
  };
  const float tan_half = std::tan(0.7853982f / 2);
  int checked = 0, matched = 0, turned = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const glm::vec2 ndc{(x + 0.5f) / kW * 2 - 1, 1 - (y + 0.5f) / kH * 2};
      const glm::vec3 ray = glm::normalize(eye.rotation * glm::vec3(ndc.x * tan_half, ndc.y * tan_half, -1));
      if (ray.y > -0.05f) continue;
      const glm::vec3 p = eye.translation + ray * (-eye.translation.y / ray.y);
      if (std::abs(p.x) > 4.8f || std::abs(p.z) > 4.8f) continue;
      const glm::vec3 r{ray.x, -ray.y, ray.z};
      float t = 3.0e38f;
      for (int k = 0; k < 3; ++k)
        if (std::abs(r[k]) >= 0.00001f) t = std::min(t, ((r[k] > 0 ? hi[k] : lo[k]) - p[k]) / r[k]);
      const int want = face_of(glm::normalize(p + r * std::max(t, 0.0f) - centre));
      if (want < 0) continue;
      const glm::ivec3 px = off.rgb(*img, x, y);
      glm::ivec3 got;
      bool clear = true;
      for (int k = 0; k < 3; ++k) {
        got[k] = px[k] > 90 ? 1 : 0;
        clear = clear && (px[k] > 90 || px[k] < 40);
      }
      if (!clear) continue;
      ++checked;
      if (got == pattern[want]) ++matched;
      else if (checked - matched <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << px.r << "," << px.g << "," << px.b
                      << ", the probe's face " << want << " expected";
      if (face_of(r) != want) ++turned;
    }
  }
  EXPECT_EQ(matched, checked);
  EXPECT_GT(checked, static_cast<int>(kW * kH / 4));
  EXPECT_GT(turned, checked / 5) << "the projection turns many lookups to another face";
  EXPECT_EQ(off.validation_errors(), 0u);
}

// Without a probe, a glossy surface reflects the map's sky cube, which is
// stored with z up as the probes are: seen steeply the mirror shows the sky's
// top face, seen at a grazing angle towards -z the face on that side.
TEST(SkyReflectionRender, TheMirrorShowsTheSkyCubeUpright) {
  eng::render::test::OffscreenApp off(kSize, kSize);
  eng::World& w = off.world();
  off.add_shader(std::string(material_class::kShaderPath), std::string(material_class::shader_source()));
  off.add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath),
                 std::string(showcase_shadow_shader::shadows_shader_source()));
  off.add_shader(std::string(world::kWorldShaderPath), std::string(world::world_shader_source()));
  off.add_shader(std::string(world::kWorldSurfaceShaderPath), std::string(world::world_surface_shader_source()));
  off.add_shader(std::string(world::kWorldWaterShaderPath), std::string(world::world_water_shader_source()));
  off.add_shader(std::string(world::kWorldPrepassShaderPath), std::string(world::world_prepass_shader_source()));
  // The sky's faces in its own axes (+x, -x, +y, -y, +z, -z): red on top (+z),
  // green on the engine's -z side (+y).
  const glm::u8vec4 black{0, 0, 0, 255};
  const std::array<glm::u8vec4, 6> faces = {
      black, black, glm::u8vec4{0, 255, 0, 255}, black, glm::u8vec4{255, 0, 0, 255}, black};
  const auto sky = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(4, faces));
  eng::StandardMaterial mirror;
  mirror.base_color = {1, 1, 1, 1};
  mirror.metallic = 1;
  mirror.perceptual_roughness = 0;
  world::WorldLighting l;
  l.reflection_probe = sky;
  l.params.flags = {0, 1, 0, 1};          // glossy through its specular map
  l.params.probe = {0, 0, 1, 0};          // no probe: the sky cube
  l.params.probe_box_max = {0, 0, 0, 1};  // the reflection alone
  const auto material = w.resource_mut<eng::Assets<world::WorldMaterial>>().add(world::make_world_material(mirror, l));
  const auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(40, 40));
  w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{material},
          eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  const eng::Entity cam = off.camera_at(eng::Transform{}, eng::Exposure::from_multiplier(1.0f));
  struct View {
    const char* what;
    glm::vec3 eye, at;
    int channel;  // the one bright channel of the middle pixel
  };
  const View views[] = {{"steeply", {0.3f, 3, 0.3f}, {0, 0, 0}, 0}, {"grazing", {0, 0.4f, 2}, {0, 0, -4}, 1}};
  for (const View& v : views) {
    *w.get_mut<eng::Transform>(cam) = eng::Transform::from_xyz(v.eye.x, v.eye.y, v.eye.z).looking_at(v.at);
    const auto img = off.frame(3);
    ASSERT_TRUE(img) << v.what;
    const glm::ivec3 px = off.rgb(*img, kSize / 2, kSize / 2);
    for (int k = 0; k < 3; ++k) {
      if (k == v.channel) EXPECT_GT(px[k], 90) << v.what << ": " << px.r << "," << px.g << "," << px.b;
      else EXPECT_LT(px[k], 40) << v.what << ": " << px.r << "," << px.g << "," << px.b;
    }
  }
  EXPECT_EQ(off.validation_errors(), 0u);
}

}  // namespace
}  // namespace probe_parallax
