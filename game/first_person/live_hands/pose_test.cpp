#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "drelk/xanim/anim.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/viewmodel/viewmodel.hpp"

namespace first_person::live_hands {
namespace {

// A view-model rig: the gun tag under the root, and two arms (shoulder,
// elbow, wrist) whose wrists rest on the gun.
struct Rig {
  eng::World world;
  eng::Entity root, gun, pawn;
  models::Skeleton skeleton;
  explicit Rig(int hands = 2, std::uint64_t slot = 0) {
    if (hands != 0) world.insert_resource(LiveHandsOverride{hands});
    root = world.spawn(eng::Transform{});
    auto add = [&](const std::string& name, eng::Entity parent, glm::vec3 at) {
      const eng::Entity e = world.spawn(eng::Transform::from_xyz(at.x, at.y, at.z), eng::ChildOf{parent});
      skeleton.by_name[name] = skeleton.bones.size();
      skeleton.bones.push_back({eng::Transform::from_xyz(at.x, at.y, at.z), e, name, glm::vec3(0)});
      return e;
    };
    gun = add("tag_weapon", root, {0.3f, -0.1f, 0.0f});
    add("tag_flash", gun, {0.5f, 0.0f, 0.0f});
    for (float side : {1.0f, -1.0f}) {
      const char* s = side > 0 ? "ri" : "le";
      const eng::Entity sh = add(std::string("j_shoulder_") + s, root, {0.0f, 0.0f, 0.15f * side});
      const eng::Entity el = add(std::string("j_elbow_") + s, sh, {0.1f, -0.15f, 0.0f});
      add(std::string("j_wrist_") + s, el, {0.2f + (side > 0 ? 0.0f : 0.15f), 0.05f, -0.15f * side});
    }
    // The right hand's index and pinky fingers along +x from the wrist.
    const eng::Entity wrist = *models::skeleton_bone_entity(skeleton, "j_wrist_ri");
    eng::Entity parent = wrist;
    for (int j = 1; j <= 3; ++j) parent = add("j_index_ri_" + std::to_string(j), parent, {0.03f, 0.0f, 0.0f});
    parent = wrist;
    for (int j = 1; j <= 3; ++j)
      parent = add("j_pinky_ri_" + std::to_string(j), parent, {0.03f, 0.0f, j == 1 ? 0.04f : 0.0f});
    models::AnimPlayer player;
    player.clip = std::make_shared<drelk::DecodedAnim>();
    world.insert(root, skeleton, viewmodel::ViewModelSlot{slot}, std::move(player));
    pawn = world.spawn(splitscreen::LocalSlot{slot}, LiveHands{});
    if (slot == 0) world.insert(pawn, movement::LocalPlayer{});
  }
  glm::mat4 in_root(const std::string& name) {
    return *bone_transform_in(world, *models::skeleton_bone_entity(skeleton, name), root);
  }
};

TEST(LiveHandsPose, RestSpringsKeepTheAnimatedPose) {
  Rig r;
  const glm::mat4 before = r.in_root("j_wrist_le");
  const glm::mat4 elbow = r.in_root("j_elbow_ri");
  live_hands_pose(r.world);
  const glm::mat4 after = r.in_root("j_wrist_le");
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(after[c][k], before[c][k], 1e-4f);
      EXPECT_NEAR(r.in_root("j_elbow_ri")[c][k], elbow[c][k], 1e-4f);
    }
  // The reach moves a tenth of the way to the muzzle's distance (in inches).
  const float l = glm::length(glm::vec3(0.8f, -0.1f, 0.0f)) / 0.0254f;
  EXPECT_NEAR(r.world.get<LiveHands>(r.pawn)->reach, 0.1f * l, 1e-3f);
}

TEST(LiveHandsPose, KickedGunCarriesTheWrists) {
  Rig r;
  const glm::mat4 grip = glm::inverse(r.in_root("tag_weapon")) * r.in_root("j_wrist_ri");
  LiveHands* h = r.world.get_mut<LiveHands>(r.pawn);
  h->gun_kick.x = {6.0f, 2.0f, 0.0f};
  h->gun_punch.x = {-1.0f, 0.0f, 0.5f};
  live_hands_pose(r.world);
  const glm::mat4 gun = r.in_root("tag_weapon");
  // A positive kick pitch turns the muzzle (the gun tag's +x) down.
  EXPECT_LT(glm::vec3(gun[0]).y, -0.05f);
  const glm::mat4 after = glm::inverse(gun) * r.in_root("j_wrist_ri");
  EXPECT_NEAR(glm::length(glm::vec3(after[3]) - glm::vec3(grip[3])), 0.0f, 1e-3f);
}

// Each split-screen player's view model is posed from that player's own
// pawn: a kick of slot 2's pawn moves slot 2's gun, and a kick of another
// slot's pawn leaves it as animated.
TEST(LiveHandsPose, EachSlotsViewModelFollowsItsOwnPawn) {
  struct Case {
    const char* what;
    std::uint64_t rig_slot;
    bool kick_own;  // the kick is on the rig's own pawn, else on another slot's
    bool moves;
  };
  const Case cases[] = {{"slot 0, own pawn", 0, true, true},
                        {"slot 2, own pawn", 2, true, true},
                        {"slot 3, own pawn", 3, true, true},
                        {"slot 2, the first player's pawn kicked", 2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(2, c.rig_slot);
    const eng::Entity other = r.world.spawn(splitscreen::LocalSlot{c.rig_slot == 0 ? 1u : 0u}, LiveHands{});
    r.world.get_mut<LiveHands>(c.kick_own ? r.pawn : other)->gun_kick.x = {6.0f, 0.0f, 0.0f};
    const glm::mat4 gun = r.in_root("tag_weapon");
    live_hands_pose(r.world);
    EXPECT_EQ(r.in_root("tag_weapon") != gun, c.moves);
  }
}

// A pawn holding a streak item (the laptop or the phone) or carrying a sentry
// keeps the outside game's pose of its hands.
TEST(LiveHandsPose, StreakHandsAndSentryCarryKeepTheAnimatedPose) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Rig r;
    if (k == 1) r.world.insert(r.pawn, killstreaks::hands::HardpointHands{});
    if (k == 2) r.world.insert(r.pawn, killstreaks::sentry::Carrying{});
    r.world.get_mut<LiveHands>(r.pawn)->gun_kick.x = {6.0f, 0.0f, 0.0f};
    const glm::mat4 gun = r.in_root("tag_weapon");
    live_hands_pose(r.world);
    EXPECT_EQ(r.in_root("tag_weapon") != gun, k == 0);
  }
}

