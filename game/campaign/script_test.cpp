#include "game/campaign/script.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/ascii.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/campaign/walk.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

// The common zone's job takes every script of "common", then every script
// of "code_post_gfx", each in zone order.
TEST(CommonZoneJob, TakesEveryScriptOfCommonThenOfCodePostGfx) {
  const testing::ScratchDir install("campaign_common_zone");
  std::filesystem::create_directories(install.path() / "zone" / "english");
  auto write_zone = [&](const char* name, auto&& fill) {
    testing::drelk::ZoneWriter w;
    fill(w);
    const auto ff = testing::drelk::make_harnak_fastfile(w.image());
    std::ofstream(install.path() / "zone" / "english" / (std::string(name) + ".ff"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ff.data()), static_cast<std::streamsize>(ff.size()));
  };
  const std::uint8_t text[] = {'m', 'a', 'i', 'n', '(', ')'};
  write_zone("common", [&](testing::drelk::ZoneWriter& w) {
    w.asset_list({{31}, {32}});
    testing::drelk::write_raw_file(w, "maps/common.lsc", text);
    testing::drelk::write_string_table(w, "mp/table.csv", 2, {"a", "b", "c", "d"});
  });
  write_zone("code_post_gfx", [&](testing::drelk::ZoneWriter& w) {
    w.asset_list({{31}, {31}, {31}});
    testing::drelk::write_raw_file(w, "maps/not_code.lsc", text);
    testing::drelk::write_raw_file(w, "codescripts/delete.lsc", text);
    testing::drelk::write_raw_file(w, "codescripts/struct.lsc", text);
  });
  const auto got = campaign_common_zone_load_from(install.path());
  ASSERT_TRUE(got) << got.error().to_string();
  std::vector<std::string> paths;
  for (const LevelScript& s : got->scripts) paths.push_back(s.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"maps/common.lsc", "maps/not_code.lsc", "codescripts/delete.lsc",
                                              "codescripts/struct.lsc"}));
  ASSERT_EQ(got->string_tables.size(), 1u);
  EXPECT_EQ(got->string_tables[0].name, "mp/table.csv");
  ASSERT_TRUE(got->zone);
  EXPECT_EQ(got->zone->assets.size(), 2u);
}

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

