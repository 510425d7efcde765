// Skinned meshes: vertices moved by the frame's joint matrices.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

// A vertical strip 0.4 wide from y = -1 to 1 at x = `x`: its lower half and
// middle row on joint 0, its top row on `top_joint`.
Mesh strip(float x, std::uint16_t top_joint) {
  Mesh m;
  for (float y : {-1.0f, 0.0f, 1.0f}) {
    m.positions.push_back({x - 0.2f, y, 0});
    m.positions.push_back({x + 0.2f, y, 0});
  }
  m.normals.assign(6, {0, 0, 1});
  m.joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {top_joint, 0, 0, 0}, {top_joint, 0, 0, 0}};
  m.weights.assign(6, {1, 0, 0, 0});
  m.indices = std::vector<std::uint16_t>{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
  return m;
}

class SkinnedMeshTest : public RendererTest {
 protected:
  // Target pixels of a world point on the z = 0 plane seen by camera(t, 4).
  static glm::uvec2 at(float x, float y) {
    const float per_unit = kSize / (2 * 4.0f * std::tan(0.7853982f / 2));
    return {std::uint32_t(kSize / 2 + x * per_unit), std::uint32_t(kSize / 2 - y * per_unit)};
  }
  bool lit(const Image& img, float x, float y) {
    const glm::uvec2 p = at(x, y);
    return pixel(img, p.x, p.y).r > 128;
  }
  DrawItem skinned(MeshId mesh, MaterialId m, std::uint32_t offset, std::uint32_t joints) {
    DrawItem d = draw(mesh, m);
    d.skin_offset = offset;
    d.skin_joints = joints;
    return d;
  }
};

TEST_F(SkinnedMeshTest, StripBendsWhenItsTopJointTurns) {
  ImageId t = target();
  auto bending = r().create_mesh(strip(0, 1));
  auto fixed = r().create_mesh(strip(-1, 0));  // every vertex on joint 0
  ASSERT_TRUE(bending && fixed);
  const MaterialId red = unlit({1, 0, 0, 1});
  Frame f;
  f.cameras.push_back(camera(t, 4.0f));
  // Two meshes share one skeleton: joint 0 at rest (matrices 4 and 5 of the
  // frame; the first four belong to nobody), joint 1 at rest.
  f.joint_matrices.assign(4, glm::scale(glm::mat4(1), glm::vec3(0)));
  f.joint_matrices.push_back(glm::mat4(1));
  f.joint_matrices.push_back(glm::mat4(1));
  f.draws = {skinned(*bending, red, 4, 2), skinned(*fixed, red, 4, 2)};
  // The draws' own transform is not what places a skinned mesh.
  f.draws[0].world_from_local = f.draws[1].world_from_local = glm::translate(glm::mat4(1), glm::vec3(5, 5, 0));
  Image img = render(f, t);
  EXPECT_TRUE(lit(img, 0, 0.7f)) << "upright strip, top";
  EXPECT_TRUE(lit(img, 0, -0.7f)) << "upright strip, bottom";
  EXPECT_FALSE(lit(img, 0.9f, 0)) << "nothing to the right yet";
  EXPECT_TRUE(lit(img, -1, 0.5f)) << "second mesh";

  // Joint 1 turns a quarter to the right about the origin: the top half lies down towards +x.
  f.joint_matrices[5] = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(0, 0, 1));
  img = render(f, t);
  EXPECT_FALSE(lit(img, 0, 0.7f)) << "top moved away";
  EXPECT_TRUE(lit(img, 0, -0.7f)) << "bottom stays on joint 0";
  EXPECT_TRUE(lit(img, 0.9f, 0)) << "top now to the right";
  EXPECT_TRUE(lit(img, -1, 0.5f)) << "second mesh follows joint 0 only";

  // Moving joint 0 carries both meshes' lower parts.
  f.joint_matrices[4] = glm::translate(glm::mat4(1), glm::vec3(0, 0.6f, 0));
  img = render(f, t);
  EXPECT_FALSE(lit(img, 0, -0.8f)) << "bottom lifted";
  EXPECT_FALSE(lit(img, -1, -0.8f)) << "second mesh lifted";
  EXPECT_TRUE(lit(img, -1, 1.4f)) << "second mesh's top lifted above the first's";
  r().destroy_mesh(*bending);
  r().destroy_mesh(*fixed);
  r().destroy_image(t);
}

TEST_F(SkinnedMeshTest, DrawsWhoseSkinDoesNotFitAreSkipped) {
  ImageId t = target();
  auto two_joints = r().create_mesh(strip(0, 1));
  ASSERT_TRUE(two_joints);
  const MaterialId red = unlit({1, 0, 0, 1});
  struct Case {
    const char* what;
    MeshId mesh;
    std::uint32_t offset, joints, matrices;
  };
  const Case cases[] = {
      {"more joints than a skin may have", *two_joints, 0, kMaxJoints + 1, kMaxJoints + 1},
      {"range past the frame's matrices", *two_joints, 1, 2, 2},
      {"offset past the frame's matrices", *two_joints, 5, 2, 2},
      {"mesh names a joint past the range", *two_joints, 0, 1, 2},
      {"mesh without joints", quad_, 0, 2, 2},
  };
  for (const Case& c : cases) {
    Frame f;
    f.cameras.push_back(camera(t, 4.0f));
    f.joint_matrices.assign(c.matrices, glm::mat4(1));
    DrawItem d = draw(c.mesh, red);
    d.skin_offset = c.offset;
    d.skin_joints = c.joints;
    f.draws.push_back(d);
    Image img = render(f, t);
    EXPECT_FALSE(lit(img, 0, 0)) << c.what;
  }
  r().destroy_mesh(*two_joints);
  r().destroy_image(t);
}

TEST(SkinnedMeshInput, JointsAndWeightsAreChecked) {
  struct Case {
    const char* what;
    void (*spoil)(Mesh&);
  };
  const Case cases[] = {
      {"joints without weights", [](Mesh& m) { m.weights.clear(); }},
      {"weights without joints", [](Mesh& m) { m.joints.clear(); }},
      {"fewer weights than positions", [](Mesh& m) { m.weights.pop_back(); }},
      {"joint index 256", [](Mesh& m) { m.joints[2].z = 256; }},
  };
  ASSERT_TRUE(strip(0, 255).validate());
  for (const Case& c : cases) {
    Mesh m = strip(0, 1);
    c.spoil(m);
    EXPECT_FALSE(m.validate()) << c.what;
  }
}

}  // namespace
}  // namespace eng::render