TEST(LiveHandsPose, FingersCurlByWeightAndBendBackAtMostFiveDegrees) {
  struct Case {
    float curl;
    float joint1, joint2;  // radians turned
  };
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.2f, 0.09f, 0.135f}, {-1.0f, 0.0872665f, 0.0872665f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curl);
    Rig r;
    r.world.get_mut<LiveHands>(r.pawn)->fingers[0].x = c.curl;
    live_hands_pose(r.world);
    auto turned = [&](const char* name) {
      const glm::quat q = r.world.get<eng::Transform>(*models::skeleton_bone_entity(r.skeleton, name))->rotation;
      return 2.0f * std::acos(std::min(std::abs(q.w), 1.0f));
    };
    EXPECT_NEAR(turned("j_index_ri_1"), c.joint1, 2e-3f);
    EXPECT_NEAR(turned("j_index_ri_2"), c.joint2, 2e-3f);
    EXPECT_NEAR(turned("j_pinky_ri_2"), 0.0f, 1e-4f);  // its spring is at rest
  }
}

TEST(LiveHandsPose, NothingWhenSwitchedOff) {
  Rig r(1);
  r.world.get_mut<LiveHands>(r.pawn)->gun_kick.x = {6.0f, 0.0f, 0.0f};
  const glm::mat4 gun = r.in_root("tag_weapon");
  live_hands_pose(r.world);
  EXPECT_EQ(r.in_root("tag_weapon"), gun);
}

TEST(LiveHandsPose, AnOverrideStaysInItsOwnWorld) {
  // With the switch off, the world whose run holds live hands on poses them
  // and a world beside it in the same process, without a hold, does not.
  Rig held(2), beside(0);
  SwitchDefaults hands_off;
  set_switch_default(hands_off, Switch::Hands, false);
  for (Rig* r : {&held, &beside}) {
    r->world.insert_resource(hands_off);
    r->world.get_mut<LiveHands>(r->pawn)->gun_kick.x = {6.0f, 0.0f, 0.0f};
  }
  const glm::mat4 held_gun = held.in_root("tag_weapon"), beside_gun = beside.in_root("tag_weapon");
  live_hands_pose(held.world);
  live_hands_pose(beside.world);
  EXPECT_NE(held.in_root("tag_weapon"), held_gun);
  EXPECT_EQ(beside.in_root("tag_weapon"), beside_gun);
}

}  // namespace
}  // namespace first_person::live_hands
