// Bodies on the sample install's soldiers: built for every pawn from the map
// zone's team models, gone with their pawn, holding the weapon in hand on
// "tag_weapon_right" and letting it go at death.
#include "game/thirdperson/spawn.hpp"

#include <gtest/gtest.h>

#include "drelk/qzd/archive.hpp"
#include "drelk/zone/reader.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/grenmark/zones.hpp"
#include "game/thirdperson/clips.hpp"
#include "game/thirdperson/held.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/weapons/state.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/bodies.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace thirdperson {
namespace {

TEST(BodyModelNames, TeamDefaultsPreferAssaultAndHeadwrap) {
  const std::vector<std::string> usmc = {"head_mp_usmc_shaved", "body_mp_usmc_support", "body_mp_usmc_assault",
                                         "head_mp_usmc_headwrap", "body_mp_arab_cqb"};
  const TeamModels allies = team_default_models(usmc, 0);
  EXPECT_EQ(allies.body, "body_mp_usmc_assault");
  EXPECT_EQ(allies.head, "head_mp_usmc_headwrap");
  const TeamModels axis = team_default_models(usmc, 1);
  EXPECT_EQ(axis.body, "body_mp_arab_cqb");
  EXPECT_FALSE(axis.head);
  // Without an "assault" name the first body of either prefix, in zone order.
  const std::vector<std::string> plain = {"body_mp_usmc_sniper", "body_mp_dez_support"};
  EXPECT_EQ(team_default_models(plain, 0).body, "body_mp_usmc_sniper");
  EXPECT_FALSE(team_default_models({}, 0).body);
  EXPECT_EQ(local_body_layer(1, 1), 2u);
  EXPECT_EQ(local_body_layer(1, 2), 32u);
}

TEST(HeldGunSpec, FromTheDefinitionName) {
  EXPECT_EQ(spec_from_definition_name("m16_gl_mp"), "m16:gl");
  EXPECT_EQ(spec_from_definition_name("ak47_mp"), "ak47:");
  EXPECT_EQ(spec_from_definition_name("m4_acog_silencer_mp_mp"), "m4:acog+silencer");
  // The gun is the shortest known prefix; an optional game's prefix is part of it.
  const auto known = [](std::string_view gun) {
    return gun == "m16" || gun == "sample_rifle" || gun == "peskar_mp40" || gun == "tosvik_famas_long";
  };
  struct Case {
    const char* name;
    const char* spec;
  };
  for (const Case& c : {Case{"m16_gl_mp", "m16:gl"}, Case{"sample_rifle_mp", "sample_rifle:"},
                        Case{"sample_rifle_acog_mp", "sample_rifle:acog"}, Case{"peskar_mp40_mp", "peskar_mp40:"},
                        Case{"peskar_mp40_silencer_mp", "peskar_mp40:silencer"},
                        Case{"tosvik_famas_long_reflex_mp", "tosvik_famas_long:reflex"},
                        Case{"ulkor_carbine_gl_mp", "ulkor_carbine:gl"}, Case{"peskar_mp", "peskar:"},
                        Case{"unknown_gun_mp", "unknown:gun"}})
    EXPECT_EQ(spec_from_definition_name(c.name, known), c.spec) << c.name;
  std::vector<eng::Entity> list = {eng::Entity{1, 0}, eng::Entity{2, 0}, eng::Entity{3, 0}};
  retain_not_in(list, {eng::Entity{2, 0}});
  EXPECT_EQ(list, (std::vector<eng::Entity>{eng::Entity{1, 0}, eng::Entity{3, 0}}));
}

class SampleBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<testing::QzdEntry> images = sample_install::gun_archive_entries();
    for (auto& e : sample_install::body_archive_entries()) images.push_back(std::move(e));
    testing::write_qzd_file(dir_.path() / "images.qzd", images);
    auto set = drelk::qzd_mount_archives(std::vector{dir_.path() / "images.qzd"});
    ASSERT_TRUE(set);
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    for (const auto& image : {sample_install::map_zone_image(), sample_install::common_mp_zone_image()}) {
      auto zone = drelk::drelk_read_zone(image);
      ASSERT_TRUE(zone);
      zones->push_back(std::move(*zone));
    }
    w_.insert_resource(content::new_model_spawn_ctx(zones, *set));
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    w_.init_resource<eng::Assets<gunmodel::CamoMaterial>>();
    w_.init_resource<gunmodel::WorldCamos>();
    w_.init_resource<wardrobe::Wardrobe>();
  }
  eng::Entity pawn(const char* name, combat::Team team) {
    combat::Pawn p;
    p.name = name;
    p.team = team;
    return w_.spawn(p, eng::Transform{}, eng::GlobalTransform{});
  }
  void run(void (*system)(eng::World&)) {
    system(w_);
    w_.apply_commands();
  }
  eng::Entity root(eng::Entity pawn) { return w_.get<thirdperson::Body>(pawn)->root; }

  testing::ScratchDir dir_{"thirdperson"};
  eng::World w_;
};