// A print storm keeps a bounded list: only the lines still shown, at most
// the newest kMaxScriptMessages, each cut at a character boundary.
TEST(MissionRequests, MessagesKeepOnlyWhatIsShown) {
  Campaign m = playing();
  lvl::LevelState level;
  apply_mission_request(m, lvl::req::Print{"early", false}, level, 1);
  for (int i = 0; i < 100000; ++i) apply_mission_request(m, lvl::req::Print{std::to_string(i), false}, level, 10);
  ASSERT_EQ(m.messages.size(), kMaxScriptMessages);
  EXPECT_EQ(m.messages.front().first, std::to_string(100000 - kMaxScriptMessages));
  EXPECT_EQ(m.messages.back().first, "99999");
  // Lines older than the time they show are gone once another comes.
  apply_mission_request(m, lvl::req::Print{"later", true}, level, 10 + kScriptMessageSeconds);
  EXPECT_EQ(m.messages, (std::vector<std::pair<std::string, float>>{{"later", 10 + kScriptMessageSeconds}}));
  // A long line is cut, never inside a character ("\xc3\xa9" is two bytes).
  std::string wide;
  while (wide.size() < 4 * kMaxScriptMessageBytes) wide += "a\xc3\xa9";
  apply_mission_request(m, lvl::req::Print{wide, false}, level, 20);
  const std::string& cut = m.messages.back().first;
  EXPECT_LE(cut.size(), kMaxScriptMessageBytes);
  EXPECT_GE(cut.size(), kMaxScriptMessageBytes - 2);
  EXPECT_EQ(cut, wide.substr(0, cut.size()));
  EXPECT_NE(static_cast<unsigned char>(wide[cut.size()]) & 0xC0, 0x80);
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
// banner and the mission's objective, blur and shock the screen, arm the
// player, light a fire and wait; the mission goes on for as long as the
// guard stands, and once he falls the scripts tell the player through the
// common zone's helper and win it.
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
  std::optional<std::uint64_t> guard;
  int saves = 0;
  int frame = 0;
  const auto step = [&](int frames) {
    for (const int last = frame + frames; frame < last && m.state == MissionState::Playing; ++frame) {
      const double t = frame * 0.05;
      lvl::level_think_frame(r.level, r.vm, t);
      lsc::vm::vm_run_frame(r.vm, r.level, t);
      for (const auto& req : r.level.requests) {
        const std::string text = lvl::level_request_debug(req);
        kinds.push_back(text.substr(0, text.find_first_of(" ({")));
        if (const auto* spawn = std::get_if<lvl::req::SpawnAi>(&req)) guard = spawn->ai;
        saves += apply_mission_request(m, req, r.level, static_cast<float>(t));
      }
      r.level.requests.clear();
    }
  };
  // Five seconds with the guard standing: the objective is up, marked at the outpost, and the mission runs on.
  step(100);
  EXPECT_TRUE(r.vm.errors.empty()) << r.vm.errors.front();
  EXPECT_EQ(m.state, MissionState::Playing);
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(m.objectives.size(), 1u);
  EXPECT_EQ(m.objectives.at(1).state, "active");
  EXPECT_EQ(m.objectives.at(1).text, "Clear the outpost of its guard");
  EXPECT_EQ(m.objectives.at(1).position, (std::optional<Vec3>{Vec3{256, 0, 0}}));
  EXPECT_EQ(m.current_objective, 1);
  EXPECT_NE(r.level.dvars.at("mis_01"), "2");
  ASSERT_TRUE(guard);
  lvl::level_damage_torso_upper(r.level, r.vm, *guard, 1000, lvl::PLAYER_ID, {}, {});
  step(20);
  EXPECT_TRUE(r.vm.errors.empty()) << r.vm.errors.front();
  // The guard's goal, the player's two guns: the level forwards them as calls;
  // the blur clears a second in.
  EXPECT_EQ(kinds, (std::vector<std::string>{"SpawnAi", "Call", "Objective", "ObjectiveCurrent", "Blur", "Shellshock",
                                             "Call", "Call", "Call", "Call", "LoopFx", "Blur", "Objective", "Print",
                                             "MissionSuccess"}));
  EXPECT_EQ(m.objectives.at(1).state, "done");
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

// The common zone's weapons and animations reach the level beside the
// level zone's own: its guns become actor weapons after the level's, and its
// clips are the level's animations.
TEST(LevelScripts, TheCommonZonesWeaponsAndAnimationsAreTheLevels) {
  auto zone = drelk::drelk_read_zone(sample_install::campaign_level_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  // Sample zones stand in for "common": the shared zone holds guns, the map's clips.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    const char* weapon;
    const char* clip;
  };
  const Case cases[] = {
      {"guns", sample_install::common_mp_zone_image(), "ak47_mp", nullptr},
      {"clips", sample_install::map_zone_image(), nullptr, "pb_stand_alert"},
  };
  for (const Case& c : cases) {
    auto common = drelk::drelk_read_zone(c.image);
    ASSERT_TRUE(common) << common.error().to_string();
    LevelStartInputs in;
    in.level_zone = &*zone;
    in.zones = std::span<const drelk::Zone>(&*zone, 1);
    in.common.scripts.push_back({"maps/sp_other.lsc", "main() {}"});
    in.common.zone = std::make_shared<const drelk::Zone>(std::move(*common));
    in.level = "sp_other";
    const auto built = build_level_runner(in, 0);
    ASSERT_TRUE(built) << built.error().to_string();
    const LevelRunner& r = *built->first;
    EXPECT_TRUE(r.level.weapon_defs.contains("sample_launcher")) << c.name;  // the level's own
    if (c.weapon) {
      EXPECT_TRUE(r.level.weapon_defs.contains(c.weapon)) << c.name;
      EXPECT_TRUE(r.weapon_fire_sounds.contains(c.weapon)) << c.name;
    }
    if (c.clip) {
      ASSERT_TRUE(r.level.anim_source) << c.name;
      EXPECT_TRUE(r.level.anim_source->info(c.clip)) << c.name;
    }
  }
}

// The level start appends the common zone to the loaded content, so a
// lookup through the content finds what only it holds; the level's
// animations are the common zone's and the level zone's, no other loaded
// zone's; the weapons are read from every zone but the shared one.
TEST(LevelStart, TheCommonZoneJoinsTheContentAndTheIndexTakesTheCommonAndLevelZones) {
  auto level = drelk::drelk_read_zone(sample_install::campaign_level_zone_image());
  auto shared = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  auto other = drelk::drelk_read_zone(sample_install::map_zone_image());
  auto common = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(level && shared && other && common);
  const std::size_t common_assets = common->assets.size();
  eng::World world;
  world.insert_resource(eng::Time{});
  Campaign c = playing();
  c.mission.level = "sp_other";
  world.insert_resource(std::move(c));
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*level));
  zones->push_back(std::move(*shared));
  zones->push_back(std::move(*other));
  world.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
  auto& host = world.insert_resource(ScriptRunnerState{});
  auto common_zone = std::make_shared<const drelk::Zone>(std::move(*common));
  host.job.start(
      [common_zone] {
        CommonZoneScripts out;
        out.scripts.push_back({"maps/sp_other.lsc", "main() {}"});
        out.zone = common_zone;
        return base::Result<CommonZoneScripts>(std::move(out));
      },
      {.owner = "test"});
  host.job.wait();
  campaign_level_start(world);

  const auto& content = world.resource<content::Content>();
  ASSERT_EQ(content.zone_count(), 4u);
  EXPECT_EQ(content.zone(3).assets.size(), common_assets) << "the common zone is listed last";
  const auto& state = world.resource<ScriptRunnerState>();
  EXPECT_FALSE(state.job.pending());
  ASSERT_TRUE(state.runner);
  const LevelRunner& r = *state.runner;
  EXPECT_TRUE(r.level.weapon_defs.contains("sample_launcher")) << "the level's own";
  EXPECT_TRUE(r.level.weapon_defs.contains("ak47_mp")) << "the common zone's";
  ASSERT_TRUE(r.level.anim_source);
  EXPECT_FALSE(r.level.anim_source->info("pb_stand_alert")) << "a clip only another loaded zone holds is not the level's";
}

TEST(LevelScripts, ALevelWithoutMainIsAnError) {
  LevelStartInputs in;
  in.common.scripts.push_back({"maps/sp_other.lsc", "helper() {}"});
  in.level = "sp_other";
  const auto built = build_level_runner(in, 0);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().to_string(), "maps/sp_other.lsc has no main");
}

// The note-trace filter goes to the new level: a dancer's notes reach the
// trace when their names hold the filter's text; without a filter none do.
TEST(LevelScripts, TheNoteTraceFilterPicksTheTracedNotes) {
  struct Case {
    std::optional<std::string> filter;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}},
      {"footstep", {"1.0s ent 100000 (dancer) notify danced footstep_left"}},
      {"danced",
       {"1.0s ent 100000 (dancer) notify danced footstep_left", "1.0s ent 100000 (dancer) notify danced fire",
        "1.0s ent 100000 (dancer) notify danced end"}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases) {
    LevelStartInputs in;
    in.common.scripts.push_back({"maps/sp_other.lsc", "main() {}"});
    in.level = "sp_other";
    in.note_filter = c.filter;
    const auto built = build_level_runner(in, 0);
    ASSERT_TRUE(built) << built.error().to_string();
    LevelRunner& r = *built->first;
    EXPECT_EQ(r.level.notetrack_filter, c.filter);
    lvl::LevelEntity dancer = lvl::level_entity_new("script_model", {0, 0, 0});
    dancer.model = "dancer";
    lvl::AnimSlot dance;
    dance.name = "dance";
    dance.notetracks = {{"footstep_left", 0.25f}, {"fire", 0.5f}};
    dance.notify = "danced";
    dancer.anim = dance;
    lvl::level_store_entity(r.level, std::move(dancer));
    lvl::level_think_frame(r.level, r.vm, 1.0);
    EXPECT_EQ(r.level.trace_lines, c.lines) << c.filter.value_or("(none)");
  }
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

