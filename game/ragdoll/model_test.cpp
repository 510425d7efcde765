// The body model: the limits measured at build time, the bone drives, the
// build's refusals, the velocities handed over by the animation and the pose
// the particles give the skeleton.
#include "game/ragdoll/model.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "game/ragdoll/test_body.hpp"

namespace ragdoll {
namespace {

constexpr float kEps = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

glm::quat world_rotation(const glm::mat4& m) { return eng::Transform::from_matrix(m).rotation; }

TEST(RagdollModel, ParticleBonesAndRadii) {
  struct Row {
    std::size_t particle;
    std::string_view bone;
    float radius;
  };
  const Row rows[] = {{0, "j_mainroot", 0.1778f}, {1, "j_spine4", 0.1778f}, {2, "j_head", 0.127f},
                      {3, "j_shoulder_le", 0.1016f}, {8, "j_wrist_ri", 0.0762f}, {10, "j_knee_le", 0.0889f},
                      {14, "j_ankle_ri", 0.0762f}};
  for (const Row& r : rows) {
    EXPECT_EQ(kParticleTable[r.particle].bone, r.bone);
    EXPECT_NEAR(particle_radius(r.particle), r.radius, 1e-6f) << r.bone;
  }
}

TEST(RagdollModel, BoneDrives) {
  struct Row {
    std::string_view bone;
    BoneDrive drive;
  };
  const Row rows[] = {
      {"j_mainroot", {kPelvisFrame, 0, 0}}, {"pelvis", {kPelvisFrame, 0, 0}},
      {"torso_stabilizer", {kChestFrame, 0, 0}}, {"j_spine4", {kChestFrame, 0, 0}},
      // Neck and head both turn with the chest-to-head segment.
      {"j_neck", {kLimb, 1, 2}}, {"j_head", {kLimb, 1, 2}},
      {"j_elbow_le", {kLimb, 4, 5}}, {"j_knee_ri", {kLimb, 13, 14}},
      // Wrists, ankles, tags and names in another case follow their parents.
      {"j_wrist_le", {}}, {"j_ankle_ri", {}}, {"tag_weapon_right", {}}, {"J_head", {}}, {"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(bone_drive_of(r.bone), r.drive) << r.bone;
}

TEST(RagdollModel, LimitsMeasuredOnTheStartPose) {
  const BuildInput in = test::standing_input();
  const Points& p = in.positions;
  const auto sticks = stick_constraints(p);
  ASSERT_EQ(sticks.size(), 22u);
  for (const Stick& s : sticks) EXPECT_NEAR(s.rest, glm::distance(p[s.a], p[s.b]), kEps);
  EXPECT_EQ(sticks.front(), (Stick{0, 1, glm::distance(p[0], p[1])}));
  EXPECT_EQ(sticks.back().a, 13);
  EXPECT_EQ(sticks.back().b, 14);

  const auto bends = bend_limits(p);
  ASSERT_EQ(bends.size(), 4u);
  EXPECT_EQ(bends[0].a, 9);
  EXPECT_EQ(bends[0].b, 11);
  EXPECT_NEAR(bends[0].minimum, 0.55f * (glm::distance(p[9], p[10]) + glm::distance(p[10], p[11])), kEps);
  EXPECT_NEAR(bends[3].minimum, 0.4f * (glm::distance(p[6], p[7]) + glm::distance(p[7], p[8])), kEps);

  const auto keep = keep_out_limits(p);
  ASSERT_EQ(keep.size(), 16u);
  // A knee far from the spine keeps its full clearance: 7 in plus its radius.
  EXPECT_EQ(keep[0].particle, 10);
  EXPECT_NEAR(keep[0].minimum, 7 * 0.0254f + 0.0889f, kEps);
  // The legs stand 0.2 m apart, more than an ankle's clearance from the other
  // shin (3 in plus its radius, 0.15 m) ...
  EXPECT_NEAR(keep[7].minimum, 3 * 0.0254f + 0.0762f, kEps);
  // ... and the head rows come last, in the order 11, 14, 10, 13.
  EXPECT_EQ(keep[12].particle, 11);
  EXPECT_EQ(keep[15].particle, 13);
}

TEST(RagdollModel, LimbStartingInsideItsClearanceKeepsItsDistance) {
  Points p = test::standing_input().positions;
  p[10] = p[0] + glm::vec3(0.0f, 0.1f, -0.15f);  // the left knee drawn up to the belly
  const auto keep = keep_out_limits(p);
  EXPECT_NEAR(keep[0].minimum, segment_distance(p[10], p[0], p[1]), kEps);
  EXPECT_LT(keep[0].minimum, 7 * 0.0254f + 0.0889f);
}

TEST(RagdollModel, FramesFallBackWithoutDirections) {
  const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
  struct Case {
    glm::vec3 up, side;
    bool valid;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{0, 1, 0}, {1, 0, 0}, true},   {{0, 2, 0}, {3, 5, 0}, true},  {{0, 0, 0}, {1, 0, 0}, true},
      {{0, 1, 0}, {0, 0, 0}, false},  {{0, 1, 0}, {0, 4, 0}, false}, {{nan, 1, 0}, {1, 0, 0}, true},
      {{1, 0, 0}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const auto [q, valid] = ragdoll_frame(c.up, c.side);
    EXPECT_EQ(valid, c.valid);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    if (c.up.x == 0 && c.up.z == 0 && valid) {
      EXPECT_NEAR(std::abs(glm::dot(q, id)), 1.0f, 1e-5f);
    }
  }
  // Up along x: the frame's y axis is x.
  const glm::quat q = ragdoll_frame({1, 0, 0}, {0, 0, 1}).first;
  expect_near(q * glm::vec3(0, 1, 0), {1, 0, 0}, 1e-5f, "y axis");
}

TEST(RagdollModel, InheritedVelocities) {
  const Points now_at = test::standing_input().positions;
  Points before = now_at;
  before[0] -= glm::vec3(2.0f, 0.0f, 0.0f);   // 20 m/s, capped
  before[2] -= glm::vec3(0.0f, 0.1f, 0.0f);   // 1 m/s
  const Points v = inherited_velocities(Sample{0.9f, before}, 1.0f, now_at);
  expect_near(v[0], {10.16f, 0.0f, 0.0f}, 1e-3f, "pelvis capped");
  expect_near(v[2], {0.0f, 1.0f, 0.0f}, 1e-3f, "head");
  expect_near(v[5], {0.0f, 0.0f, 0.0f}, 1e-6f, "wrist still");
  // Without a sample, or with one from this very instant, nothing is handed over.
  for (const auto& sample : {std::optional<Sample>{}, std::optional<Sample>{Sample{1.0f, before}}})
    for (const glm::vec3& vi : inherited_velocities(sample, 1.0f, now_at)) EXPECT_EQ(vi, glm::vec3(0.0f));
}

TEST(RagdollModel, FirstStepMovesByVelocityAndPush) {
  BuildInput in = test::standing_input();
  in.velocities[0] = {1.0f, 0.0f, 0.0f};
  in.impulses[0] = {0.0f, 3.0f, 0.0f};
  const auto r = build_ragdoll(in);
  ASSERT_TRUE(r);
  expect_near(r->points[0] - r->previous[0], glm::vec3(1.0f, 3.0f, 0.0f) / 30.0f, 1e-6f, "pelvis");
  EXPECT_EQ(r->points[4], r->previous[4]);
}

TEST(RagdollModel, GroundLiftKeepsStickLengths) {
  // A body lying half inside a slope: the particles below the ground start
  // one radius above it, the sticks keep their animated lengths.
  BuildInput in = test::standing_input(glm::vec3(0.0f, -0.6f, 0.0f));
  const RayCast ground = test::floor_at(0.0f);
  in.start = lift_out_of_ground(in.positions, [&](glm::vec3 from, float len) -> std::optional<float> {
    if (auto hit = ground(from, {0, -1, 0}, len)) return from.y - hit->distance;
    return std::nullopt;
  });
  EXPECT_NEAR(in.start[11].y, particle_radius(11), 1e-5f);  // the ankle was 0.52 m under
  EXPECT_NEAR(in.start[0].y, in.positions[0].y, 1e-6f);     // the pelvis was above
  const auto r = build_ragdoll(in);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->sticks[19].rest, glm::distance(in.positions[10], in.positions[11]), 1e-6f);
}

TEST(RagdollModel, BuildRefusesSkeletonsItCannotDrive) {
  {
    BuildInput in = test::standing_input();
    in.bones[0].name = "j_mainroot_x";
    EXPECT_FALSE(build_ragdoll(in));
  }
  {
    BuildInput in = test::standing_input();
    in.bones[0].parent = 4;  // a loop through the spine
    EXPECT_FALSE(build_ragdoll(in));
  }
  const std::optional<std::size_t> parents[] = {std::nullopt, 2, 0, 1};
  EXPECT_EQ(order_bones(parents), (std::vector<std::size_t>{0, 2, 1, 3}));
}

TEST(RagdollModel, PoseOfTheStartPositionsIsTheCapturedPose) {
  const glm::mat4 body = glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, -2.0f));
  BuildInput in = test::standing_input();
  for (CapturedBone& b : in.bones) b.world = body * b.world;
  in.positions = test::particle_positions(in.bones);
  in.start = in.positions;
  in.body_world = body;
  const auto r = build_ragdoll(in);
  ASSERT_TRUE(r);
  const auto pose = ragdoll_pose(*r, body);
  ASSERT_EQ(pose.size(), in.bones.size());
  for (std::size_t i = 0; i < pose.size(); ++i) {
    expect_near(pose[i].translation, r->bone_locals[i].translation, 1e-4f, in.bones[i].name.c_str());
    EXPECT_NEAR(std::abs(glm::dot(pose[i].rotation, r->bone_locals[i].rotation)), 1.0f, 1e-5f) << in.bones[i].name;
  }
}

TEST(RagdollModel, BonesFollowTheParticles) {
  BuildInput in = test::standing_input();
  auto r = build_ragdoll(in);
  ASSERT_TRUE(r);
  // The body topples forward onto its front about the pelvis: every point
  // turns a quarter about +x around the pelvis particle, then moves 1 m along x.
  const glm::quat turn = glm::angleAxis(-1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::vec3 pivot = r->points[0];
  for (glm::vec3& p : r->points) p = pivot + turn * (p - pivot) + glm::vec3(1.0f, 0.0f, 0.0f);
  const auto pose = ragdoll_pose(*r, glm::mat4(1.0f));

  // World transforms from the locals, parents first.
  std::vector<glm::mat4> world(pose.size());
  for (std::size_t i : r->bone_order) {
    const glm::mat4 parent = r->bone_parents[i] ? world[*r->bone_parents[i]] : glm::mat4(1.0f);
    world[i] = parent * pose[i].to_matrix();
  }
  auto index = [&](std::string_view name) {
    for (std::size_t i = 0; i < in.bones.size(); ++i)
      if (in.bones[i].name == name) return i;
    return std::size_t{0};
  };
  // The root sits on the pelvis particle; the spine, head and limbs turned with
  // their segments; the wrist (not driven) kept its offset from the elbow.
  expect_near(glm::vec3(world[index("j_mainroot")][3]), r->points[0], 1e-4f, "root");
  for (std::string_view bone : {"j_mainroot", "j_spine4", "j_neck", "j_head", "j_knee_le", "j_hip_le"})
    EXPECT_NEAR(std::abs(glm::dot(world_rotation(world[index(bone)]), turn)), 1.0f, 1e-4f) << bone;
  const glm::vec3 wrist = glm::vec3(world[index("j_wrist_ri")][3]);
  const glm::vec3 elbow = glm::vec3(world[index("j_elbow_ri")][3]);
  expect_near(wrist - elbow, turn * (in.positions[8] - in.positions[7]), 1e-4f, "forearm");
}

}  // namespace
}  // namespace ragdoll

