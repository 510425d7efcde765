/*
 * Checks how models become bone and mesh entities, using small models built in memory. Each
 * spawning test queues work through commands and calls `world.apply_commands()` before it reads
 * components, since queued entities have none until then. Several tests pass one `Skeleton` to
 * successive spawns, so the bone indexes checked later depend on what earlier spawns added. The
 * rig fix-up is tested on plain bone lists, without a world.
 */
#include "game/models/skeleton.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/zone_model.hpp"

namespace models {
namespace {

// `parent` is an index into the model's own bone list. A root also gets index 0, so `has_parent`
// alone tells a root from a child of bone 0.
ModelBone bone(std::string name, std::optional<std::size_t> parent, glm::vec3 t = glm::vec3(0)) {
  ModelBone b;
  b.name = std::move(name);
  b.has_parent = parent.has_value();
  b.parent = parent.value_or(0);
  b.translation = t;
  b.anim_base = t;
  return b;
}

// The parts keep their default handles. Their number is what matters here, as one mesh entity is
// expected for each.
std::shared_ptr<ZoneModel> model_of(std::vector<ModelBone> bones, std::size_t parts = 1) {
  auto m = std::make_shared<ZoneModel>();
  m->name = "test_body";
  m->bones = std::move(bones);
  m->parts.resize(parts);
  return m;
}

eng::Entity parent_entity(const eng::World& w, eng::Entity e) { return w.get<eng::ChildOf>(e)->parent; }

// World position of a bone from the local transforms alone.
glm::vec3 world_pos(const std::vector<ModelBone>& bones, std::size_t i) {
  glm::mat4 m(1.0f);
  // Climbs from the bone to its root, putting each parent's matrix on the left. The chain has to
  // end at a bone without a parent. In the fix-up test the left hip, (0.1, 0, 0) under a root at
  // (0, 1, 0) turned 90 degrees about z, comes out at (0, 1.1, 0).
  for (std::size_t b = i;;) {
    eng::Transform t;
    t.rotation = bones[b].rotation, t.translation = bones[b].translation, t.scale = bones[b].scale;
    m = t.to_matrix() * m;
    if (!bones[b].has_parent) break;
    b = bones[b].parent;
  }
  return glm::vec3(m[3]);
}

TEST(Skeleton, RigFixupInsertsPelvisAndStabilizer) {
  const float h = std::sqrt(0.5f);
  std::vector<ModelBone> rig = {bone("j_mainroot", std::nullopt, {0, 1, 0}), bone("j_spinelower", 0, {0, 0.1f, 0}),
                                bone("j_hip_le", 0, {0.1f, 0, 0}), bone("j_hip_ri", 0, {-0.1f, 0, 0})};
  // A quarter turn about z. With an unturned root, a fix-up that ignored the root's rotation could
  // still pass the position check below.
  rig[0].rotation = glm::quat(h, 0, 0, h);
  auto fixed = rig_fixup(rig);
  // The two new bones go at the end, so indexes 0 to 3 still name the same bones and just their
  // parent links change. The spine's chain becomes 1, 5, 4, 0, while both hips hang directly from
  // the pelvis at 4.
  ASSERT_EQ(fixed.size(), 6u);
  EXPECT_EQ(fixed[4].name, "pelvis");
  EXPECT_EQ(fixed[4].parent, 0u);
  EXPECT_EQ(fixed[5].name, "torso_stabilizer");
  EXPECT_EQ(fixed[5].parent, 4u);
  EXPECT_EQ(fixed[1].parent, 5u);
  EXPECT_EQ(fixed[2].parent, 4u);
  EXPECT_EQ(fixed[3].parent, 4u);
  // New parents must not move the old bones, so their world positions are compared before and
  // after.
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec3 a = world_pos(rig, i), b = world_pos(fixed, i);
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f) << rig[i].name;
  }
  // No insertion with a pelvis, or with the spine under another bone.
  auto with_pelvis = rig;
  with_pelvis.push_back(bone("pelvis", 0));
  EXPECT_EQ(rig_fixup(with_pelvis).size(), 5u);
  auto other = rig;
  // The spine now hangs from bone 2, the left hip, so the four bones stay as they are.
  other[1].parent = 2;
  EXPECT_EQ(rig_fixup(other).size(), 4u);
}

