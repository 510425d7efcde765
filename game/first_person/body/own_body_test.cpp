// The own body: its joints planned from a small skeleton, its pose (head and
// arms collapsed, torso upright, hips set back, the camera followed) and its
// life in a world (built hidden, shown from the next frame, hidden under the
// third-person switch, the body-camera style, the killcam, spectating, the
// BODY switch and the campaign's flags).
#include "game/first_person/body/own_body.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "game/character_look/character_look.hpp"

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/combat/dead.hpp"
#include "game/first_person/options.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/match/roster.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/world/load_data.hpp"

namespace first_person::body {
namespace {

constexpr float kPi = 3.14159265358979f;

eng::Transform at(glm::vec3 t, glm::quat r = glm::quat(1, 0, 0, 0)) {
  eng::Transform tf;
  tf.translation = t;
  tf.rotation = r;
  return tf;
}

// A small rig, listed children first so that the order has to be worked out:
// the hips, a leg, the spine up to the neck and head, and a left arm.
std::vector<BoneInfo> small_rig() {
  const glm::quat lean = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  return {
      {"j_head", 2, at({0, 0.1f, 0})},                  // 0
      {"j_mainroot", std::nullopt, at({0, 1.0f, 0})},   // 1
      {"J_NECK", 4, at({0, 0.2f, 0})},                  // 2: capitals match too
      {"j_hip_le", 1, at({0.1f, -0.1f, 0})},            // 3
      {"j_spine4", 5, at({0, 0.3f, 0})},                // 4
      {"j_spinelower", 1, at({0, 0.1f, 0}, lean)},      // 5
      {"j_clavicle_le", 4, at({0.1f, 0.15f, 0})},       // 6
      {"j_shoulder_le", 6, at({0.1f, 0, 0})},           // 7
      {"j_elbow_le", 7, at({0.25f, 0, 0})},             // 8
  };
}

TEST(OwnBodyPlan, CutAnchorsUpperJointsAndOrder) {
  const auto bones = small_rig();
  const JointPlan plan = plan_own_joints(bones);
  ASSERT_EQ(plan.joints.size(), bones.size());
  struct Case {
    std::size_t bone;
    std::optional<std::size_t> parent, anchor;
    bool upper;
  };
  const Case cases[] = {
      {0, 2, 4, true},                        // the head collapses into the neck's parent
      {1, std::nullopt, std::nullopt, false},
      {2, 4, 4, true},
      {3, 1, std::nullopt, false},            // legs are not upper
      {4, 5, std::nullopt, true},
      {5, 1, std::nullopt, true},
      {6, 4, 4, true},                        // the arm collapses into the clavicle's parent
      {7, 6, 4, true},
      {8, 7, 4, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan.joints[c.bone].parent, c.parent) << bones[c.bone].name;
    EXPECT_EQ(plan.joints[c.bone].cut_anchor, c.anchor) << bones[c.bone].name;
    EXPECT_EQ(plan.joints[c.bone].upper, c.upper) << bones[c.bone].name;
  }
  ASSERT_EQ(plan.order.size(), bones.size());
  std::vector<std::size_t> place(bones.size());
  for (std::size_t k = 0; k < plan.order.size(); ++k) place[plan.order[k]] = k;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (plan.joints[i].parent) {
      EXPECT_LT(place[*plan.joints[i].parent], place[i]) << bones[i].name;
    }
  }
  ASSERT_TRUE(plan.spine);
  EXPECT_EQ(plan.spine->first, 5u);
  EXPECT_NEAR(std::fabs(glm::dot(plan.spine->second, bones[5].rest.rotation)), 1.0f, 1e-6f);
  EXPECT_EQ(plan.mainroot, 1u);
  EXPECT_EQ(plan.spine4, 4u);

