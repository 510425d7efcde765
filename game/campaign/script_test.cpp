#include "game/campaign/script.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/models/skeleton.hpp"
#include "game/thirdperson/body.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

Campaign playing() {
  Campaign c;
  c.mission.level = "sp_test";
  c.mission.title = "Test";
  return c;
}

TEST(MissionRequests, EndsOfTheMission) {
  struct Case {
    const char* name;
    std::vector<lvl::LevelRequest> requests;
    MissionState state;
    int saves;
    std::optional<std::string> next_level;
    std::optional<std::string> dead_quote;
  };
  using namespace lvl::req;
  const Case cases[] = {
      {"success", {MissionSuccess{}}, MissionState::Complete, 1, std::nullopt, std::nullopt},
      {"change level", {ChangeLevel{"sp_next"}}, MissionState::Complete, 1, "sp_next", std::nullopt},
      {"failure", {MissionFailed{}}, MissionState::Failed, 0, std::nullopt, "Stay low."},
      {"failed first", {MissionFailed{}, MissionSuccess{}}, MissionState::Failed, 0, std::nullopt, "Stay low."},
      {"won first", {MissionSuccess{}, MissionFailed{}, ChangeLevel{"sp_next"}}, MissionState::Complete, 1,
       std::nullopt, std::nullopt},
      {"others change nothing", {Music{}, Fog{}, Show{3, true}}, MissionState::Playing, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Campaign m = playing();
    lvl::LevelState level;
    level.dvars["ui_deadquote"] = "Stay low.";
    int saves = 0;
    for (const auto& r : c.requests) saves += apply_mission_request(m, r, level, 7.5f);
    EXPECT_EQ(m.state, c.state) << c.name;
    EXPECT_EQ(saves, c.saves) << c.name;
    EXPECT_EQ(m.next_level, c.next_level) << c.name;
    EXPECT_EQ(m.dead_quote, c.dead_quote) << c.name;
    EXPECT_EQ(m.end_time, c.state == MissionState::Playing ? 0.0f : 7.5f) << c.name;
  }
}

TEST(MissionRequests, AnEmptyDeadQuoteIsNone) {
  Campaign m = playing();
  lvl::LevelState level;
  level.dvars["ui_deadquote"] = "";
  apply_mission_request(m, lvl::req::MissionFailed{}, level, 1);
  EXPECT_EQ(m.state, MissionState::Failed);
  EXPECT_FALSE(m.dead_quote);
}

TEST(MissionRequests, MessagesAndObjectives) {
  using namespace lvl::req;
  Campaign m = playing();
  lvl::LevelState level;
  apply_mission_request(m, Print{"one", false}, level, 2);
  apply_mission_request(m, Print{"two", true}, level, 2);
  apply_mission_request(m, Objective{3, "active", "Third", lvl::Vec3{1, 2, 3}}, level, 2);
  apply_mission_request(m, Objective{1, "active", "First", std::nullopt}, level, 2);
  apply_mission_request(m, Objective{1, "done", "First again", std::nullopt}, level, 2);
  apply_mission_request(m, ObjectiveCurrent{5}, level, 2);
  EXPECT_EQ(m.messages, (std::vector<std::pair<std::string, float>>{{"one", 2.0f}, {"two", 2.0f}}));
  ASSERT_EQ(m.objectives.size(), 2u);
  EXPECT_EQ(m.objectives.begin()->first, 1);
  EXPECT_EQ(m.objectives.at(1), (ScriptObjective{"done", "First again", std::nullopt}));
  EXPECT_EQ(m.objectives.at(3).position, (lvl::Vec3{1, 2, 3}));
  EXPECT_EQ(m.current_objective, 5);
}

TEST(LevelScripts, RawFilesOfLevelScriptsOnly) {
  drelk::ZoneAsset lsc_file, other, bad_text;
  lsc_file.value = drelk::RawFileAsset{"maps/a.lsc", {'m', 'a', 'i', 'n'}};
  other.value = drelk::RawFileAsset{"maps/a.shock", {'x'}};
  bad_text.value = drelk::RawFileAsset{"maps/b.lsc", {'a', 0xff, 'b'}};
  EXPECT_EQ(zone_rawfile_lsc(lsc_file)->source, "main");
  EXPECT_FALSE(zone_rawfile_lsc(other));
  EXPECT_EQ(zone_rawfile_lsc(bad_text)->source, "a\xef\xbf\xbd" "b");
}

// The sample campaign level started the way the mission start does, and
// stepped without a game world: the scripts spawn the guard, put up a
// banner, blur and shock the screen, arm the player, light a fire, wait, tell the player
// through the common zone's helper and win the mission.
TEST(LevelScripts, TheSampleMissionRunsToItsEnd) {
  auto zone = drelk::drelk_read_zone(sample_install::campaign_level_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  auto common_zone = drelk::drelk_read_zone(sample_install::common_zone_image());
  ASSERT_TRUE(common_zone);
  LevelStartInputs in;
  in.level_zone = &*zone;
  in.zones = std::span<const drelk::Zone>(&*zone, 1);
  for (const auto& a : common_zone->assets)
    if (auto s = zone_rawfile_lsc(a)) in.common.scripts.push_back(*s);
  in.common.string_tables = drelk::zone::generic::zone_string_tables(*common_zone);
  in.level = sample_install::kCampaignLevelKey;
  in.progress = campaign_progress_defaults();
  in.start_point = "gate";
  auto built = build_level_runner(in, 4.0f);
  ASSERT_TRUE(built) << built.error().to_string();
  EXPECT_EQ(built->second.scripts, 2u);
  EXPECT_EQ(built->second.unreadable, 0u);
  EXPECT_EQ(built->second.missing_calls, 0u);
  LevelRunner& r = *built->first;
  EXPECT_EQ(r.start_time, 4.0f);
  EXPECT_EQ(r.level.dvars.at("mapname"), "sp_outpost");
  EXPECT_EQ(r.level.dvars.at("jumpto"), "gate");
  EXPECT_EQ(r.level.dvars.at("g_gameskill"), "1");
  // The level's own table replaces the common zone's of the same name.
  EXPECT_EQ(r.level.string_tables.at("sp/outpost_lines.csv"),
            (std::vector<std::vector<std::string>>{{"held", "the outpost is held"}}));

  Campaign m = playing();
  std::vector<std::string> kinds;
  int saves = 0;
  for (int frame = 0; frame < 40 && m.state == MissionState::Playing; ++frame) {
    const double t = frame * 0.05;
    lvl::level_think_frame(r.level, r.vm, t);
    lsc::vm::vm_run_frame(r.vm, r.level, t);
    for (const auto& req : r.level.requests) {
      const std::string text = lvl::level_request_debug(req);
      kinds.push_back(text.substr(0, text.find_first_of(" ({")));
      saves += apply_mission_request(m, req, r.level, static_cast<float>(t));
    }
    r.level.requests.clear();
  }
  EXPECT_TRUE(r.vm.errors.empty()) << r.vm.errors.front();
  // The guard's goal, the player's two guns: the level forwards them as calls.
  EXPECT_EQ(kinds, (std::vector<std::string>{"SpawnAi", "Call", "Blur", "Shellshock", "Call", "Call", "Call", "Call",
                                             "LoopFx", "Print", "Objective", "MissionSuccess"}));
  // The launcher is the weapon in hand, with the clip its definition gives.
  EXPECT_EQ(r.level.current_weapon, "sample_launcher");
  EXPECT_EQ(r.level.clip_ammo.at("sample_launcher"), 2);
  ASSERT_TRUE(r.level.weapon_defs.contains("sample_launcher"));
  ASSERT_TRUE(r.level.weapon_defs.at("sample_launcher").explosion);
  EXPECT_EQ(r.level.weapon_defs.at("sample_launcher").explosion->radius, 96.0f);
  EXPECT_TRUE(r.shellshocks.at("outpost_blast").find("\"blurred\"") != std::string::npos);
  EXPECT_TRUE(r.level.hud_elems.empty());  // the banner was taken down
  EXPECT_EQ(m.state, MissionState::Complete);
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(m.messages.size(), 1u);
  EXPECT_EQ(m.messages[0].first, "the outpost is held");
  EXPECT_GE(m.messages[0].second, 1.0f);
  EXPECT_EQ(r.level.dvars.at("mis_01"), "2");
}

TEST(LevelScripts, ALevelWithoutMainIsAnError) {
  LevelStartInputs in;
  in.common.scripts.push_back({"maps/sp_other.lsc", "helper() {}"});
  in.level = "sp_other";
  const auto built = build_level_runner(in, 0);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().to_string(), "maps/sp_other.lsc has no main");
}

TEST(LevelScripts, UnitsBetweenLevelAndGame) {
  const glm::vec3 g = level_to_game({100, 200, 300});
  EXPECT_FLOAT_EQ(g.x, 2.54f);
  EXPECT_FLOAT_EQ(g.y, 7.62f);
  EXPECT_FLOAT_EQ(g.z, -5.08f);
  const lvl::Vec3 back = game_to_level(g);
  EXPECT_NEAR(back[0], 100, 1e-3);
  EXPECT_NEAR(back[1], 200, 1e-3);
  EXPECT_NEAR(back[2], 300, 1e-3);
}

}  // namespace
}  // namespace campaign::script

