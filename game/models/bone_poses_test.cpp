#include "game/models/bone_poses.hpp"

#include <gtest/gtest.h>

namespace models {
namespace {

drelk::BaseMatrix base(std::array<float, 4> q, drelk::Vec3f t) { return {q, t}; }

void expect_vec(glm::vec3 v, glm::vec3 want) {
  EXPECT_NEAR(v.x, want.x, 1e-5f);
  EXPECT_NEAR(v.y, want.y, 1e-5f);
  EXPECT_NEAR(v.z, want.z, 1e-5f);
}

std::vector<ModelBone> records(const drelk::XModelAsset& m) {
  std::vector<glm::mat4> mats;
  bone_model_matrices(m, 0, m.num_bones, mats);
  std::vector<ModelBone> out;
  bone_pose_records(m, mats, m.num_bones, 0, m.num_bones, out);
  return out;
}

TEST(BonePoses, RootsChildrenAndMissingEntries) {
  drelk::XModelAsset m;
  m.num_bones = 4;
  m.num_root_bones = 1;
  m.bone_names = {"root", "child", "twin"};
  m.parents = {1, 1, 2};
  m.trans = {{10, 0, 0}};
  m.base_mats = {base({0, 0, 0, 1}, {100, 0, 0}), base({0, 0, 0, 1}, {100, 0, 50}),
                 base({0, 0, 0, 1}, {100, 0, 50})};
  auto b = records(m);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_FALSE(b[0].has_parent);
  expect_vec(b[0].translation, {2.54f, 0, 0});
  EXPECT_EQ(b[0].anim_base, b[0].translation);
  EXPECT_TRUE(b[1].has_parent);
  EXPECT_EQ(b[1].parent, 0u);
  expect_vec(b[1].translation, {0, 1.27f, 0});
  expect_vec(b[1].anim_base, {0.254f, 0, 0});  // from trans
  // The same matrix as its parent: identity, no offset, unit scale.
  EXPECT_EQ(b[2].parent, 1u);
  expect_vec(b[2].translation, {0, 0, 0});
  expect_vec(b[2].scale, {1, 1, 1});
  EXPECT_NEAR(b[2].rotation.w, 1.0f, 1e-6f);
  EXPECT_EQ(b[2].name, "twin");
  // No base-pose entry and no name: identity in model space.
  EXPECT_EQ(b[3].name, "");
  EXPECT_EQ(b[3].parent, 1u);
  expect_vec(b[3].translation, {-2.54f, -1.27f, 0});
}

TEST(BonePoses, DegenerateAndMirroredMatrices) {
  drelk::XModelAsset m;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.base_mats = {base({0, 0, 0, 0}, {0, 0, 0})};
  std::vector<glm::mat4> mats;
  bone_model_matrices(m, 0, 1, mats);
  EXPECT_EQ(mats[0], glm::mat4(1.0f));

  // A mirrored matrix gives a negative x scale.
  std::vector<glm::mat4> mirrored{glm::mat4(1.0f)};
  mirrored[0][0].x = -1.0f;
  std::vector<ModelBone> out;
  bone_pose_records(m, mirrored, 1, 0, 1, out);
  EXPECT_NEAR(out[0].scale.x, -1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(out[0].rotation), 1.0f, 1e-5f);
}

TEST(BonePoses, BaseRotationTurnsIntoTheEngineFrame) {
  drelk::XModelAsset m;
  m.num_bones = 1;
  m.num_root_bones = 1;
  const float h = std::sqrt(0.5f);
  // A quarter turn about Harnak z (up) is a quarter turn about engine y.
  m.base_mats = {base({0, 0, h, h}, {0, 0, 0})};
  auto b = records(m);
  expect_vec(b[0].rotation * glm::vec3(1, 0, 0), {0, 0, -1});
}

}  // namespace
}  // namespace models