// What the player's firing of a level weapon reads: the player's fire sound
// before the other one, the projectile's blast even at radius 0, the
// turret's blast sound falling back to the player's fire sound only, and
// the turret bullet's damage from "damage" (at least 20).
TEST(ActorWeapons, WhatThePlayersFiringReads) {
  namespace tw = testing::drelk;
  tw::ZoneWriter w;
  w.script_strings({""});
  std::vector<tw::AssetEntry> entries{{7}, {7}, {7}, {23}, {23}, {23}};
  const auto slots = w.asset_list(entries);
  for (const char* name : {"weap_fire_npc", "weap_fire_plr", "flare_pop"}) {
    tw::GenStruct alias("snd_alias_list_t");
    alias.text("aliasName", name).i32("count", 0);
    tw::write_generic_asset(w, {7, alias});
  }
  tw::GunNumbers n;
  n.damage = 45;
  tw::GenStruct both = tw::weapon_def("flare_gun", n, 0, 0);
  both.u32("fireSound", tw::ref(slots[0])).u32("fireSoundPlayer", tw::ref(slots[1]));
  // The projectile's explosion sound is an alias name held inline in the
  // record ("projExplosionSound", its "name", its "soundName"), not a link.
  auto blast_sound = [](const char* alias) {
    tw::GenStruct name("snd_alias_list_name");
    name.text("soundName", alias);
    return tw::GenData::of_structs({name});
  };
  both.point("projExplosionSound::name", blast_sound("flare_pop"));
  both.i32("iExplosionRadius", 0);
  tw::write_generic_asset(w, {23, both});
  n.damage = 10;
  tw::GenStruct npc_only = tw::weapon_def("npc_gun", n, 0, 0);
  npc_only.u32("fireSound", tw::ref(slots[0]));
  tw::write_generic_asset(w, {23, npc_only});
  n.damage = 10;
  tw::GenStruct player_only = tw::weapon_def("mortar_gun", n, 0, 0);
  player_only.u32("fireSoundPlayer", tw::ref(slots[1])).i32("iExplosionRadius", 120);
  player_only.i32("iExplosionInnerDamage", 50).i32("iExplosionOuterDamage", 200);
  player_only.point("projExplosionSound::name", blast_sound("mortar_boom"));
  tw::write_generic_asset(w, {23, player_only});
  auto image = w.image();
  auto zone = drelk::drelk_read_zone(image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  const std::vector<drelk::Zone> zones{*zone};
  const ActorWeapons read = actor_weapons_from_zones(zones);

  struct Case {
    const char* weapon;
    const char* fire;          // the scripted gun's and the turret's fire sound
    const char* turret_blast;  // the turret's blast sound
    float damage;              // a turret bullet's
    const char* blast_sound;   // the projectile's
    float radius;
  };
  const Case cases[] = {
      {"flare_gun", "weap_fire_plr", "flare_pop", 45, "flare_pop", 0},
      {"npc_gun", "weap_fire_npc", "", 20, "", 0},
      {"mortar_gun", "weap_fire_plr", "mortar_boom", 20, "mortar_boom", 120},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read.player_use.contains(c.weapon)) << c.weapon;
    const WeaponPlayerUse& use = read.player_use.at(c.weapon);
    EXPECT_EQ(use.fire_sound, c.fire) << c.weapon;
    const TurretSounds sounds = turret_sounds(use);
    EXPECT_EQ(sounds.fire, c.fire) << c.weapon;
    EXPECT_EQ(sounds.blast, c.turret_blast) << c.weapon;
    EXPECT_EQ(turret_bullet_damage(use), c.damage) << c.weapon;
    EXPECT_EQ(use.blast.sound, c.blast_sound) << c.weapon;
    EXPECT_EQ(use.blast.radius, c.radius) << c.weapon;
  }
  EXPECT_EQ(read.player_use.at("mortar_gun").blast.inner, 50.0f);
  EXPECT_EQ(read.player_use.at("mortar_gun").blast.outer, 200.0f);
  // The level's own record of the weapon carries the same blast sound.
  ASSERT_TRUE(read.defs.at("mortar_gun").explosion);
  EXPECT_EQ(read.defs.at("mortar_gun").explosion->sound, "mortar_boom");
  EXPECT_FALSE(read.defs.at("flare_gun").explosion);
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


// Harnak's weapon names with their suffixes and attachments in the name.
TEST(PlayerGuns, HarnaksWeaponNames) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::string>> gun;
  };
  using P = std::pair<std::string, std::string>;
  const Case cases[] = {
      {"m4m203_silencer", P{"m4:gl+silencer", "M4A1"}},
      {"M4_SILENCER_MP", P{"m4:silencer", "M4A1"}},
      {"ak47_grenadier", P{"ak47:gl", "AK-47"}},
      {"mp5_reflex_silencer", P{"mp5:silencer+reflex", "MP5"}},
      {"m14_scoped", P{"m21:", "M21"}},
      {"m60_mp", P{"m60e4:", "M60E4"}},
      {"g36c", P{"g36c:reflex", "G36C"}},
      {"g36c_mp", P{"g36c:", "G36C"}},
      {"m40a3", P{"m40a3:", "R700"}},
      {"usp_silencer", P{"usp:silencer", "USP .45"}},
      {"rpg_mp", std::nullopt},
      {"fraggrenade", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto gun = parse_weapon_with_attachments(c.name);
    ASSERT_EQ(gun.has_value(), c.gun.has_value()) << c.name;
    if (!gun) continue;
    EXPECT_EQ(gun->spec, c.gun->first) << c.name;
    EXPECT_EQ(gun->label, c.gun->second) << c.name;
  }
  // The script's guns by Harnak's names: a rifle first, then a pistol.
  EXPECT_EQ(player_guns_from_script(std::vector<std::string>{"beretta", "m4_silencer", "fraggrenade"}),
            (std::vector<std::string>{"m4_silencer", "beretta"}));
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

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

// A bare game world with the player's pawn and the level runner's state,
// into which the level's requests of one frame are drained.
struct DrainWorld {
  eng::World world;
  LevelRunner r{0.0f, true};
  eng::Entity player;
  Campaign campaign = playing();

  DrainWorld() {
    world.insert_resource(eng::Time{});
    world.init_resource<grenades::Pending>();
    world.init_resource<grenades::GrenadeDefs>();
    player = world.spawn(eng::Transform{}, movement::ViewAngles{});
  }
  void drain(std::vector<lvl::LevelRequest> requests) {
    drain_level_requests(world, r, player, &campaign, requests, 0.0f);
    world.apply_commands();
  }
  eng::Entity pawn(std::uint64_t id) const { return r.ent_by_id.at(id); }
  void script_field(std::uint64_t id, std::string_view field, std::string_view text) {
    const lsc::ScriptValue obj = lsc::vm::vm_entity_object_or_new(r.vm, id);
    lsc::vm::vm_set_field(r.vm, obj.obj(), field, lsc::vm_str_value(text));
  }
};

lvl::LevelRequest spawn_ai(std::uint64_t ai, std::string team, std::string classname, std::string model) {
  lvl::req::SpawnAi s;
  s.ai = ai;
  s.origin = {100, 200, 0};
  s.angles = {0, 90, 0};
  s.team = std::move(team);
  s.classname = std::move(classname);
  s.model = std::move(model);
  return s;
}

lvl::LevelRequest call(std::uint64_t ent, std::string name, std::vector<lsc::ScriptValue> args) {
  return lvl::req::Call{ent, std::move(name), std::move(args)};
}

lsc::ScriptValue vec(float x, float y, float z) { return lsc::ScriptValue::of_vector(x, y, z); }

// Each actor the level spawns becomes a pawn named for its class and id,
// carrying the gun its script gives it (else its class name's), a target
// name when it is not allied, and the body of its model with the weapon
// models attached to it in the same frame.
TEST(ScriptActors, SpawnedPawnsNamedArmedAndDressed) {
  struct Case {
    const char* name;
    std::uint64_t ai;
    const char* team;
    const char* classname;
    const char* model;
    std::optional<const char*> weapon_field, targetname_field;
    const char* pawn_name;
    combat::Team pawn_team;
    const char* gun;
    std::optional<std::string> actor_target;  // none: no campaign::Actor
    std::optional<std::vector<std::string>> body;
  };
  using Models = std::vector<std::string>;
  const Case cases[] = {
      {"axis with script weapon and body", 100001, "axis", "actor_axis_rifle", "body_a", "mp5_sp", "guards",
       "Sentry 1", combat::Team::Axis, "mp5:", "guards", Models{"body_a", "weapon_mp5"}},
      {"no script object", 100002, "axis", "actor_axis_ak47", "", std::nullopt, std::nullopt, "Gunner 2",
       combat::Team::Axis, "ak47:", "", std::nullopt},
      {"empty weapon field takes the class", 100003, "axis", "actor_axis_rpd", "body_b", "", std::nullopt,
       "Rifleman 3", combat::Team::Axis, "rpd:", "", Models{"body_b", "weapon_mp5"}},
      {"allies", 101234, "allies", "actor_ally_rifle", "", "m4", "friends", "DEZ 234", combat::Team::Allies, "m4:",
       std::nullopt, std::nullopt},
      {"Allies is not allied", 100004, "Allies", "actor_ally_rifle", "", std::nullopt, std::nullopt, "DEZ 4",
       combat::Team::Axis, "ak47:", "", std::nullopt},
  };
  for (const Case& c : cases) {
    DrainWorld w;
    if (c.weapon_field) w.script_field(c.ai, "weapon", *c.weapon_field);
    if (c.targetname_field) w.script_field(c.ai, "targetname", *c.targetname_field);
    // Weapon models attached before the spawn in the same frame; other attachments are no weapons.
    w.drain({call(c.ai, "attach", {lsc::vm_str_value("weapon_mp5"), lsc::vm_str_value("tag_weapon_right")}),
             call(c.ai, "attach", {lsc::vm_str_value("head_a"), lsc::vm_str_value("j_head")}),
             call(c.ai + 1, "attach", {lsc::vm_str_value("weapon_rpd")}),
             spawn_ai(c.ai, c.team, c.classname, c.model)});
    ASSERT_TRUE(w.r.ent_by_id.contains(c.ai)) << c.name;
    const eng::Entity pawn = w.pawn(c.ai);
    EXPECT_EQ(w.r.script_ents.at(pawn), c.ai) << c.name;
    EXPECT_EQ(w.world.get<ScriptEnt>(pawn)->id, c.ai) << c.name;
    EXPECT_EQ(w.world.get<combat::Pawn>(pawn)->name, c.pawn_name) << c.name;
    EXPECT_EQ(w.world.get<combat::Pawn>(pawn)->team, c.pawn_team) << c.name;
    const auto* cls = w.world.get<loadout::PawnClass>(pawn);
    ASSERT_TRUE(cls) << c.name;
    ASSERT_EQ(cls->guns.size(), 2u) << c.name;
    EXPECT_EQ(cls->guns[0].spec, c.gun) << c.name;
    EXPECT_EQ(cls->guns[1].spec, "beretta:") << c.name;
    const auto* actor = w.world.get<Actor>(pawn);
    EXPECT_EQ(actor ? std::optional(actor->targetname) : std::nullopt, c.actor_target) << c.name;
    if (actor) {
      EXPECT_FALSE(actor->awake) << c.name;
    }
    const auto* body = w.world.get<thirdperson::BodyModels>(pawn);
    EXPECT_EQ(body ? std::optional(body->models) : std::nullopt, c.body) << c.name;
    if (body) {
      EXPECT_FALSE(body->dressed) << c.name;
    }
    // The spawn stands where the level put it, facing its yaw.
    const glm::vec3 at = w.world.get<eng::Transform>(pawn)->translation;
    EXPECT_NEAR(at.x, 2.54f, 1e-4f) << c.name;
    EXPECT_NEAR(at.z, -5.08f, 1e-4f) << c.name;
    EXPECT_NEAR(w.world.get<movement::ViewAngles>(pawn)->yaw, 0.0f, 1e-5f) << c.name;
  }
}

// An actor's shots: the hit roll (accuracy 10 is capped at a chance of
// 0.95), a hit on the player as a damage message from the shooter's pawn
// with its gun; shots at another actor send no damage message.
TEST(ScriptActors, ShotsAtThePlayerAndAtActors) {
  struct Weapon {
    const char* level, *game;
  };
  const Weapon weapons[] = {{"mp5_sp", "mp5_mp"}, {"AK47", "ak47_mp"}, {"rpd", "rpd_mp"}, {"m1garand", "ak47_mp"}};
  for (const Weapon& wp : weapons) EXPECT_EQ(actor_hit_weapon(wp.level), wp.game) << wp.level;

  DrainWorld w;
  w.world.add_message<combat::Damage>();
  w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", ""), spawn_ai(100001, "allies", "actor_ally_rifle", "")});
  auto shots = [&](std::uint64_t shooter, std::uint64_t target, int n) {
    std::vector<lvl::LevelRequest> out;
    for (int i = 0; i < n; ++i) out.push_back(lvl::req::Shoot{shooter, target, {0, 0, 0}, "mp5_sp", 10.0f});
    return out;
  };
  std::vector<combat::Damage> hits;
  auto collect = [&] {
    for (const combat::Damage& d : w.world.read<combat::Damage>()) hits.push_back(d);
  };
  w.drain(shots(100000, lvl::PLAYER_ID, 400));
  collect();
  EXPECT_GT(hits.size(), 350u);  // about 380 of 400
  EXPECT_LT(hits.size(), 400u);
  for (const combat::Damage& d : hits) {
    EXPECT_EQ(d.victim, w.player);
    EXPECT_EQ(d.weapon, "mp5_mp");
    EXPECT_EQ(d.attacker, std::optional(w.pawn(100000)));
    EXPECT_FLOAT_EQ(d.amount, 20.0f);
  }
  // A shooter without a pawn still hits, from no one.
  hits.clear();
  w.drain(shots(5, lvl::PLAYER_ID, 20));
  collect();
  ASSERT_FALSE(hits.empty());
  EXPECT_FALSE(hits.front().attacker);
  // Shots at an actor send no damage message.
  hits.clear();
  w.drain(shots(100000, 100001, 20));
  collect();
  EXPECT_TRUE(hits.empty());
}

// The level clock keeps its milliseconds late in a long session: the start
// and the engine's elapsed time are taken whole, not as 32-bit floats.
TEST(ScriptRunner, LevelClockKeepsMillisecondsLateInARun) {
  for (const double start : {0.0, 3600.0, 200000.0}) {
    eng::Time time;
    time.set_max_delta(eng::from_secs(1e6));
    time.advance_virtual(eng::from_secs(start));
    const LevelRunner r{time.elapsed_secs_f64(), true};
    for (int ms = 1; ms <= 3; ++ms) {
      time.advance_virtual(eng::from_secs(0.001));
      EXPECT_NEAR(level_clock(time, r), ms * 0.001, 1e-6) << start;
    }
  }
}

// An actor's hit on another actor of the level lands on its record with the
// shooter as attacker and the means of the shooter's weapon class.
TEST(ScriptActors, ShotsAtActorsCarryTheWeaponsMeans) {
  struct Case {
    const char* weapon;
    const char* weapon_class;  // null: no weapon entry
    const char* means;
  };
  const Case cases[] = {{"Beretta", "pistol", "MOD_PISTOL_BULLET"},
                        {"rpg", "rocketlauncher", "MOD_PROJECTILE_SPLASH"},
                        {"mp5_sp", "smg", "MOD_RIFLE_BULLET"},
                        {"unknown", nullptr, "MOD_RIFLE_BULLET"}};
  for (const Case& c : cases) {
    DrainWorld w;
    w.world.add_message<combat::Damage>();
    if (c.weapon_class) w.r.level.weapon_defs[base::to_ascii_lower(c.weapon)].weapon_class = c.weapon_class;
    for (std::uint64_t id : {100000ull, 100001ull}) {
      lvl::LevelEntity e = lvl::level_entity_new("actor_axis_rifle", {0, 0, 0});
      e.kind = lvl::EntityKind::Actor;
      e.alive = true;
      e.health = e.maxhealth = 100000;
      lvl::level_store_entity_as(w.r.level, std::move(e), id);
    }
    w.script_field(100001, "damagemod", "none");
    std::vector<lvl::LevelRequest> shots;
    for (int i = 0; i < 40; ++i) shots.push_back(lvl::req::Shoot{100000, 100001, {10, 0, 0}, c.weapon, 10.0f});
    w.drain(shots);
    const lvl::LevelEntity* target = lvl::level_entity_record(w.r.level, 100001);
    ASSERT_TRUE(target) << c.weapon;
    EXPECT_LT(target->health, 100000) << c.weapon;
    const auto obj = lsc::vm::vm_entity_object(w.r.vm, 100001);
    ASSERT_TRUE(obj) << c.weapon;
    EXPECT_EQ(lsc::vm_value_to_text(lsc::vm::vm_get_field(w.r.vm, *obj, "damagemod")), c.means) << c.weapon;
    EXPECT_EQ(lsc::vm_value_to_text(lsc::vm::vm_get_field(w.r.vm, *obj, "damagelocation")), "torso_upper") << c.weapon;
  }
}

// The menus that the game does not show: the axis and difficulty menus are
// answered "continue" at once, any other waits for the developer driver.
TEST(ScriptPlayer, MenusTheGameDoesNotShow) {
  struct Case {
    const char* menu;
    const char* answer;  // empty: no response
  };
  const Case cases[] = {{"main_invert_axis", "main_invert_axis continue"},
                        {"Invert_Axis_Yes", ""},
                        {"select_difficulty", "select_difficulty continue"},
                        {"select_difficulty_2", ""},
                        {"briefing", ""}};
  for (const Case& c : cases) {
    LevelStartInputs in;
    in.common.scripts.push_back({"maps/sp_other.lsc", R"(main() {
  p = getent("player", "classname");
  p waittill("menuresponse", menu, response);
  level.answer = menu + " " + response;
})"});
    in.level = "sp_other";
    const auto built = build_level_runner(in, 0);
    ASSERT_TRUE(built) << built.error().to_string();
    LevelRunner& r = *built->first;
    lsc::vm::vm_run_frame(r.vm, r.level, 0.0);
    eng::World world;
    world.insert_resource(eng::Time{});
    const eng::Entity player = world.spawn(eng::Transform{}, movement::ViewAngles{});
    Campaign campaign = playing();
    const std::vector<lvl::LevelRequest> open = {lvl::req::Call{lvl::PLAYER_ID, "openmenu", {lsc::vm_str_value(c.menu)}}};
    drain_level_requests(world, r, player, &campaign, open, 0.0f);
    lsc::vm::vm_run_frame(r.vm, r.level, 0.1);
    const lsc::ScriptValue answer = lsc::vm::vm_get_field(r.vm, r.vm.level_obj, "answer");
    EXPECT_EQ(answer.is_undefined() ? std::string() : lsc::vm_value_to_text(answer), c.answer) << c.menu;
  }
}

// A script sound plays on the staged model of its entity, else on its actor's
// pawn (following either as it moves), without a place for the player, and
// at its point for any other entity or none.
TEST(ScriptSounds, OnTheirEntityWithoutAPlaceOrAtTheirPoint) {
  DrainWorld w;
  w.world.init_resource<audio::Sfx>();
  w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", "")});
  const eng::Entity staged = w.world.spawn(eng::Transform::from_translation({5, 6, 7}));
  w.r.model_ents[100001] = staged;
  const eng::Entity pawn = w.pawn(100000);
  const eng::Entity gone = w.world.spawn(eng::Transform{});
  w.world.despawn(gone);
  w.r.model_ents[100003] = gone;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> ent;
    std::optional<eng::Entity> on;
    std::optional<glm::vec3> at;
  };
  const glm::vec3 point = level_to_game({10, 20, 30});
  const Case cases[] = {{"staged model", 100001, staged, std::nullopt},
                        {"actor's pawn", 100000, pawn, std::nullopt},
                        {"player", lvl::PLAYER_ID, std::nullopt, std::nullopt},
                        {"entity without a game entity", 100002, std::nullopt, point},
                        {"staged model that is gone", 100003, std::nullopt, point},
                        {"no entity", std::nullopt, std::nullopt, point}};
  for (const Case& c : cases) {
    w.world.resource_mut<audio::Sfx>().requests.clear();
    w.drain({lvl::req::PlaySound{c.ent, "alias", {10, 20, 30}, false, std::nullopt}});
    const auto& requests = w.world.resource<audio::Sfx>().requests;
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].name, "alias") << c.name;
    EXPECT_EQ(requests[0].entity, c.on) << c.name;
    EXPECT_EQ(requests[0].position.has_value(), c.at.has_value()) << c.name;
    if (requests[0].position && c.at) {
      EXPECT_NEAR(glm::length(*requests[0].position - *c.at), 0.0f, 1e-5f) << c.name;
    }
  }
}