TEST(Skeleton, SpawnsBonesInPassesAndSharesBonesByName) {
  eng::World world;
  auto cmds = world.commands();
  const eng::Entity root = world.spawn(eng::Transform{});
  // The hand is listed before its parent arm.
  auto body = model_of({bone("tag_origin", std::nullopt, {0, 0, 1}), bone("j_hand", 2, {0, 0.3f, 0}),
                        bone("j_arm", 0, {0.2f, 0, 0})},
                       2);
  Skeleton sk;
  // `reuse_from` is left at 0, which lets every bone already in the skeleton be shared by name.
  auto meshes = spawn_skeleton(cmds, sk, {std::nullopt, body, root, std::nullopt, true});
  world.apply_commands();
  // Skeleton order is the order of placing, not the model's. The first pass places `tag_origin`,
  // passes over `j_hand` because its parent at index 2 is not placed yet, then places `j_arm`.
  ASSERT_EQ(sk.bones.size(), 3u);
  EXPECT_EQ(sk.bones[0].name, "tag_origin");
  EXPECT_EQ(sk.bones[1].name, "j_arm");
  EXPECT_EQ(sk.bones[2].name, "j_hand");  // placed in the second pass
  EXPECT_EQ(parent_entity(world, sk.bones[0].entity), root);
  EXPECT_EQ(parent_entity(world, sk.bones[2].entity), sk.bones[1].entity);
  EXPECT_EQ(world.get<eng::Name>(sk.bones[2].entity)->value, "j_hand");
  EXPECT_EQ(world.get<eng::Transform>(sk.bones[0].entity)->translation, glm::vec3(0, 0, 1));
  ASSERT_EQ(meshes.size(), 2u);
  // Joint i has to pair with the model's inverse bind matrix i, so the joints follow the model's
  // list: skeleton bones 0, 2, 1 here.
  const auto* skin = world.get<eng::SkinnedMesh>(meshes[0]);
  ASSERT_NE(skin, nullptr);
  // Joints in model bone order.
  EXPECT_EQ(skin->joints, (std::vector<eng::Entity>{sk.bones[0].entity, sk.bones[2].entity, sk.bones[1].entity}));
  EXPECT_EQ(parent_entity(world, meshes[1]), root);
  // Skinned meshes are drawn whatever their rest bounds say; they cast shadows when asked.
  EXPECT_TRUE(world.has<eng::NoFrustumCulling>(meshes[0]));
  EXPECT_FALSE(world.has<eng::NotShadowCaster>(meshes[0]));

  // A head spawned into the body's skeleton reuses the shared bone names.
  auto head = model_of({bone("tag_origin", std::nullopt), bone("j_head", 0, {0, 0.5f, 0})});
  auto head_meshes = spawn_skeleton(cmds, sk, {std::nullopt, head, root, std::nullopt, true});
  world.apply_commands();
  // `tag_origin` is found by name and `j_head` is new, so three bones become four.
  ASSERT_EQ(sk.bones.size(), 4u);
  EXPECT_EQ(parent_entity(world, sk.bones[3].entity), sk.bones[0].entity);
  EXPECT_EQ(world.get<eng::SkinnedMesh>(head_meshes[0])->joints[0], sk.bones[0].entity);

  EXPECT_EQ(skeleton_bone_entity(sk, "j_head"), sk.bones[3].entity);
  // No transform propagation runs in this test, so the world transform is put in by hand. 0.0254
  // metres is reported as 1.00 inch, and the identity projection leaves 0.0254 as screen x,
  // printed as 0.025.
  world.insert(sk.bones[3].entity, eng::GlobalTransform::from(eng::Transform::from_xyz(0.0254f, 0, 0)));
  EXPECT_EQ(bone_screen_report(world, sk, "j_head", glm::mat4(1.0f), 1.0f, glm::mat4(1.0f)),
            "j_head at (1.00, 0.00, 0.00) in, screen (0.025, 0.000)");
  EXPECT_FALSE(bone_screen_report(world, sk, "nothing", glm::mat4(1.0f), 1.0f, glm::mat4(1.0f)));
  // Bone lookup is case-sensitive.
  EXPECT_FALSE(skeleton_bone_entity(sk, "J_HEAD"));
  // The hidden list starts empty and grows to reach index 3, filled with zeros. An unknown name
  // leaves it unchanged.
  skeleton_hide_bone(sk, "j_head");
  skeleton_hide_bone(sk, "nothing");
  EXPECT_EQ(sk.hidden, (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

// A gun put into a body's hand: its bones are its own even where the body has
// bones of those names, its later parts share them, and the body's names
// still find the body's bones.
TEST(Skeleton, AModelOnAnothersSkeletonKeepsItsOwnBones) {
  eng::World world;
  auto cmds = world.commands();
  const eng::Entity root = world.spawn(eng::Transform{});
  auto body = model_of({bone("tag_origin", std::nullopt), bone("j_gun", 0), bone("tag_weapon_right", 0)});
  Skeleton sk;
  spawn_skeleton(cmds, sk, {std::nullopt, body, root, std::nullopt, true});
  world.apply_commands();
  ASSERT_EQ(sk.bones.size(), 3u);
  const eng::Entity hand = sk.bones[2].entity;

  auto gun = model_of({bone("tag_origin", std::nullopt), bone("j_gun", 0, {0, 0, 0.3f})});
  SkeletonSpawnRequest req{std::nullopt, gun, hand, hand, true};
  // Set to 3, the body's bone count, so the gun's `tag_origin` and `j_gun` cannot match the body's
  // and are spawned as bones 3 and 4.
  req.reuse_from = sk.bones.size();
  const auto gun_meshes = spawn_skeleton(cmds, sk, req);
  world.apply_commands();
  ASSERT_EQ(sk.bones.size(), 5u);
  EXPECT_EQ(parent_entity(world, sk.bones[3].entity), hand);
  EXPECT_EQ(parent_entity(world, sk.bones[4].entity), sk.bones[3].entity);
  EXPECT_EQ(world.get<eng::SkinnedMesh>(gun_meshes[0])->joints,
            (std::vector<eng::Entity>{sk.bones[3].entity, sk.bones[4].entity}));
  // The name map keeps the first owner of a repeated name, so lookups do not reach the gun's
  // copies.
  EXPECT_EQ(skeleton_bone_entity(sk, "tag_origin"), sk.bones[0].entity);
  EXPECT_EQ(skeleton_bone_entity(sk, "j_gun"), sk.bones[1].entity);

  // A second part of the same gun (its suppressor) shares the gun's bones.
  auto part = model_of({bone("tag_origin", std::nullopt), bone("j_gun", 0), bone("tag_silencer", 1)});
  // The rest of the request is reused, and `reuse_from` must stay 3. Raising it to the new size of
  // 5 would hide the gun's bones from this part and spawn them again.
  req.model = part;
  const auto part_meshes = spawn_skeleton(cmds, sk, req);
  world.apply_commands();
  ASSERT_EQ(sk.bones.size(), 6u);
  EXPECT_EQ(world.get<eng::SkinnedMesh>(part_meshes[0])->joints,
            (std::vector<eng::Entity>{sk.bones[3].entity, sk.bones[4].entity, sk.bones[5].entity}));
  EXPECT_EQ(parent_entity(world, sk.bones[5].entity), sk.bones[4].entity);
}

TEST(Skeleton, RootParentAndMissingParents) {
  eng::World world;
  auto cmds = world.commands();
  const eng::Entity root = world.spawn(eng::Transform{});
  const eng::Entity mount = world.spawn(eng::Transform{});
  // Bone 2 names bone 3 as parent, bone 3 names bone 2: neither ever places.
  auto m = model_of({bone("base", std::nullopt, {1, 2, 3}), bone("a", 0), bone("b", 3), bone("c", 2)});
  Skeleton sk;
  auto meshes = spawn_skeleton(cmds, sk, {std::vector<std::uint64_t>{4}, m, root, mount, false});
  world.apply_commands();
  // Spawning has to end although two bones wait for each other. `base` and `a` are placed, `b` and
  // `c` are left out.
  ASSERT_EQ(sk.bones.size(), 2u);
  // With a root parent the root bone hangs from `mount`, and its own offset of (1, 2, 3) is
  // dropped from both the transform and `anim_base`.
  EXPECT_EQ(parent_entity(world, sk.bones[0].entity), mount);
  EXPECT_EQ(world.get<eng::Transform>(sk.bones[0].entity)->translation, glm::vec3(0));
  EXPECT_EQ(sk.bones[0].anim_base, glm::vec3(0));
  const auto* skin = world.get<eng::SkinnedMesh>(meshes[0]);
  EXPECT_EQ(skin->joints[2], root);  // unplaced joints bind to the parent
  // The requested word 4 is used as the mask itself, not as a layer number.
  EXPECT_EQ(world.get<eng::RenderLayers>(meshes[0])->mask, 4u);
  EXPECT_TRUE(world.has<eng::NotShadowCaster>(meshes[0]));  // spawned without shadows
}

TEST(Skeleton, BoneChainTransformStopsAfter63Links) {
  eng::World world;
  const eng::Entity top = world.spawn(eng::Transform{});
  // `chain[n]` is n links below `top`, each one metre along x, so the x offset found equals the
  // number of links climbed.
  std::vector<eng::Entity> chain{top};
  for (int i = 0; i < 64; ++i)
    chain.push_back(world.spawn(eng::Transform::from_xyz(1, 0, 0), eng::ChildOf{chain.back()}));
  world.apply_commands();
  auto m63 = bone_chain_transform(world, chain[63], top);
  ASSERT_TRUE(m63);
  EXPECT_NEAR((*m63)[3].x, 63.0f, 1e-4f);
  // One link past the limit gives no result rather than a partial transform.
  EXPECT_FALSE(bone_chain_transform(world, chain[64], top));
  // An entity measured against itself needs no link and gives the identity.
  EXPECT_EQ(*bone_chain_transform(world, top, top), glm::mat4(1.0f));
}

}  // namespace
}  // namespace models