TEST_F(SampleBodies, EveryPawnGetsOneBodyThatGoesWithIt) {
  const eng::Entity allies = pawn("Able", combat::Team::Allies);
  const eng::Entity axis = pawn("Baker", combat::Team::Axis);
  const eng::Entity local = pawn("You", combat::Team::Allies);
  w_.insert(local, splitscreen::LocalSlot{0});
  run(spawn_bodies);
  for (const eng::Entity p : {allies, axis, local}) {
    ASSERT_TRUE(w_.has<thirdperson::Body>(p));
    const eng::Entity r = root(p);
    EXPECT_EQ(w_.get<eng::ChildOf>(r)->parent, p);
    EXPECT_EQ(w_.get<thirdperson::BodyOwner>(r)->pawn, p);
    EXPECT_EQ(w_.get<eng::Name>(r)->value, "body");
    const auto* skeleton = w_.get<models::Skeleton>(r);
    ASSERT_TRUE(skeleton);
    for (const char* bone : {"j_mainroot", "j_spinelower", "j_spine4", "j_head", "tag_weapon_right"})
      EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, bone)) << bone;
    // The head shares the body's j_head: one bone of each name.
    EXPECT_EQ(skeleton->bones.size(), skeleton->by_name.size());
    const auto* animator = w_.get<models::AnimPlayer>(r);
    ASSERT_TRUE(animator && animator->clip);
    EXPECT_EQ(animator->clip->name, "pb_stand_alert");
  }
  // The local player's meshes, listed on its body, sit on the layer its own
  // first-person camera does not draw.
  const auto* local_body = w_.get<wardrobe::camera::LocalBody>(root(local));
  ASSERT_TRUE(local_body);
  EXPECT_EQ(local_body->meshes.size(), 2u);
  for (eng::Entity m : local_body->meshes) EXPECT_EQ(*w_.get<eng::RenderLayers>(m), eng::RenderLayers::layer(2));
  EXPECT_FALSE(w_.has<wardrobe::camera::LocalBody>(root(allies)));
  EXPECT_FALSE(w_.has<eng::RenderLayers>(w_.get<thirdperson::Body>(allies)->root));

  // No second body; a body goes with its pawn.
  const eng::Entity first = root(allies);
  run(spawn_bodies);
  EXPECT_EQ(root(allies), first);
  const auto bones = w_.get<models::Skeleton>(first)->bones;
  w_.despawn(allies);
  EXPECT_FALSE(w_.is_alive(first));
  for (const auto& b : bones) EXPECT_FALSE(w_.is_alive(b.entity));
}

