/*
 * Checks the staging rules, the model list format, the hit box table, the trace timing and the
 * clip queries, mostly as tables of inputs and expected answers. The animation tests write small
 * clips into a zone and read them back through the clip cache, so decoding is exercised too. The
 * stage_sync test runs on a bare world without content, which reaches the pruning and failed-spawn
 * paths but not the drawing of a model. The last test covers the weapon model lookup of the script
 * code.
 */
#include "game/campaign/stage.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/campaign/script.hpp"
#include "testing/drelk/xanim/writer.hpp"

namespace campaign::stage {
namespace {

namespace lvl = lsc::level;

// Every record gets id 7, so a test that puts several in one level must set the ids itself, as the
// stage_sync test does.
lvl::LevelEntity record(lvl::EntityKind kind, std::string classname, std::string model,
                        std::vector<std::pair<std::string, std::string>> keys = {}) {
  lvl::LevelEntity e;
  e.id = 7;
  e.kind = kind;
  e.classname = std::move(classname);
  e.model = std::move(model);
  e.spawn_keys = std::move(keys);
  return e;
}

TEST(StageChoice, WhichRecordsAreStaged) {
  using K = lvl::EntityKind;
  struct Case {
    const char* name;
    lvl::LevelEntity rec;
    bool staged;
  };
  // Several rows differ from an accepted one in a single respect. The brush model is a vehicle, a
  // kind that is otherwise staged, and fails on its "*"; the last row ends in "_obj" but fails
  // because its classname is not script_model.
  const Case cases[] = {
      {"actor", record(K::Actor, "actor_axis_rifle", "body_a"), true},
      {"scripted", record(K::Scripted, "script_origin", "crate"), true},
      {"vehicle", record(K::Vehicle, "script_vehicle", "truck"), true},
      {"spawner with a model", record(K::Spawner, "actor_axis_rifle", "body_a"), false},
      {"player", record(K::Player, "player", "body_p"), false},
      {"no model", record(K::Scripted, "script_model", ""), false},
      {"brush model", record(K::Vehicle, "script_brushmodel", "*12"), false},
      {"tag_origin", record(K::Scripted, "script_model", "tag_origin"), false},
      {"fx", record(K::Scripted, "script_model", "fx"), false},
      {"turret", record(K::MapEntity, "misc_turret", "turret_mg42"), true},
      {"weapon pickup", record(K::MapEntity, "weapon_m16", "weapon_m16_mp"), true},
      {"named script model", record(K::MapEntity, "script_model", "crate", {{"targetname", "door"}}), true},
      {"empty name", record(K::MapEntity, "script_model", "crate", {{"targetname", ""}}), false},
      {"objective model", record(K::MapEntity, "script_model", "radio_OBJ"), true},
      {"just _obj", record(K::MapEntity, "script_model", "_obj"), true},
      {"plain script model", record(K::MapEntity, "script_model", "crate"), false},
      {"other map entity", record(K::MapEntity, "script_origin", "crate_obj"), false},
  };
  // The row's name is printed on failure, since all rows share this line.
  for (const Case& c : cases) EXPECT_EQ(stage_wants_entity(c.rec), c.staged) << c.name;
}

TEST(StageChoice, ModelListAndItsEntries) {
  lvl::LevelEntity e = record(lvl::EntityKind::Actor, "actor", "body_a");
  e.attachments = {{"head_a", "j_head"}, {"helmet", "tag_helmet"}};
  const std::string gun = "weapon_m16";
  // The whole list is compared in order, because stage_sync decides on a rebuild with the same
  // comparison.
  EXPECT_EQ(stage_model_list(e, &gun),
            (std::vector<std::string>{"body_a", "head_a@j_head", "helmet@tag_helmet", "weapon_m16@tag_weapon_right"}));
  // One model and two attachments; a null weapon adds no entry.
  EXPECT_EQ(stage_model_list(e, nullptr).size(), 3u);

  struct Split {
    std::string_view entry, model;
    std::optional<std::string_view> tag;
  };
  // The split is at the first "@", so "a@b@c" keeps "b@c" as its tag. "a@" expects an empty tag
  // and "head_a" expects none, two results that must stay distinct.
  const Split splits[] = {
      {"head_a@j_head", "head_a", "j_head"}, {"head_a", "head_a", std::nullopt}, {"a@b@c", "a", "b@c"}, {"a@", "a", ""}};
  for (const Split& s : splits) {
    const auto [model, tag] = stage_split_entry(s.entry);
    EXPECT_EQ(model, s.model) << s.entry;
    EXPECT_EQ(tag, s.tag) << s.entry;
  }
}

TEST(StageChoice, CharacterModelNames) {
  // "bod" falls one letter short of a prefix, "viewmodel_m16" shares just the start of
  // "viewmodel_hands", and "," is empty once its comma is stripped.
  const std::pair<const char*, bool> cases[] = {
      {"body_sas", true},   {",,Head_x", true},          {"body", true},           {"bod", false},
      {"character_x", true}, {"viewhands_sas", true},    {"viewmodel_hands_a", true}, {"viewmodel_m16", false},
      {"crate", false},     {",", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(is_character_model(name), want) << name;
}

TEST(StageHitboxes, FourLocationsWithoutTheNeck) {
  const auto shapes = stage_hitbox_shapes();
  ASSERT_EQ(shapes.size(), 4u);
  // Compared by index, so reordering the table fails here even if its contents stay the same.
  const std::uint8_t locations[] = {0, 2, 3, 4};
  for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].location, locations[i]);
  EXPECT_TRUE(shapes[0].sphere);
  // 5.5 inches times 0.0254 is 0.1397 m, a radius and not a diameter.
  EXPECT_NEAR(shapes[0].size.x, 0.1397f, 1e-5f);
  EXPECT_NEAR(shapes[0].height, 64 * 0.0254f, 1e-5f);
  // The last box is 30 inches tall, 0.762 m, and centred at 15 inches, so its bottom rests on the
  // actor's origin.
  EXPECT_NEAR(shapes[3].size.y, 0.762f, 1e-5f);
  EXPECT_NEAR(shapes[3].height, 15 * 0.0254f, 1e-5f);
}

// Due in the frame that crosses each half second, however long the frame:
// a loaded machine's quarter-second frames cross it far past the mark.
TEST(StageTrace, DueTwiceASecond) {
  struct Case {
    double t, dt;
    bool due;
  };
  // At time 0 the previous frame lies below zero, so the first frame is due. A frame ending at
  // 0.74 is due when 0.25 long, having begun at 0.49, but not when 0.2 long, having begun at 0.54.
  const Case cases[] = {{0.0, 0.02, true},   {0.01, 0.02, true},  {0.03, 0.02, false}, {0.49, 0.02, false},
                        {0.505, 0.02, true}, {1.019, 0.02, true}, {1.021, 0.02, false}, {0.74, 0.25, true},
                        {0.74, 0.2, false},  {1.2, 0.25, true},   {1.45, 0.25, false}};
  for (const auto& c : cases) EXPECT_EQ(stage_trace_due(c.t, c.dt), c.due) << c.t << " " << c.dt;
}

// A zone of animations: a one-frame clip at 30 fps, a clip with frame rate
// 0, a rooted clip with notes and root motion, and one that fails to decode.
drelk::ZoneAsset anim_asset(std::string name, testing::XAnimSpec spec, bool broken = false) {
  auto written = testing::write_xanim_parts(spec);
  // Dropping the names after writing leaves an asset that is still listed in the zone but cannot
  // be decoded.
  if (broken) written.data.names.clear();
  drelk::GenericAsset g;
  g.name = std::move(name);
  g.value = testing::xanim_generic_value(written);
  return {static_cast<std::uint32_t>(drelk::AssetType::XAnimParts), g};
}

std::vector<drelk::Zone> anim_zones() {
  testing::XAnimBoneSpec arm;
  arm.name = "j_arm";
  arm.translation = testing::XAnimTranslation::Constant;
  arm.constant = {1, 0, 0};
  testing::XAnimBoneSpec root = arm;
  // Mixed case on purpose: info() has to find the root bone whatever its letters' case.
  root.name = "J_MainRoot";

  testing::XAnimSpec one;
  one.numframes = 1;
  one.bones = {arm};
  testing::XAnimSpec still = one;
  // Everything but the frame rate matches the one-frame clip, so a different result can come only
  // from the zero.
  still.framerate = 0;
  testing::XAnimSpec walk;
  walk.numframes = 10;
  walk.loop = true;
  walk.delta = true;
  walk.bones = {arm, root};
  walk.notifies = {{"footstep_left", 0.25f}, {"end", 1.0f}};
  // The movement is along x alone, which is why the root motion test reads translation[0].
  walk.delta_trans = testing::XAnimDeltaTransSpec{false, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {100, 0, 0}}, {0, 10}};

