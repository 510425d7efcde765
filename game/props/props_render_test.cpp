// A map prop drawn offscreen with its surface detail material and with its
// standard material: under a green sky cube, the detail material's glossy
// specular map reflects the cube, so the prop turns green; the standard
// material keeps the panel grey.
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/content/editor_models.hpp"
#include "game/props/props.hpp"
#include "game/props/props_test_support.hpp"
#include "game/world/world_shaders_test_support.hpp"

namespace props {
namespace {

constexpr std::uint32_t kSize = 32;

// The centre pixel of the fixture crate, 1 m in front of the camera, with
// prop materials on or off.
glm::ivec3 crate_centre(bool detail) {
  eng::render::test::OffscreenApp scene{kSize, kSize};
  scene.clear = {0, 0, 1, 1};
  eng::World& w = scene.world();
  world::test::add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.3f});
  scene.camera_at(eng::Transform::from_xyz(0, 0.45f, 1.0f).looking_at({0, 0.45f, 0}),
                  eng::Exposure::from_multiplier(1.0f));

  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  test::PropMaps maps;
  content::Content content = test::prop_content(images, maps);
  const glm::u8vec4 green{0, 255, 0, 255};
  const std::array<glm::u8vec4, 6> faces{green, green, green, green, green, green};
  const auto cube = images.add(eng::Image::solid_cube(1, faces));

  eng::Assets<eng::SkinnedMeshInverseBindposes> bindposes;
  PropStores stores{w.resource_mut<eng::Assets<eng::Mesh>>(),
                    w.resource_mut<eng::Assets<eng::StandardMaterial>>(),
                    images,
                    &w.resource_mut<eng::Assets<world::WorldMaterial>>(),
                    {}};
  auto parts = content::resolve_editor_model(content, "test_crate",
                                             {stores.meshes, stores.materials, stores.images, bindposes, {}});
  EXPECT_TRUE(parts && parts->size() == 1u);
  if (!parts || parts->empty()) return glm::ivec3(-1);
  // A grey panel, so that neither colour map nor lighting tints it.
  stores.materials.get_mut(parts->front().material.id())->base_color = {0.5f, 0.5f, 0.5f, 1};
  const std::vector<PropBatch> batches = {
      PropBatch{parts->front().material, {Instance{parts->front().mesh, {1, 0, 0, 0}, {0, 0, 0}, glm::vec3(1)}}}};
  auto cmds = w.commands();
  const eng::Entity root = cmds.spawn(eng::Name{"map props"}, eng::Transform{}, eng::Visibility::Inherited).id();
  EXPECT_EQ(spawn_prop_batches(cmds, root, content, stores, batches, {}, {false, detail, cube, {}}), 1u);
  w.apply_commands();

  auto img = scene.frame(4);
  EXPECT_EQ(scene.validation_errors(), 0u);
  if (!img) return glm::ivec3(-1);
  return scene.rgb(*img, kSize / 2, kSize / 2);
}

TEST(PropRender, DetailMaterialReflectsTheCube) {
  const glm::ivec3 plain = crate_centre(false), detail = crate_centre(true);
  // Drawn at all: not the blue clear colour.
  EXPECT_LT(plain.b, 200) << plain.r << " " << plain.g << " " << plain.b;
  EXPECT_LT(detail.b, 200) << detail.r << " " << detail.g << " " << detail.b;
  EXPECT_GT(plain.r, 10) << "the standard material is lit";
  EXPECT_LT(std::abs(plain.g - plain.r), 12) << "the standard material stays grey: " << plain.r << " " << plain.g;
  EXPECT_GT(detail.g, detail.r + 60) << "the detail material reflects the green cube: " << detail.r << " " << detail.g;
}

}  // namespace
}  // namespace props