// A body dressed in a ready outfit of a Grenmark character is marked as on
// a Grenmark rig; a Harnak character's body, or a stand-in while the
// character loads, is not.
TEST_F(SampleBodies, ABodyOnAGrenmarkRigIsMarked) {
  const wardrobe::CharacterDef grenmark_row{"gm_rifleman", "Rifleman", "gm_zone", {}, 0, {}, wardrobe::kGrenmarkFlag};
  const wardrobe::CharacterDef loading_row{"gm_loading", "Loading", "gm_zone", {}, 0, {}, wardrobe::kGrenmarkFlag};
  const wardrobe::CharacterDef harnak_row{"hk_rifleman", "Rifleman", "hk_zone", {}, 0, {}, 0};
  wardrobe::Wardrobe w;
  w.by_name = {{"Able", &grenmark_row}, {"Baker", &harnak_row}, {"Charlie", &loading_row}};
  w.outfits[std::string(grenmark_row.key)] = {};
  w.outfits[std::string(harnak_row.key)] = {};
  w_.insert_resource(std::move(w));
  struct Case {
    const char* name;
    bool rig;
  };
  std::vector<std::pair<Case, eng::Entity>> pawns;
  for (const Case& c : {Case{"Able", true}, Case{"Baker", false}, Case{"Charlie", false}})
    pawns.emplace_back(c, pawn(c.name, combat::Team::Allies));
  run(spawn_bodies);
  for (const auto& [c, p] : pawns) {
    ASSERT_TRUE(w_.has<thirdperson::Body>(p)) << c.name;
    EXPECT_EQ(w_.has<thirdperson::GrenmarkRig>(root(p)), c.rig) << c.name;
  }
}

// Where a body's animation comes from: cover names from the cover library
// only; on a Grenmark rig the rig's animation when it has one, else the
// loaded zones'; other bodies always the loaded zones'.
TEST_F(SampleBodies, TheBodyClipLookupTriesTheRigFirst) {
  grenmark::GrenmarkRigZone rig;
  auto rig_clip = std::make_shared<const drelk::DecodedAnim>([] {
    drelk::DecodedAnim a{};
    a.name = "rig_stand";
    return a;
  }());
  rig.clips.with([&](auto& cache) {
    cache["pb_stand_alert"] = rig_clip;
    cache["pb_rig_only"] = rig_clip;
    cache["pb_not_on_rig"] = nullptr;
  });
  auto* content = w_.try_resource_mut<content::Content>();
  ASSERT_TRUE(content);
  const models::Clip zone_clip = body_clip(content, "pb_stand_alert");
  ASSERT_TRUE(zone_clip);
  ASSERT_NE(zone_clip, rig_clip);
  struct Case {
    const char* name;
    bool on_rig;
    models::Clip want;
  };
  for (const Case& c : {Case{"pb_stand_alert", true, rig_clip}, Case{"pb_stand_alert", false, zone_clip},
                        Case{"pb_rig_only", true, rig_clip}, Case{"pb_rig_only", false, nullptr},
                        Case{"pb_not_on_rig", true, nullptr}, Case{"coverstand_idle", true, nullptr}})
    EXPECT_EQ(body_clip(content, c.name, c.on_rig ? &rig : nullptr), c.want) << c.name << " on rig " << c.on_rig;
  // A name the rig lacks falls back to the zones.
  rig.clips.with([&](auto& cache) { cache.erase("pb_stand_alert"); });
  EXPECT_EQ(body_clip(content, "pb_stand_alert", &rig), zone_clip);
}