namespace ragdoll {
namespace {

bool same_bits(const eng::Transform& a, const eng::Transform& b) {
  return std::memcmp(&a.translation, &b.translation, sizeof a.translation) == 0 &&
         std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 &&
         std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

// The pose with each parent's inverse shared by its children, the bones'
// local matrices made at build and no rotation decomposed for a driven bone
// is bit for bit the pose worked out afresh for every bone, frame after frame
// of a fall, whatever the body's own transform.
TEST(RagdollModel, QuickPoseIsTheReferencePoseBitForBit) {
  struct Case {
    const char* what;
    glm::mat4 body;
    glm::vec3 push;
  };
  const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, 2.5f, -13.0f)), 2.1f,
                                       glm::normalize(glm::vec3(0.2f, 1.0f, -0.3f)));
  const Case cases[] = {
      {"body at the origin, dropped", glm::mat4(1.0f), glm::vec3(0.0f)},
      {"body moved and turned, shoved sideways", turned, glm::vec3(4.0f, 1.5f, -2.0f)},
      {"body scaled, blown upwards", glm::scale(turned, glm::vec3(1.3f)), glm::vec3(0.0f, 9.0f, 1.0f)},
  };
  const RayCast floor = test::floor_at(0.0f);
  for (const Case& c : cases) {
    BuildInput in = test::standing_input(glm::vec3(0.0f, 0.6f, 0.0f));
    for (CapturedBone& b : in.bones) b.world = c.body * b.world;
    in.positions = test::particle_positions(in.bones);
    in.start = in.positions;
    in.body_world = c.body;
    in.impulses.fill(c.push);
    auto r = build_ragdoll(in);
    ASSERT_TRUE(r) << c.what;
    for (int frame = 0; frame < 180; ++frame) {
      const auto shared = ragdoll_pose(*r, c.body);
      const auto each = ragdoll_pose_reference(*r, c.body);
      ASSERT_EQ(shared.size(), each.size()) << c.what;
      for (std::size_t i = 0; i < shared.size(); ++i)
        ASSERT_TRUE(same_bits(shared[i], each[i])) << c.what << ", frame " << frame << ", bone " << in.bones[i].name;
      advance_ragdoll(*r, 1.0f / 60.0f, frame / 60.0f, floor);
    }
  }
}

}  // namespace
}  // namespace ragdoll
