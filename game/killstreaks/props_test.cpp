// The hand props: the bones each item uses, the anchor's offset with the
// default tunables, and the anchor following its bone frame by frame.
#include "game/killstreaks/props.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"

namespace killstreaks::hands {
namespace {

TEST(HandProps, BonesAndModelsPerItem) {
  struct Case {
    const char* weapon;
    PropRow want;
  };
  const Case cases[] = {
      {"briefcase_bomb_mp", {"j_gun", "tag_weapon", "j_gun", "com_laptop_2_open", true}},
      {"airstrike_mp", {"tag_clip2", "j_gun", "tag_clip2", "com_laptop_2_open", true}},
      {"radar_mp", {"tag_clip2", "j_gun", "tag_clip2", "com_cellphone_on", false}},
      {"helicopter_mp", {"tag_clip2", "j_gun", "tag_clip2", "com_cellphone_on", false}},
  };
  for (const Case& c : cases) {
    const PropRow r = prop_row(c.weapon);
    EXPECT_EQ(r.hidden, c.want.hidden) << c.weapon;
    EXPECT_EQ(r.parent, c.want.parent) << c.weapon;
    EXPECT_EQ(r.follow, c.want.follow) << c.weapon;
    EXPECT_EQ(r.model, c.want.model) << c.weapon;
    EXPECT_EQ(r.laptop, c.want.laptop) << c.weapon;
  }
}

glm::quat euler_deg(float yaw, float pitch, float roll) {
  constexpr float d = 0.017453292f;
  return glm::angleAxis(yaw * d, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch * d, glm::vec3(1, 0, 0)) *
         glm::angleAxis(roll * d, glm::vec3(0, 0, 1));
}

void expect_near(const eng::Transform& got, glm::vec3 t, glm::quat r, float s) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.translation[i], t[i], 1e-6f) << i;
  EXPECT_NEAR(std::abs(glm::dot(got.rotation, r)), 1.0f, 1e-6f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.scale[i], s, 1e-6f);
}

TEST(HandProps, DefaultOffsets) {
  // The phone: 0.5 inch left and 2 inches down, yaw 190, pitch -20, scale 0.9.
  expect_near(anchor_transform(nullptr, false), {0, -2 * 0.0254f, -0.5f * 0.0254f}, euler_deg(190, -20, 0), 0.9f);
  // The laptop: on the bone, turned by yaw 180.
  expect_near(anchor_transform(nullptr, true), {0, 0, 0}, euler_deg(180, 0, 0), 1.0f);
  // A bone turned a quarter about Y carries the offset with it.
  eng::Transform bone;
  bone.translation = {0.1f, 0.2f, 0.3f};
  bone.rotation = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));
  const glm::vec3 off = bone.rotation * glm::vec3(0, -2 * 0.0254f, -0.5f * 0.0254f);
  expect_near(anchor_transform(&bone, false), bone.translation + off, bone.rotation * euler_deg(190, -20, 0), 0.9f);
}

TEST(HandProps, AnchorFollowsItsBoneAndWritesOnlyOnChange) {
  eng::World w;
  eng::Transform bone_tf;
  bone_tf.translation = {0.05f, 0, 0};
  bone_tf.scale = glm::vec3(3);  // the bone's scale is not taken over
  const eng::Entity bone = w.spawn(bone_tf);
  const eng::Entity anchor = w.spawn(PropAnchor{bone, true}, eng::Transform{});
  const eng::Entity lost = w.spawn(PropAnchor{eng::Entity{}, false}, eng::Transform{});
  follow_prop_anchors(w);
  expect_near(*w.get<eng::Transform>(anchor), {0.05f, 0, 0}, euler_deg(180, 0, 0), 1.0f);
  expect_near(*w.get<eng::Transform>(lost), {0, -2 * 0.0254f, -0.5f * 0.0254f}, euler_deg(190, -20, 0), 0.9f);
  w.get_mut<eng::Transform>(bone)->translation.x = 0.07f;
  follow_prop_anchors(w);
  EXPECT_NEAR(w.get<eng::Transform>(anchor)->translation.x, 0.07f, 1e-6f);
}

}  // namespace
}  // namespace killstreaks::hands