// A looped script sound repeats until the scripts stop it: it plays on a
// carrier of its own (on the pawn, at the point, or unplaced for the player),
// which "stoploopsound", a newer loop of the entity or its deletion despawns.
TEST(ScriptSounds, ALoopedSoundLoopsUntilStopped) {
  DrainWorld w;
  w.world.init_resource<audio::Sfx>();
  w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", "")});
  const eng::Entity pawn = w.pawn(100000);
  struct Case {
    const char* name;
    std::optional<std::uint64_t> ent;
    std::optional<eng::Entity> parent;  // the carrier's parent
    bool flat;
  };
  const Case cases[] = {{"actor's pawn", 100000, pawn, false},
                        {"player", lvl::PLAYER_ID, std::nullopt, true},
                        {"entity without a game entity", 100002, std::nullopt, false},
                        {"no entity", std::nullopt, std::nullopt, false}};
  for (const Case& c : cases) {
    auto& requests = w.world.resource_mut<audio::Sfx>().requests;
    requests.clear();
    w.drain({lvl::req::PlaySound{c.ent, "hum", {10, 20, 30}, true, std::nullopt}});
    ASSERT_EQ(w.world.resource<audio::Sfx>().requests.size(), 1u) << c.name;
    const audio::SfxRequest sound = w.world.resource<audio::Sfx>().requests[0];
    EXPECT_TRUE(sound.loop) << c.name;
    EXPECT_EQ(sound.flat, c.flat) << c.name;
    ASSERT_TRUE(sound.entity) << c.name;
    const eng::Entity carrier = *sound.entity;
    ASSERT_TRUE(w.r.loop_sounds.contains(c.ent)) << c.name;
    EXPECT_EQ(w.r.loop_sounds.at(c.ent), carrier) << c.name;
    const auto* link = w.world.get<eng::ChildOf>(carrier);
    EXPECT_EQ(link ? std::optional(link->parent) : std::nullopt, c.parent) << c.name;
    // A newer loop of the same entity replaces it; a stop ends that one.
    w.drain({lvl::req::PlaySound{c.ent, "hum", {10, 20, 30}, true, std::nullopt}});
    EXPECT_FALSE(w.world.is_alive(carrier)) << c.name;
    const eng::Entity newer = w.r.loop_sounds.at(c.ent);
    if (c.ent) {
      w.drain({lvl::req::StopSound{*c.ent}});
      EXPECT_FALSE(w.world.is_alive(newer)) << c.name;
      EXPECT_FALSE(w.r.loop_sounds.contains(c.ent)) << c.name;
    }
  }
  // A plain sound asks for no loop; deleting an entity ends its loop.
  w.world.resource_mut<audio::Sfx>().requests.clear();
  w.drain({lvl::req::PlaySound{100000, "shot", {0, 0, 0}, false, std::nullopt}});
  EXPECT_FALSE(w.world.resource<audio::Sfx>().requests.at(0).loop);
  w.drain({lvl::req::PlaySound{100000, "hum", {0, 0, 0}, true, std::nullopt}});
  const eng::Entity on_pawn = w.r.loop_sounds.at(100000);
  w.drain({lvl::req::Delete{100000}});
  EXPECT_FALSE(w.world.is_alive(on_pawn));
  EXPECT_FALSE(w.r.loop_sounds.contains(100000));
}