TEST_F(SampleBodies, TheHeldGunHangsOnTheWeaponTagAndFollowsTheWeapon) {
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "sample_rifle_mp";
  auto pistol = std::make_shared<weapons::WeaponStats>();
  pistol->name = "sample_pistol_mp";
  const eng::Entity p = pawn("Able", combat::Team::Allies);
  w_.insert(p, splitscreen::LocalSlot{0});
  loadout::Loadout loadout;
  loadout.weapons = {{"sample_rifle:", "Rifle", std::nullopt, 0}, {"sample_pistol:", "Pistol", std::nullopt, 0}};
  loadout.stats = {rifle, pistol};
  w_.insert(p, loadout, weapons::weapon_state_for(rifle));
  run(spawn_bodies);
  const eng::Entity r = root(p);
  const std::size_t body_bones = w_.get<models::Skeleton>(r)->bones.size();
  const std::size_t body_meshes = w_.get<wardrobe::camera::LocalBody>(r)->meshes.size();

  run(hold_world_guns);
  const auto* held = w_.get<thirdperson::HeldGun>(r);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->weapon, rifle);
  EXPECT_EQ(held->skeleton_len, body_bones);
  ASSERT_FALSE(held->bones.empty());
  ASSERT_FALSE(held->meshes.empty());
  const auto* skeleton = w_.get<models::Skeleton>(r);
  EXPECT_EQ(skeleton->bones.size(), body_bones + held->bones.size());
  EXPECT_EQ(w_.get<eng::ChildOf>(held->bones.front())->parent, *models::skeleton_bone_entity(*skeleton, "tag_weapon_right"));
  // The local player's gun is drawn where its body is, and listed after the body's meshes.
  const auto* local = w_.get<wardrobe::camera::LocalBody>(r);
  EXPECT_EQ(local->meshes.size(), body_meshes + held->meshes.size());
  for (eng::Entity m : held->meshes) EXPECT_EQ(*w_.get<eng::RenderLayers>(m), eng::RenderLayers::layer(2));

  // The same weapon again builds nothing; another weapon replaces the model once.
  const std::vector<eng::Entity> rifle_parts = held->meshes;
  run(hold_world_guns);
  EXPECT_EQ(w_.get<thirdperson::HeldGun>(r)->meshes, rifle_parts);
  w_.get_mut<weapons::WeaponState>(p)->stats = pistol;
  run(hold_world_guns);
  held = w_.get<thirdperson::HeldGun>(r);
  EXPECT_EQ(held->weapon, pistol);
  for (eng::Entity m : rifle_parts) EXPECT_FALSE(w_.is_alive(m));
  EXPECT_EQ(w_.get<models::Skeleton>(r)->bones.size(), body_bones + held->bones.size());
  EXPECT_EQ(w_.get<wardrobe::camera::LocalBody>(r)->meshes.size(), body_meshes + held->meshes.size());

  // A gun whose game's content is not loaded yet: the body keeps what it holds.
  auto grenmark_gun = std::make_shared<weapons::WeaponStats>();
  grenmark_gun->name = "peskar_sample_mp";
  loadout.weapons.push_back({"peskar_sample:", "Carbine", std::nullopt, 0});
  loadout.stats.push_back(grenmark_gun);
  w_.insert(p, loadout);
  w_.get_mut<weapons::WeaponState>(p)->stats = grenmark_gun;
  const std::vector<eng::Entity> pistol_parts = w_.get<thirdperson::HeldGun>(r)->meshes;
  run(hold_world_guns);
  EXPECT_EQ(w_.get<thirdperson::HeldGun>(r)->weapon, pistol);
  for (eng::Entity m : pistol_parts) EXPECT_TRUE(w_.is_alive(m));
  w_.get_mut<weapons::WeaponState>(p)->stats = pistol;

  // A weapon held without a loadout slot, its name holding an underscore:
  // the gun it names, built on its own bones.
  {
    const eng::Entity other = pawn("Baker", combat::Team::Axis);
    auto picked = std::make_shared<weapons::WeaponStats>();
    picked->name = "sample_rifle_mp";
    w_.insert(other, weapons::weapon_state_for(picked));
    run(spawn_bodies);
    run(hold_world_guns);
    const auto* got = w_.get<thirdperson::HeldGun>(root(other));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->weapon, picked);
    EXPECT_FALSE(got->meshes.empty()) << "no gun built for sample_rifle_mp";
  }

  // Death lets go of it; the empty record stays.
  const std::vector<eng::Entity> pistol_bones = w_.get<thirdperson::HeldGun>(r)->bones;
  w_.insert(p, movement::Dead{});
  run(hold_world_guns);
  held = w_.get<thirdperson::HeldGun>(r);
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->bones.empty() && held->meshes.empty() && !held->weapon);
  EXPECT_EQ(w_.get<models::Skeleton>(r)->bones.size(), body_bones);
  for (eng::Entity b : pistol_bones) EXPECT_FALSE(w_.is_alive(b));
  EXPECT_EQ(w_.get<wardrobe::camera::LocalBody>(r)->meshes.size(), body_meshes);
}

}  // namespace
}  // namespace thirdperson