namespace campaign::script {
namespace {

// The sample's shared zone holds its weapons: read as a level's zone they
// become actor weapons; in the shared zone's own place (1) they are not read.
TEST(ActorWeapons, FromEveryZoneButTheSharedOne) {
  auto shared = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(shared) << shared.error().to_string();
  std::vector<drelk::Zone> as_level{*shared};
  const ActorWeapons read = actor_weapons_from_zones(as_level);
  ASSERT_TRUE(read.defs.contains("ak47_mp"));
  const lsc::level::WeaponDef& w = read.defs.at("ak47_mp");
  EXPECT_EQ(w.weapon_class, "rifle");
  EXPECT_GE(w.clip_size, 1);
  EXPECT_GE(w.fire_time, 0.01f);
  EXPECT_GT(w.fight_dist, 0.0f);
  EXPECT_GT(w.max_dist, 0.0f);
  EXPECT_EQ(read.defs.size(), read.fire_sounds.size());

  std::vector<drelk::Zone> as_shared{drelk::Zone{}, *shared};
  EXPECT_TRUE(actor_weapons_from_zones(as_shared).defs.empty());
}

}  // namespace
}  // namespace campaign::script

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

TEST(PlayerLink, AnglesPairFromText) {
  struct Case {
    const char* text;
    lvl::Vec3 want;
  };
  const Case cases[] = {{"10 x 20", {10, 20, 0}}, {"", {0, 0, 0}}, {"  -5   90  7", {-5, 90, 0}}, {"4", {4, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(parse_angles_pair(c.text), c.want) << c.text;
}

// A level with a turret and a truck: the pose follows the linked record, a
// turret ride keeps its placed angles, and a deleted entity is no link.
TEST(PlayerLink, PoseOfTheLinkedRecord) {
  lvl::LevelState level = lvl::level_load_map_entities(
      {{{"classname", "misc_turret"}, {"origin", "100 0 50"}, {"angles", "5 30 0"}},
       {{"classname", "script_model"}, {"origin", "0 0 0"}}},
      {});
  EXPECT_FALSE(player_link_pose(level));
  level.player_link = lvl::PlayerLink{std::nullopt, 2, 10, 20, 30, 40, true, false};
  auto pose = player_link_pose(level);
  ASSERT_TRUE(pose);
  EXPECT_EQ(pose->position, (lvl::Vec3{0, 0, 0}));
  EXPECT_TRUE(pose->delta);
  EXPECT_EQ(pose->right, 10);
  EXPECT_EQ(pose->bottom, 40);

  lvl::level_set_entity_pose(level, 1, {100, 0, 50}, {-20, 75, 3});
  level.player_link = lvl::PlayerLink{std::nullopt, 1, 180, 180, 180, 180, false, true};
  pose = player_link_pose(level);
  ASSERT_TRUE(pose);
  EXPECT_EQ(pose->angles, (lvl::Vec3{5, 30, 0}));  // the placed pitch and yaw, not the aim
  level.player_link->ride = false;
  EXPECT_EQ(player_link_pose(level)->angles, (lvl::Vec3{-20, 75, 3}));

  level.player_link->ent = 999;  // no such record
  EXPECT_FALSE(player_link_pose(level));
}

// Each script actor is drawn by one entity: its staged model when that
// exists (the pawn's body hidden), else its pawn's body, also again after the
// staged model went away.
TEST(ActorBodies, DrawnByTheStagedModelOrThePawn) {
  struct Case {
    const char* name;
    bool staged;        // the stage map has an entry for the actor
    bool staged_built;  // that entity exists and carries the stage's component
    eng::Visibility before, want;
  };
  const Case cases[] = {
      {"staged", true, true, eng::Visibility::Inherited, eng::Visibility::Hidden},
      {"not staged", false, false, eng::Visibility::Inherited, eng::Visibility::Inherited},
      {"staged entity gone", true, false, eng::Visibility::Hidden, eng::Visibility::Inherited},
      {"stage left the actor", false, false, eng::Visibility::Hidden, eng::Visibility::Inherited},
  };
  for (const Case& c : cases) {
    eng::World world;
    const eng::Entity pawn = world.spawn(eng::Transform{});
    const eng::Entity root = world.spawn(eng::Transform{}, c.before, eng::ChildOf{pawn});
    world.insert(pawn, thirdperson::Body{root});
    stage::StageMap staged;
    if (c.staged) {
      const eng::Entity model = world.spawn(eng::Transform{});
      if (c.staged_built) world.insert(model, stage::StageEnt{{"body"}, 7});
      else world.despawn(model);
      staged[7] = model;
    }
    world.apply_commands();
    actor_bodies_sync(world, {{7, pawn}}, staged);
    EXPECT_EQ(*world.get<eng::Visibility>(root), c.want) << c.name;
  }
}

// Effects on a tag and the actors' muzzle flashes follow a bone of the staged
// model, found by the tag in any letter case.
TEST(ActorBodies, TagsOfTheStagedModel) {
  eng::World world;
  const eng::Entity flash = world.spawn(eng::Transform{});
  const eng::Entity model = world.spawn(eng::Transform{});
  models::Skeleton skeleton;
  skeleton.bones.push_back({eng::Transform{}, flash, "tag_flash", {}});
  skeleton.by_name["tag_flash"] = 0;
  world.insert(model, std::move(skeleton));
  const eng::Entity bare = world.spawn(eng::Transform{});
  world.apply_commands();
  const stage::StageMap staged = {{3, model}, {4, bare}};
  EXPECT_EQ(staged_tag(world, staged, 3, "TAG_Flash"), flash);
  EXPECT_FALSE(staged_tag(world, staged, 3, "tag_weapon_right"));
  EXPECT_FALSE(staged_tag(world, staged, 4, "tag_flash"));  // no skeleton
  EXPECT_FALSE(staged_tag(world, staged, 5, "tag_flash"));  // not staged
}

// The link's offset is placed in the linked entity's frame turned by its yaw
// alone: pitch and roll do not tilt it.
TEST(PlayerLink, OffsetTurnsWithTheYaw) {
  struct Case {
    const char* name;
    lvl::Vec3 angles, offset, want;
  };
  const Case cases[] = {
      {"no offset", {30, 90, 10}, {0, 0, 0}, {10, 20, 30}},
      {"forward at yaw 90 is along y", {0, 90, 0}, {16, 0, 0}, {10, 36, 30}},
      {"forward at yaw 0 is along x", {0, 0, 0}, {16, 0, 0}, {26, 20, 30}},
      {"left at yaw 0 is along y", {0, 0, 0}, {0, 8, 0}, {10, 28, 30}},
      {"pitch and roll leave it level", {45, 180, 30}, {16, 0, 4}, {-6, 20, 34}},
  };
  for (const Case& c : cases) {
    lvl::LevelState level = lvl::level_load_map_entities({{{"classname", "script_model"}, {"origin", "0 0 0"}}}, {});
    lvl::level_set_entity_pose(level, 1, {10, 20, 30}, c.angles);
    level.player_link = lvl::PlayerLink{std::nullopt, 1, 180, 180, 180, 180, false, false, c.offset};
    const auto pose = player_link_pose(level);
    ASSERT_TRUE(pose) << c.name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pose->position[k], c.want[k], 1e-3) << c.name << " axis " << k;
    EXPECT_EQ(pose->angles, c.angles) << c.name;  // the offset moves the place, not the view
  }
}

// Looking about while linked: the offsets add up, stay within the limits, and
// zero limits keep the view on the link's direction.
TEST(PlayerLink, ViewWithinTheLimits) {
  constexpr float kDeg = 0.017453292f;
  PlayerLinkPose pose;
  pose.angles = {10, 90, 0};
  pose.right = 30;
  pose.left = 45;
  pose.top = 5;
  pose.bottom = 15;
  LevelRunner::LinkView view;
  auto [yaw, pitch] = link_view_step(view, pose, {1.0f, 1.0f});  // first frame: no last view, no offset
  EXPECT_FLOAT_EQ(yaw, 0);
  EXPECT_FLOAT_EQ(pitch, -10 * kDeg);
  std::tie(yaw, pitch) = link_view_step(view, pose, {yaw + 20 * kDeg, pitch - 50 * kDeg});
  EXPECT_NEAR(yaw, 20 * kDeg, 1e-5f);
  EXPECT_NEAR(pitch, (-15 - 10) * kDeg, 1e-5f);
  std::tie(yaw, pitch) = link_view_step(view, pose, {yaw + 90 * kDeg, pitch});
  EXPECT_NEAR(yaw, 45 * kDeg, 1e-5f);

  PlayerLinkPose fixed = pose;
  fixed.right = fixed.left = fixed.top = fixed.bottom = 0;
  LevelRunner::LinkView still;
  link_view_step(still, fixed, {0, 0});
  std::tie(yaw, pitch) = link_view_step(still, fixed, {2.0f, -1.0f});
  EXPECT_FLOAT_EQ(yaw, 0);
  EXPECT_FLOAT_EQ(pitch, -10 * kDeg);
}

}  // namespace
}  // namespace campaign::script

