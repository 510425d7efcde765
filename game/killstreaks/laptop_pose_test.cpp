// The laptop hold: one arm solved against targets in and out of reach, the
// hand's frame turn, and a small rig whose right wrist reaches its grip on
// the laptop once the hold has eased in.
#include "game/killstreaks/laptop_pose.hpp"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/props.hpp"
#include "game/models/skeleton.hpp"
#include "game/player/local_player.hpp"

namespace killstreaks::hands {
namespace {

// The wrist after the arm's turn: the new elbow plus the turned forearm.
glm::vec3 wrist_after(const ArmTurn& t, glm::vec3 e, glm::vec3 w) { return t.elbow_at + t.elbow * t.shoulder * (w - e); }

TEST(LaptopHold, ArmReachesWithinItsLength) {
  const glm::vec3 s(0), e(0, 0, -0.3f), w(0, -0.3f, -0.3f);
  struct Case {
    glm::vec3 target, want;
  };
  const Case cases[] = {
      {{0.1f, -0.2f, -0.3f}, {0.1f, -0.2f, -0.3f}},                 // in reach: the wrist lands on it
      {{0, 0, -2}, {0, 0, -0.5999f}},                              // beyond: straight, 0.0001 m short
      {{0.2f, 0.1f, 0.05f}, {0.2f, 0.1f, 0.05f}},                  // behind and up
  };
  for (const Case& c : cases) {
    auto t = solve_arm(s, e, w, c.target);
    ASSERT_TRUE(t);
    const glm::vec3 got = wrist_after(*t, e, w);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 2e-4f) << i;
    EXPECT_NEAR(glm::length(t->elbow_at - s), 0.3f, 1e-5f);  // the upper arm keeps its length
  }
  // Folded: a target at the shoulder keeps the elbow at the minimum distance.
  const glm::vec3 e2(0, 0, -0.3f), w2(0, 0, -0.5f);  // forearm 0.2
  auto folded = solve_arm(s, e2, w2, glm::vec3(0, 0, -0.01f));
  ASSERT_TRUE(folded);
  EXPECT_NEAR(glm::length(wrist_after(*folded, e2, w2) - s), 0.1001f, 2e-4f);
  EXPECT_FALSE(solve_arm(s, e, w, s));  // the target on the shoulder
}

TEST(LaptopHold, FrameTurn) {
  auto q = frame_turn({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0});
  ASSERT_TRUE(q);
  const glm::vec3 f = *q * glm::vec3(1, 0, 0), t = *q * glm::vec3(0, 1, 0);
  EXPECT_NEAR(f.z, -1.0f, 1e-5f);
  EXPECT_NEAR(t.y, 1.0f, 1e-5f);
  EXPECT_FALSE(frame_turn({1, 0, 0}, {2, 0, 0}, {0, 0, -1}, {0, 1, 0}));  // no second axis
}

struct Rig {
  eng::App app;
  eng::Entity root, shoulder, elbow, wrist, mid, thumb, anchor, pawn;
  std::shared_ptr<weapons::WeaponStats> laptop = std::make_shared<weapons::WeaponStats>();
  static eng::Entity bone(eng::World& w, models::Skeleton& sk, const char* name, eng::Entity parent, glm::vec3 at) {
    const eng::Entity e = w.spawn(eng::Transform::from_translation(at), eng::ChildOf{parent});
    sk.by_name[name] = sk.bones.size();
    sk.bones.push_back({eng::Transform::from_translation(at), e, name, glm::vec3(0)});
    return e;
  }
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(50)));
    app.add_systems(eng::Update, pose_laptop_hold);
    eng::World& w = app.world();
    models::Skeleton sk;
    root = w.spawn(eng::Transform{});
    shoulder = bone(w, sk, "j_shoulder_ri", root, {0.2f, 0, 0});
    elbow = bone(w, sk, "j_elbow_ri", shoulder, {0, 0, -0.3f});
    wrist = bone(w, sk, "j_wrist_ri", elbow, {0, 0, -0.3f});
    mid = bone(w, sk, "j_mid_ri_1", wrist, {0, 0, -0.08f});
    thumb = bone(w, sk, "j_thumb_ri_1", wrist, {0.03f, 0, -0.03f});
    w.insert(root, std::move(sk));
    // The right grip lies at O + (-2, -0.5, -12) inches: (0.25, -0.1, -0.4).
    anchor = w.spawn(PropAnchor{eng::Entity{}, true}, eng::Transform::from_xyz(0.3008f, -0.0873f, -0.0952f),
                     eng::ChildOf{root});
    laptop->name = "airstrike_mp";
    HardpointHands h;
    h.weapon = laptop;
    h.phase = HandsPhase::Hold;
    pawn = w.spawn(movement::LocalPlayer{}, h);
  }
  // The view model's clip sets the arm's pose every frame; the hold is laid on top.
  void frame() {
    for (eng::Entity e : {shoulder, elbow, wrist}) app.world().get_mut<eng::Transform>(e)->rotation = glm::quat(1, 0, 0, 0);
    app.update();
  }
  glm::vec3 at(eng::Entity e) { return glm::vec3((*models::bone_chain_transform(app.world(), e, root))[3]); }
};