  // No "j_spinelower": nothing is upper and there is no torso joint.
  auto plain = bones;
  plain[5].name = "j_spine1";
  const JointPlan p2 = plan_own_joints(plain);
  EXPECT_FALSE(p2.spine);
  for (const OwnJoint& j : p2.joints) EXPECT_FALSE(j.upper);
}

OwnBody body_of(const std::vector<BoneInfo>& bones) {
  JointPlan plan = plan_own_joints(bones);
  OwnBody b;
  b.joints = plan.joints;
  b.order = plan.order;
  b.spine = plan.spine;
  b.mainroot = plan.mainroot;
  b.spine4 = plan.spine4;
  return b;
}

glm::vec3 pos(const std::optional<glm::mat4>& m) { return glm::vec3((*m)[3]); }

TEST(OwnBodyPose, TorsoUprightLimbsCollapsedLegsAnimated) {
  const auto bones = small_rig();
  const OwnBody body = body_of(bones);
  // The third-person animation bends the spine and swings the leg.
  std::vector<std::optional<eng::Transform>> src(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) src[i] = bones[i].rest;
  src[5]->rotation = glm::angleAxis(1.0f, glm::vec3(0, 0, 1));
  src[3]->rotation = glm::angleAxis(0.7f, glm::vec3(1, 0, 0));
  PoseFrame f;
  f.camera = glm::vec3(0, f.eye_height, 0);  // the camera at the eye: no follow
  std::vector<std::optional<eng::Transform>> prev;
  const auto w = pose_own_body(body, f, src, prev);

  // The torso keeps its rest rotation in model space, turned to face the view.
  const glm::quat facing = glm::angleAxis(kPi / 2.0f, glm::vec3(0, 1, 0));
  const glm::quat spine = eng::Transform::from_matrix(*w[5]).rotation;
  EXPECT_NEAR(std::fabs(glm::dot(spine, facing * body.spine->second)), 1.0f, 1e-5f);
  // The leg plays the animation.
  const glm::quat hip = eng::Transform::from_matrix(*w[3]).rotation;
  EXPECT_NEAR(std::fabs(glm::dot(hip, src[3]->rotation)), 1.0f, 1e-5f);
  // Head and arm joints sit at their anchor, shrunk to nothing.
  for (std::size_t i : {0u, 2u, 6u, 7u, 8u}) {
    EXPECT_LT(glm::length(pos(w[i]) - pos(w[4])), 1e-5f) << bones[i].name;
    EXPECT_NEAR(glm::length(glm::vec3((*w[i])[0])), 0.001f, 1e-6f) << bones[i].name;
  }
  // Standing, the hips lie 11 in behind the body's origin (yaw 0 looks along -z).
  EXPECT_NEAR(pos(w[1]).x, 0.0f, 1e-5f);
  EXPECT_NEAR(pos(w[1]).z, 11 * 0.0254f, 1e-5f);
}

TEST(OwnBodyPose, HipsCameraFollowAndShoulders) {
  const auto bones = small_rig();
  const OwnBody body = body_of(bones);
  std::vector<std::optional<eng::Transform>> src(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) src[i] = bones[i].rest;
  struct Case {
    const char* name;
    float eye;
    std::uint8_t stance;
    glm::vec3 camera_offset;  // from the eye
    float hips_back;          // metres behind the body's origin, before the follow
    glm::vec3 follow;         // how far the whole body moves towards the camera
  };
  const Case cases[] = {
      {"standing", 1.524f, 0, {0, 0, 0}, 0.2794f, {0, 0, 0}},
      {"crouched", 1.016f, 1, {0, 0, 0}, 0.508f, {0, 0, 0}},
      {"small sway is followed", 1.524f, 0, {0.05f, 0, 0}, 0.2794f, {0.05f, 0, 0}},
      {"far camera pulls 8 in", 1.524f, 0, {1.0f, 0, 0}, 0.2794f, {0.2032f, 0, 0}},
  };
  for (const Case& c : cases) {
    PoseFrame f;
    f.eye_height = c.eye;
    f.stance = c.stance;
    f.camera = glm::vec3(0, c.eye, 0) + c.camera_offset;
    std::vector<std::optional<eng::Transform>> prev;
    const auto w = pose_own_body(body, f, src, prev);
    EXPECT_NEAR(pos(w[1]).z, c.hips_back + c.follow.z, 1e-5f) << c.name;
    EXPECT_NEAR(pos(w[1]).x, c.follow.x, 1e-5f) << c.name;
  }

  // Prone: the hips stay where the legs' animation puts them.
  PoseFrame prone;
  prone.stance = 2;
  prone.eye_height = 0.3f;
  prone.camera = glm::vec3(0, 0.3f, 0);
  std::vector<std::optional<eng::Transform>> prev;
  const auto w = pose_own_body(body, prone, src, prev);
  EXPECT_NEAR(pos(w[1]).z, 0.127f, 1e-5f);  // only the body frame's set-back
  // The shoulders stay a foot below the camera however low the eye.
  EXPECT_LE(pos(w[4]).y, 0.3f - 0.3048f + 1e-4f);
}

// A local pawn with a third-person body: a skeleton of the small rig, one
// skinned mesh and a held gun's mesh.
struct BodyScene {
  eng::App app;
  eng::Entity pawn, body, mesh, gun_mesh, camera;
  std::vector<eng::Entity> bones;
  explicit BodyScene(std::uint64_t slot = 0, std::uint32_t local_players = 1) {
    app.insert_resource(splitscreen::LocalPlayerCount{local_players});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.insert_resource(wardrobe::camera::ThirdPersonView{});
    app.init_resource<killcam::Killcam>();
    app.add_systems(eng::Update, update_own_body);
    auto& w = app.world();
    camera = w.spawn(splitscreen::SlotCamera{slot}, eng::Transform::from_xyz(0, 1.524f, 0));
    body = w.spawn(eng::Transform{}, eng::GlobalTransform{});
    models::Skeleton sk;
    const auto rig = small_rig();
    for (const BoneInfo& b : rig) {
      const eng::Entity e = w.spawn(b.rest);
      bones.push_back(e);
      sk.bones.push_back({b.rest, e, b.name, {}});
    }
    for (std::size_t i = 0; i < rig.size(); ++i)
      w.insert(bones[i], eng::ChildOf{rig[i].parent ? bones[*rig[i].parent] : body});
    // The held gun's bone is appended to the body's skeleton under the hand.
    const eng::Entity gun_bone = w.spawn(eng::Transform{}, eng::ChildOf{bones[8]});
    sk.bones.push_back({eng::Transform{}, gun_bone, "tag_weapon", {}});
    w.insert(body, std::move(sk));
    mesh = w.spawn(eng::Mesh3d{}, eng::SkinnedMesh{{}, bones}, eng::MeshMaterial3d{});
    gun_mesh = w.spawn(eng::Mesh3d{}, eng::SkinnedMesh{{}, {gun_bone}}, eng::MeshMaterial3d{});
    w.insert(body, wardrobe::camera::LocalBody{slot, {mesh, gun_mesh}});
    thirdperson::HeldGun gun;
    gun.meshes = {gun_mesh};
    gun.bones = {gun_bone};
    gun.skeleton_len = rig.size();
    w.insert(body, std::move(gun));
    movement::Mover m;
    m.eye_height = 1.524f;
    pawn = w.spawn(splitscreen::LocalSlot{slot}, thirdperson::Body{body}, movement::ViewAngles{}, m, eng::Transform{});
  }
  const OwnBody* own() const { return app.world().get<OwnBody>(pawn); }
  std::optional<eng::Visibility> visibility() const {
    if (!own()) return std::nullopt;
    const auto* v = app.world().get<eng::Visibility>(own()->root);
    return v ? std::optional(*v) : std::nullopt;
  }
  bool shown() const { return visibility() == eng::Visibility::Inherited; }
};

TEST(OwnBodyWorld, BuiltHiddenThenShownWithoutTheHeldGun) {
  BodyScene s;
  s.app.update();
  ASSERT_NE(s.own(), nullptr);
  EXPECT_EQ(s.visibility(), eng::Visibility::Hidden);  // the first frame shows nothing
  EXPECT_EQ(s.own()->source_meshes, std::vector<eng::Entity>{s.mesh});
  ASSERT_EQ(s.own()->joints.size(), s.bones.size());  // no joint for the gun's bone
  for (std::size_t i = 0; i < s.bones.size(); ++i) EXPECT_EQ(s.own()->joints[i].source_bone, s.bones[i]);
  int surfaces = 0;
  for (auto [e, skin, parent] : s.app.world().query<const eng::SkinnedMesh, const eng::ChildOf>())
    if (parent.parent == s.own()->root) {
      ++surfaces;
      ASSERT_EQ(skin.joints.size(), s.bones.size());
      for (std::size_t i = 0; i < s.bones.size(); ++i) EXPECT_EQ(skin.joints[i], s.own()->joints[i].entity);
      EXPECT_TRUE(s.app.world().has<eng::NotShadowCaster>(e));
    }
  EXPECT_EQ(surfaces, 1);
  s.app.update();
  EXPECT_TRUE(s.shown());
  // The head joint now sits collapsed at the top of the spine.
  const auto* head = s.app.world().get<eng::GlobalTransform>(s.own()->joints[0].entity);
  EXPECT_NEAR(glm::length(glm::vec3(head->matrix[0])), 0.001f, 1e-6f);

  // Another worn character: a new own body with new entities.
  const eng::Entity old_root = s.own()->root;
  const eng::Entity other = s.app.world().spawn(eng::Mesh3d{}, eng::SkinnedMesh{{}, s.bones}, eng::MeshMaterial3d{});
  s.app.world().get_mut<wardrobe::camera::LocalBody>(s.body)->meshes = {other, s.gun_mesh};
  s.app.update();
  ASSERT_NE(s.own(), nullptr);
  EXPECT_NE(s.own()->root, old_root);
  EXPECT_FALSE(s.app.world().is_alive(old_root));
}

// A body part that already wears the soldiers' look lends its look material
// to the own body's surface (it is not left out for want of a standard one).
TEST(OwnBodyWorld, SurfaceSharesTheLookOfTheBodyPart) {
  BodyScene s;
  eng::World& w = s.app.world();
  w.init_resource<eng::Assets<eng::ExtendedMaterial>>();
  const eng::Handle<eng::ExtendedMaterial> look = w.resource_mut<eng::Assets<eng::ExtendedMaterial>>().add(eng::ExtendedMaterial{});
  w.remove<eng::MeshMaterial3d>(s.mesh);
  w.insert(s.mesh, eng::ExtendedMaterial3d{look});
  s.app.update();
  ASSERT_NE(s.own(), nullptr);
  int surfaces = 0;
  for (auto [e, m, parent] : w.query<const eng::ExtendedMaterial3d, const eng::ChildOf>())
    if (parent.parent == s.own()->root) {
      ++surfaces;
      EXPECT_EQ(m.material.id(), look.id());
      EXPECT_FALSE(w.has<character_look::Worn>(e));
    }
  EXPECT_EQ(surfaces, 1);
}

// Alone, the own body is on layer 0; in split screen each slot's is on its
// own layer, which only that slot's first-person camera draws.
TEST(OwnBodyWorld, SplitScreenLayers) {
  struct Case {
    std::uint32_t players;
    std::uint64_t slot;
    unsigned layer;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 35}, Case{2, 1, 36}, Case{4, 3, 38}}) {
    BodyScene s(c.slot, c.players);
    s.app.update();
    ASSERT_NE(s.own(), nullptr);
    int surfaces = 0;
    for (auto [e, layers, parent] : s.app.world().query<const eng::RenderLayers, const eng::ChildOf>())
      if (parent.parent == s.own()->root) {
        ++surfaces;
        EXPECT_EQ(layers, eng::RenderLayers::layer(c.layer)) << c.players << " players, slot " << c.slot;
      }
    EXPECT_EQ(surfaces, 1);
    if (c.players < 2) continue;
    for (std::uint64_t other = 0; other < c.players; ++other)
      EXPECT_EQ(wardrobe::camera::slot_camera_layer_set(other, c.players, false).contains(c.layer), other == c.slot)
          << "camera of slot " << other;
    EXPECT_FALSE(wardrobe::camera::slot_camera_layer_set(c.slot, c.players, true).contains(c.layer));
  }
}