  drelk::Zone z;
  // The walk's strings hold every name; "j_arm" comes first in each clip's own list.
  z.script_strings = testing::write_xanim_parts(walk).script_strings;
  z.assets = {anim_asset("one_frame", one), anim_asset("still", still), anim_asset("Walk_Forward", walk),
              anim_asset("broken", one, true)};
  return {z};
}

TEST(StageAnimations, InfoFromTheClip) {
  auto cache = anim_clip_cache_from_zones(anim_zones());
  const StageAnimSource source(cache);
  const auto one = source.info("one_frame");
  ASSERT_TRUE(one);
  // One frame at 30 fps is exactly the shortest length info() reports.
  EXPECT_FLOAT_EQ(one->length, 1.0f / 30.0f);
  EXPECT_TRUE(one->no_root);
  const auto still = source.info("still");
  ASSERT_TRUE(still);
  // A zero frame rate gives the shortest length too, not infinity or zero.
  EXPECT_FLOAT_EQ(still->length, 1.0f / 30.0f);

  // The asset is stored as "Walk_Forward", so this also checks that lookups ignore case.
  const auto walk = source.info("walk_forward");
  ASSERT_TRUE(walk);
  // 10 frames at 30 fps are above the minimum and come through unchanged.
  EXPECT_FLOAT_EQ(walk->length, 10.0f / 30.0f);
  EXPECT_TRUE(walk->looping);
  EXPECT_TRUE(walk->delta);
  EXPECT_FALSE(walk->no_root);  // the root bone's name is matched ignoring case
  ASSERT_EQ(walk->notetracks.size(), 2u);
  EXPECT_EQ(walk->notetracks[0].name, "footstep_left");
  EXPECT_EQ(walk->notetracks[1].name, "end");

  // A clip that fails to decode and a name that does not exist give the same empty answer.
  EXPECT_FALSE(source.info("broken"));
  EXPECT_FALSE(source.info("missing"));
  // Names are looked up once: the same clip comes back for any letter case.
  EXPECT_EQ(anim_clip_cached(*cache, "WALK_FORWARD"), anim_clip_cached(*cache, "walk_forward"));
}

TEST(StageAnimations, RootMotionIsClampedAndZeroWithoutAClip) {
  const StageAnimSource source(anim_clip_cache_from_zones(anim_zones()));
  const auto at = [&](float f) { return source.root_motion("walk_forward", f).translation[0]; };
  EXPECT_FLOAT_EQ(at(0), 0.0f);
  // Between the ends just the order is checked: further into the clip means further along x.
  EXPECT_GT(at(1), at(0.5f));
  EXPECT_GT(at(0.5f), 0.0f);
  // Fractions outside 0 to 1 give the pose at the nearer end: 1.5 acts as 1, and -1 as 0.
  EXPECT_FLOAT_EQ(at(1.5f), at(1));
  EXPECT_FLOAT_EQ(at(-1), 0.0f);
  const lvl::RootMotion none = source.root_motion("missing", 0.5f);
  EXPECT_EQ(none.translation, (lvl::Vec3{0, 0, 0}));
  EXPECT_EQ(none.yaw, 0.0f);
  // A clip that exists but has no delta translation also stays at zero, even at its end.
  EXPECT_EQ(source.root_motion("one_frame", 1).translation, (lvl::Vec3{0, 0, 0}));
}

TEST(StageSync, PrunesWhatIsNoLongerStagedAndRetriesMissingModels) {
  eng::World world;
  StageMap map;
  const eng::Entity kept = world.spawn(eng::Transform{});
  const eng::Entity gone = world.spawn(eng::Transform{});
  // Its parent is the pruned entity, so it shows whether the despawn reaches children.
  const eng::Entity child = world.spawn(eng::Transform{}, eng::ChildOf{gone});
  world.apply_commands();
  // The entries are made by hand and the entities carry no StageEnt, so the kept one cannot match
  // its model list and takes the rebuild path.
  map[1] = kept;
  map[2] = gone;
  lvl::LevelState level;
  lvl::LevelEntity a = record(lvl::EntityKind::Scripted, "script_model", "crate");
  a.id = 1;
  // Spawners are not staged, so this record's entity goes through stage_prune even though the
  // record is still in the level.
  lvl::LevelEntity b = record(lvl::EntityKind::Spawner, "actor", "body_a");
  b.id = 2;
  level.entities = {a, b};
  AnimClipCache cache;
  // No content is loaded: the kept record's model cannot be made, so its old entity goes and nothing replaces it.
  stage_sync(world, level, map, cache, {}, 0.0, 0.02);
  // Despawns are queued, so the entities are gone only after this; the map entries were already
  // erased during the call.
  world.apply_commands();
  EXPECT_FALSE(world.is_alive(gone));
  EXPECT_FALSE(world.is_alive(child));
  EXPECT_FALSE(map.contains(2));
  // With no entry left for the wanted record, a later stage_sync would try its model again.
  EXPECT_FALSE(map.contains(1));
  EXPECT_FALSE(world.is_alive(kept));
}

TEST(StageWeapons, ActorWeaponModels) {
  lvl::LevelState level;
  // Definitions are keyed in lower case, and the "M16" row must still find this one.
  level.weapon_defs["m16"].model = "weapon_m16";
  // An empty model name counts as no model, the same answer as for an unknown weapon.
  level.weapon_defs["knife"].model = "";
  std::map<std::string, std::optional<std::string>> cache;
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"M16", "weapon_m16"}, {"knife", std::nullopt}, {"None", std::nullopt}, {"", std::nullopt}, {"ak47", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(script::actor_weapon_model(level, cache, text), want) << text;
  // Answers are kept: a weapon that gains a model later keeps its first answer.
  level.weapon_defs["ak47"].model = "weapon_ak47";
  // The loop above asked for "ak47" before it was defined, and that empty answer is the one
  // returned now.
  EXPECT_EQ(script::actor_weapon_model(level, cache, "ak47"), std::nullopt);
  // "None" was asked above too, but its answer is given without leaving an entry in the cache.
  EXPECT_FALSE(cache.contains("none"));
}

}  // namespace
}  // namespace campaign::stage
