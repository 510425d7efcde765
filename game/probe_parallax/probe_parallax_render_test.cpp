// The world shader's box-projected probe lookup, drawn offscreen: a mirror
// floor in a room whose probe shows red on its +x face and green overhead.
// Near the +x wall a ray heading up and slightly away from the wall reflects
// the ceiling when looked up plainly, but leaves the box where the probe sees
// the +x side, so the projected lookup turns red.
#include <array>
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
  off.add_shader(std::string(showcase_shadows::kShadowsShaderPath),
                 std::string(showcase_shadows::shadows_shader_source()));
  off.add_shader(std::string(world::kWorldShaderPath), std::string(world::world_shader_source()));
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

}  // namespace
}  // namespace probe_parallax