TEST(OwnBodyWorld, HiddenByTheSwitchesStylesAndFlags) {
  struct Case {
    const char* name;
    std::uint64_t slot;
    void (*hide)(BodyScene&);
    void (*restore)(BodyScene&);
    bool hidden;
  };
  const Case cases[] = {
      {"third-person switch of the slot", 0,
       [](BodyScene& s) { s.app.world().resource_mut<wardrobe::camera::ThirdPersonView>().flags[0] = true; },
       [](BodyScene& s) { s.app.world().resource_mut<wardrobe::camera::ThirdPersonView>().flags[0] = false; }, true},
      {"slot 4 ignores the switches", 4,
       [](BodyScene& s) { s.app.world().resource_mut<wardrobe::camera::ThirdPersonView>().flags = {true, true, true, true}; },
       [](BodyScene&) {}, false},
      {"body-camera style", 0, [](BodyScene& s) { s.app.world().insert_resource(player::Gunplay::Bodycam); },
       [](BodyScene& s) { s.app.world().insert_resource(player::Gunplay::Harnak); }, true},
      {"campaign took the weapons", 0,
       [](BodyScene& s) {
         s.app.world().insert_resource(world::CampaignLevelRunning{true});
         s.app.world().insert_resource(campaign::CampaignFlags{.weapons_taken = true});
       },
       [](BodyScene& s) {
         s.app.world().insert_resource(world::CampaignLevelRunning{false});
         s.app.world().insert_resource(campaign::CampaignFlags{});
       },
       true},
      {"campaign running, weapons kept", 0,
       [](BodyScene& s) { s.app.world().insert_resource(world::CampaignLevelRunning{true}); },
       [](BodyScene& s) { s.app.world().insert_resource(world::CampaignLevelRunning{false}); }, false},
      {"weapons taken, no level running", 0,
       [](BodyScene& s) { s.app.world().insert_resource(campaign::CampaignFlags{.weapons_taken = true}); },
       [](BodyScene& s) { s.app.world().insert_resource(campaign::CampaignFlags{}); }, false},
      {"dead", 0, [](BodyScene& s) { s.app.world().insert(s.pawn, movement::Dead{}); },
       [](BodyScene& s) { s.app.world().remove<movement::Dead>(s.pawn); }, true},
      {"choosing a class", 0, [](BodyScene& s) { s.app.world().insert(s.pawn, player::AwaitingClass{}); },
       [](BodyScene& s) { s.app.world().remove<player::AwaitingClass>(s.pawn); }, true},
      {"the hub's supply reveal staged", 0, [](BodyScene& s) { s.app.world().insert(s.pawn, hq::reveal::RevealMark{}); },
       [](BodyScene& s) { s.app.world().remove<hq::reveal::RevealMark>(s.pawn); }, true},
      {"killcam playing", 0,
       [](BodyScene& s) { s.app.world().resource_mut<killcam::Killcam>().replay.emplace(); },
       [](BodyScene& s) { s.app.world().resource_mut<killcam::Killcam>().replay.reset(); }, true},
      {"killcam waiting to start", 0,
       [](BodyScene& s) { s.app.world().resource_mut<killcam::Killcam>().pending = killcam::Pending::Normal; },
       [](BodyScene& s) { s.app.world().resource_mut<killcam::Killcam>().pending = killcam::Pending::Nothing; }, false},
      {"spectating", 0, [](BodyScene& s) { s.app.world().insert_resource(match::SpectatorMode{}); },
       [](BodyScene& s) { s.app.world().remove_resource<match::SpectatorMode>(); }, true},
      {"switch BODY off", 0,
       [](BodyScene& s) { set_switch_default(s.app.world().init_resource<SwitchDefaults>(), Switch::Body, false); },
       [](BodyScene& s) { set_switch_default(s.app.world().init_resource<SwitchDefaults>(), Switch::Body, true); },
       true},
  };
  for (const Case& c : cases) {
    BodyScene s(c.slot);
    s.app.update();
    s.app.update();
    ASSERT_TRUE(s.shown()) << c.name;
    const eng::Entity root = s.own()->root;
    c.hide(s);
    s.app.update();
    EXPECT_EQ(s.shown(), !c.hidden) << c.name;
    c.restore(s);
    s.app.update();
    EXPECT_TRUE(s.shown()) << c.name;
    EXPECT_EQ(s.own()->root, root) << c.name;  // the same entities come back
  }
}

}  // namespace
}  // namespace first_person::body