// Teleports, goals and snaps of the level's actors move their pawns; calls
// on entities without a pawn or without vector arguments change nothing.
TEST(ScriptActors, CallsMovePawnsAndSetGoals) {
  constexpr float kInch = 0.0254f;
  DrainWorld w;
  w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", "")});
  const eng::Entity pawn = w.pawn(100000);
  auto at = [&] { return w.world.get<eng::Transform>(pawn)->translation; };
  auto yaw = [&] { return w.world.get<movement::ViewAngles>(pawn)->yaw; };
  auto expect_at = [&](glm::vec3 want, const char* what) {
    EXPECT_NEAR(at().x, want.x, 1e-4f) << what;
    EXPECT_NEAR(at().y, want.y, 1e-4f) << what;
    EXPECT_NEAR(at().z, want.z, 1e-4f) << what;
  };

  w.drain({call(100000, "teleport", {vec(10, 20, 30), vec(0, 180, 0)})});
  expect_at({10 * kInch, 31 * kInch, -20 * kInch}, "teleport raises the pawn an inch");
  EXPECT_NEAR(yaw(), 90.0f * 0.017453292f, 1e-5f);
  w.drain({call(100000, "setorigin", {lsc::ScriptValue::of_int(0), vec(0, 0, 0)}),
           call(100000, "forceteleport", {vec(40, 0, 0), lsc::ScriptValue::of_int(3)})});
  expect_at({40 * kInch, kInch, 0}, "angles without a position do nothing; a position alone keeps the yaw");
  EXPECT_NEAR(yaw(), 90.0f * 0.017453292f, 1e-5f);
  w.drain({call(100001, "teleport", {vec(500, 0, 0)})});  // no pawn
  expect_at({40 * kInch, kInch, 0}, "another entity's teleport");

  // A goal within 8 inches of the one walked to keeps it and its route; 9 inches replaces both.
  w.drain({call(100000, "setgoalpos", {vec(100, 0, 0)})});
  ASSERT_TRUE(w.world.has<Goal>(pawn));
  w.world.get_mut<Goal>(pawn)->path = {4, 5};
  w.drain({call(100000, "setgoalpos", {vec(105, 0, 0)})});
  EXPECT_EQ(w.world.get<Goal>(pawn)->path, (std::vector<std::uint32_t>{4, 5}));
  EXPECT_NEAR(w.world.get<Goal>(pawn)->goal.x, 100 * kInch, 1e-5f);
  w.drain({call(100000, "setgoalpos", {vec(109, 0, 0)})});
  EXPECT_TRUE(w.world.get<Goal>(pawn)->path.empty());
  EXPECT_NEAR(w.world.get<Goal>(pawn)->goal.x, 109 * kInch, 1e-5f);
  EXPECT_NEAR(w.world.get<Goal>(pawn)->goal.y, 0.0f, 1e-6f);  // goals are not raised

  // An unlink or an assignment to the origin snaps the pawn to its record.
  lvl::LevelEntity rec = lvl::level_entity_new("actor_axis_rifle", {0, -50, 8});
  lvl::level_store_entity_as(w.r.level, rec, 100000);
  w.drain({call(100000, "unlink", {})});
  expect_at({0, 9 * kInch, 50 * kInch}, "unlink");
  lvl::level_set_entity_origin(w.r.level, 100000, {16, 0, 0});
  w.drain({call(100000, "field:origin", {vec(16, 0, 0)})});
  expect_at({16 * kInch, kInch, 0}, "origin field");

  // The actor's pawn goes with its record.
  w.drain({lvl::req::Delete{100000}});
  EXPECT_FALSE(w.world.is_alive(pawn));
  EXPECT_TRUE(w.r.ent_by_id.empty());
  EXPECT_TRUE(w.r.script_ents.empty());
}