namespace campaign::script {
namespace {

TEST(PlayerGuns, TwoOfTheScriptsGuns) {
  struct Case {
    std::vector<std::string> guns;
    std::vector<std::string> picked;
  };
  const Case cases[] = {
      {{"beretta", "m16"}, {"m16", "beretta"}},
      {{"usp", "colt45"}, {"usp", "colt45"}},
      {{"ak47", "m14"}, {"ak47", "m14"}},
      {{"ak47", "ak47"}, {"ak47"}},
      {{"fraggrenade", "binoculars", "m4:acog", "p90", "beretta"}, {"m4:acog", "beretta"}},
      {{"smoke_grenade", "binoculars"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(player_guns_from_script(c.guns), c.picked) << c.guns.size();
  EXPECT_EQ(parse_weapon_with_attachments("m16:gl+acog")->spec, "m16:gl+acog");
  EXPECT_EQ(parse_weapon_with_attachments("m16")->spec, "m16:");
  EXPECT_FALSE(parse_weapon_with_attachments("claymore"));

  Mission m;
  m.title = "Outpost";
  m.start_weapons = {{"m4:acog", "M4"}};
  m.offhand = "flash_grenade_mp";
  const loadout::PawnClass pc = mission_pawn_class(m);
  EXPECT_EQ(pc.name, "Outpost");
  ASSERT_EQ(pc.guns.size(), 1u);
  EXPECT_EQ(pc.guns[0].label, "M4");
  EXPECT_EQ(pc.special, "flash_grenade_mp");
  EXPECT_TRUE(pc.perks.empty());
}

}  // namespace
}  // namespace campaign::script

namespace campaign::script {
namespace {

TEST(TurretFire, AimAlongTheViewAndShotInterval) {
  struct Case {
    glm::vec3 forward;  // game axes
    lsc::level::Vec3 angles;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 0}},     // level +x
      {{0, 0, -1}, {0, 90, 0}},   // level +y
      {{0, 1, 0}, {-90, 0, 0}},   // straight up: pitch -90
      {{-1, -1, -1}, {35.26439f, 135, 0}},  // back left and down
  };
  for (const Case& c : cases) {
    const auto a = turret_angles_for(glm::normalize(c.forward));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], c.angles[i], 1e-3f) << i;
  }
  lsc::level::LevelState level;
  level.weapon_defs["mg42_turret"].fire_time = 0.0f;
  level.weapon_defs["flak_turret"].fire_time = 1.5f;
  EXPECT_FLOAT_EQ(turret_fire_interval(level, "MG42_turret"), 0.05f);
  EXPECT_FLOAT_EQ(turret_fire_interval(level, "flak_turret"), 1.5f);
  EXPECT_FLOAT_EQ(turret_fire_interval(level, "unknown"), 0.25f);
}

}  // namespace
}  // namespace campaign::script