TEST(LaptopHold, WristsReachTheGripsAsTheHoldEasesIn) {
  Rig r;
  const glm::vec3 start = r.at(r.wrist);
  r.frame();  // the first frame's time is 0
  r.frame();  // 0.05 s of 0.3: part of the way
  const glm::vec3 part = r.at(r.wrist);
  const glm::vec3 grip(0.25f, -0.1f, -0.4f);
  EXPECT_GT(glm::length(part - start), 1e-3f);
  EXPECT_GT(glm::length(part - grip), 1e-2f);
  for (int i = 0; i < 8; ++i) r.frame();
  const glm::vec3 full = r.at(r.wrist);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(full[i], grip[i], 1e-3f) << i;
  // The fingers point along 0.1 X + 0.9 Z of the anchor (right side: +Z).
  const glm::vec3 f = glm::normalize(r.at(r.mid) - full);
  const glm::vec3 want = glm::normalize(glm::vec3(0.1f, 0, 0.9f));
  EXPECT_NEAR(glm::dot(f, want), 1.0f, 1e-3f);
  // The laptop goes away: the hold eases out.
  r.app.world().get_mut<HardpointHands>(r.pawn)->phase = HandsPhase::PutAway;
  r.frame();
  EXPECT_GT(glm::length(r.at(r.wrist) - grip), 1e-4f);
}

// An arm that cannot be bent leaves its wrist where the animation put it, but
// its hand still turns to hold the laptop.
TEST(LaptopHold, TheHandTurnsWhenItsArmIsSkipped) {
  enum class Skip { NoShoulder, BonesWithoutLength };
  for (const Skip skip : {Skip::NoShoulder, Skip::BonesWithoutLength}) {
    SCOPED_TRACE(static_cast<int>(skip));
    Rig r;
    eng::World& w = r.app.world();
    switch (skip) {
      case Skip::NoShoulder: w.get_mut<models::Skeleton>(r.root)->by_name.erase("j_shoulder_ri"); break;
      case Skip::BonesWithoutLength:
        w.get_mut<eng::Transform>(r.elbow)->translation = glm::vec3(0);
        w.get_mut<eng::Transform>(r.wrist)->translation = glm::vec3(0);
        break;
    }
    const glm::vec3 start = r.at(r.wrist);
    for (int i = 0; i < 10; ++i) r.frame();  // past the 0.3 s ease
    const glm::vec3 wrist = r.at(r.wrist);
    EXPECT_LT(glm::length(wrist - start), 1e-5f);
    const glm::vec3 f = glm::normalize(r.at(r.mid) - wrist);
    EXPECT_NEAR(glm::dot(f, glm::normalize(glm::vec3(0.1f, 0, 0.9f))), 1.0f, 1e-3f);
  }
}

}  // namespace
}  // namespace killstreaks::hands