// An actor whose record died stops: its goal goes, its walking input is let
// go and it is frozen, while a living actor walking to its goal keeps both.
TEST(ScriptActors, ADeadActorsPawnStopsWalkingToItsGoal) {
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead" : "alive");
    DrainWorld w;
    w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", "")});
    lvl::LevelEntity rec = lvl::level_entity_new("actor_axis_rifle", {0, 0, 0});
    rec.alive = !dead;
    lvl::level_store_entity_as(w.r.level, rec, 100000);
    w.drain({call(100000, "setgoalpos", {vec(400, 0, 0)})});
    const eng::Entity pawn = w.pawn(100000);
    ASSERT_TRUE(w.world.has<Goal>(pawn));
    w.world.insert(pawn, movement::MoveInput{});
    w.world.get_mut<movement::MoveInput>(pawn)->forward = 1.0f;
    w.world.get_mut<movement::MoveInput>(pawn)->sprint = true;
    actors_follow_records(w.world, w.r);
    w.world.apply_commands();
    EXPECT_EQ(w.world.has<Goal>(pawn), !dead);
    EXPECT_EQ(w.world.has<movement::Frozen>(pawn), dead);
    const auto* input = w.world.get<movement::MoveInput>(pawn);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->forward, dead ? 0.0f : 1.0f);
    EXPECT_EQ(input->sprint, !dead);
  }
}

// A level actor of the other side that dies in the level after the player
// hurt it is the player's kill, counted once however long it lies there; an
// allied actor, or one the player never hurt, is none.
TEST(ScriptActors, AHostileActorThePlayerHurtCountsOnceAsAKill) {
  struct Case {
    const char* what;
    const char* team;
    bool hurt;
    std::uint32_t kills;
  };
  for (const Case& c : {Case{"axis, hurt", "axis", true, 1}, Case{"axis, never hurt", "axis", false, 0},
                        Case{"allies, hurt", "allies", true, 0}}) {
    SCOPED_TRACE(c.what);
    DrainWorld w;
    w.drain({spawn_ai(100000, c.team, "actor_axis_rifle", "")});
    lvl::LevelEntity rec = lvl::level_entity_new("actor_axis_rifle", {0, 0, 0});
    rec.alive = false;
    lvl::level_store_entity_as(w.r.level, rec, 100000);
    if (c.hurt) w.r.hurt_by_player.insert(100000);
    Campaign campaign;
    for (int frame = 0; frame < 3; ++frame) actors_follow_records(w.world, w.r, &campaign);
    EXPECT_EQ(campaign.kills, c.kills);
  }
}

// A thrown grenade leaves from the staged model or the pawn of its entity
// with the frag's fuse (3.5 s without a definition); without a thrower or
// without two vectors nothing is thrown.
TEST(ScriptActors, ThrownGrenades) {
  constexpr float kInch = 0.0254f;
  DrainWorld w;
  w.drain({spawn_ai(100000, "axis", "actor_axis_rifle", "")});
  const eng::Entity staged = w.world.spawn(eng::Transform{});
  w.r.model_ents[7] = staged;
  auto& time = w.world.resource_mut<eng::Time>();
  for (int i = 0; i < 8; ++i) time.advance_virtual(std::chrono::milliseconds(250));
  time.view_virtual();
  ASSERT_FLOAT_EQ(time.elapsed_secs(), 2.0f);
  w.drain({call(100000, "throwgrenade", {vec(0, 100, 50), vec(10, 0, 20)}),
           call(lvl::PLAYER_ID, "throwgrenade", {vec(0, 0, 0), vec(1, 0, 0)}),
           call(100000, "throwgrenade", {vec(0, 100, 50)}),
           call(42, "throwgrenade", {vec(0, 0, 0), vec(1, 0, 0)})});
  auto& throws = w.world.resource_mut<grenades::Pending>().throws;  // read before any resource is added
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_EQ(throws[0].thrower, w.pawn(100000));
  EXPECT_NEAR(throws[0].position.y, 50 * kInch, 1e-5f);  // not raised
  EXPECT_NEAR(throws[0].position.z, -100 * kInch, 1e-5f);
  EXPECT_NEAR(throws[0].velocity.x, 10 * kInch, 1e-5f);
  EXPECT_NEAR(throws[0].velocity.y, 20 * kInch, 1e-5f);
  EXPECT_FLOAT_EQ(throws[0].explode_at, 5.5f);
  EXPECT_EQ(throws[0].kind, 0);
  throws.clear();

  grenades::GrenadeDefs defs;
  defs.kinds[grenades::GrenadeKind::Frag].fuse = 2.0f;
  w.world.insert_resource(std::move(defs));
  w.drain({call(7, "throwgrenade", {vec(0, 0, 0), vec(0, 0, 0)})});
  const auto& again = w.world.resource<grenades::Pending>().throws;
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].thrower, staged);
  EXPECT_FLOAT_EQ(again[0].explode_at, 4.0f);
}


// A level's looped effect that burns is a fire on its carrier entity: the
// fire lights and embers find it there; another effect is no fire.
TEST(ScriptEffects, ALoopedFireEffectRegistersAFireOnItsCarrier) {
  DrainWorld d;
  d.world.insert_resource(fx::FxState{});
  d.world.insert_resource(fire::FireList{});
  d.drain({lvl::req::LoopFx{7, "fire/sample_barrel_fire", {128, 64, 0}, {1, 0, 0}},
           lvl::req::LoopFx{8, "smoke/thin_light_smoke_m", {0, 0, 0}, {1, 0, 0}}});
  const auto& fires = d.world.resource<fire::FireList>().entries;
  ASSERT_EQ(fires.size(), 1u);
  ASSERT_TRUE(d.r.loop_fx.contains(7));
  EXPECT_EQ(fires[0].source, fire::FireSource{fire::Entity{d.r.loop_fx.at(7)}});
  EXPECT_FLOAT_EQ(fires[0].fire_class, 2.0f);
}

}  // namespace
}  // namespace campaign::script
