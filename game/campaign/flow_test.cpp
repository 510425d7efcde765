#include "game/campaign/flow.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/player_input.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/shock.hpp"
#include "game/loadout/loadout.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/script_vision.hpp"
#include "game/world/load_data.hpp"

namespace campaign {
namespace {

constexpr float kInch = 0.0254f;

// Engine metres of a point in the level's inches.
glm::vec3 at(float x, float y, float z) { return {x * kInch, z * kInch, -y * kInch}; }

Campaign seven_waypoints() {
  Campaign c;
  c.level_actors = false;
  MissionObjective o{"OBJ", "Walk", {}};
  for (int i = 0; i < 7; ++i) o.waypoints.push_back({1000.0f * i, 0, 0});
  c.mission.objectives = {o, MissionObjective{"OBJ2", "Last", {{0, 5000, 0}}}};
  return c;
}

TEST(CampaignObjectives, Waypoints) {
  struct Case {
    const char* name;
    glm::vec3 player;
    std::size_t waypoint;
    std::size_t objective;
  };
  const Case cases[] = {
      {"nowhere near", at(500, 500, 0), 0, 0},
      {"third within reach, corner cut", at(2000 + 219, 0, 0), 3, 0},
      {"just out of reach", at(2000 + 220, 0, 0), 0, 0},
      {"160 below is out", at(2000, 0, -160), 0, 0},
      {"159.9 below counts", at(2000, 0, -159.9f), 3, 0},
      {"the last waypoint ends the objective", at(6000, 0, 0), 0, 1},
  };
  for (const Case& c : cases) {
    Campaign m = seven_waypoints();
    const auto lines = objectives_step(m, c.player, 220, 3);
    EXPECT_EQ(m.waypoint, c.waypoint) << c.name;
    EXPECT_EQ(m.objective, c.objective) << c.name;
    EXPECT_EQ(m.state, MissionState::Playing) << c.name;
    if (c.objective == 1) {
      EXPECT_EQ(lines, (std::vector<std::string>{"campaign: objective 1 done"})) << c.name;
    }
  }
}

TEST(CampaignObjectives, TheLastObjectiveCompletesTheMission) {
  Campaign m = seven_waypoints();
  objectives_step(m, at(6000, 0, 0), 220, 3);
  const auto lines = objectives_step(m, at(0, 5000, 0), 220, 9);
  EXPECT_EQ(lines, (std::vector<std::string>{"campaign: objective 2 done", "campaign: mission complete"}));
  EXPECT_EQ(m.state, MissionState::Complete);
  EXPECT_EQ(m.end_time, 9.0f);
}

TEST(CampaignObjectives, ScriptedMissionsAndEndedOnesDoNotAdvance) {
  Campaign scripted = seven_waypoints();
  scripted.level_actors = true;
  objectives_step(scripted, at(6000, 0, 0), 220, 3);
  EXPECT_EQ(scripted.objective, 0u);
  Campaign failed = seven_waypoints();
  failed.state = MissionState::Failed;
  objectives_step(failed, at(6000, 0, 0), 220, 3);
  EXPECT_EQ(failed.objective, 0u);
  Campaign none;
  none.level_actors = false;
  EXPECT_TRUE(objectives_step(none, at(0, 0, 0), 220, 3).empty());
  EXPECT_EQ(none.state, MissionState::Playing);
}

TEST(CampaignStart, PoseChoice) {
  Mission from_map, own;
  own.start = {1, 2, 3, 45};
  const std::pair<std::array<float, 3>, float> map_start{{10, 20, 30}, 90};
  const CampaignStartOverride over{{7, 8, 9, 10}};
  EXPECT_EQ(mission_start_pose(from_map, nullptr, map_start), (std::array<float, 4>{10, 20, 30, 90}));
  EXPECT_EQ(mission_start_pose(own, nullptr, map_start), (std::array<float, 4>{1, 2, 3, 45}));
  EXPECT_EQ(mission_start_pose(own, &over, map_start), (std::array<float, 4>{7, 8, 9, 10}));
  EXPECT_EQ(mission_start_pose(from_map, nullptr, std::nullopt), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(CampaignStart, SpawnPoints) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> ents = {
      {{"classname", "Actor_Axis_Rifle"}, {"origin", "100 0 0"}},
      {{"classname", "actor"}, {"origin", "1 1 1"}},
      {{"classname", "actor_ally"}},
      {{"classname", "script_origin"}, {"origin", "5 5 5"}},
      {{"classname", "actor_ally_smg"}, {"origin", "0 -100 8"}},
      // Written with a tab and a trailing blank, as a map's origin may be.
      {{"classname", "actor_axis_mg"}, {"origin", "10\t20  30 "}},
  };
  const auto points = mission_spawn_points({100, 200, 10, 90}, ents);
  ASSERT_EQ(points.size(), 16u);
  EXPECT_FLOAT_EQ(points[15].position.y, 30 * kInch);
  for (std::size_t k = 0; k < 13; ++k) {
    EXPECT_EQ(static_cast<std::size_t>(points[k].kind), k);
    EXPECT_FLOAT_EQ(points[k].position.x, 2.54f);
    EXPECT_FLOAT_EQ(points[k].position.y, 0.254f);
    EXPECT_FLOAT_EQ(points[k].position.z, -5.08f);
    EXPECT_FLOAT_EQ(points[k].yaw, 0.0f);
  }
  EXPECT_EQ(static_cast<int>(points[13].kind), 10);
  EXPECT_FLOAT_EQ(points[13].position.x, 2.54f);
  EXPECT_FLOAT_EQ(points[14].position.z, 2.54f);
  EXPECT_FLOAT_EQ(points[14].yaw, 0.0f);
}

// The mission start hands the mission's own guns to the local player as his
// class; a mission that leaves the guns to its scripts hands nothing, and a
// class already pending (the developer class) then stays.
TEST(CampaignStart, TheMissionsGunsAreThePlayersClass) {
  struct Case {
    const char* what;
    std::vector<StartWeapon> guns;
    bool developer_class;
    std::vector<std::string> want;  // slot 0's guns; empty: no class
  };
  const Case cases[] = {
      {"start guns", {{"m16:acog", "M16"}, {"beretta:", "M9"}}, false, {"m16:acog", "beretta:"}},
      {"start guns over the developer class", {{"ak47:", "AK-47"}}, true, {"ak47:"}},
      {"the scripts decide", {}, false, {}},
      {"the scripts decide, the developer class stays", {}, true, {"dev"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World world;
    Campaign campaign;
    campaign.mission.title = "Outpost";
    campaign.mission.level = "sp_outpost";
    campaign.mission.start_weapons = c.guns;
    world.insert_resource(std::move(campaign));
    loadout::PendingClasses pending;
    if (c.developer_class)
      pending.slots[0] = loadout::PawnClass{"Debug", {{"dev", "DEV", std::nullopt, 0}}, {}, {}, {}, 0};
    world.insert_resource(std::move(pending));
    campaign_mission_start(world);
    const auto& slots = world.resource<loadout::PendingClasses>().slots;
    std::vector<std::string> got;
    if (slots[0])
      for (const loadout::ClassGun& g : slots[0]->guns) got.push_back(g.spec);
    EXPECT_EQ(got, c.want);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(slots[i]);
    if (!c.guns.empty()) {
      ASSERT_TRUE(slots[0]);
      EXPECT_EQ(slots[0]->name, "Outpost");
    }
  }
}

// An app whose match runs a mission (or none): the mission's start and end,
// and the view model's hiding, as the campaign's plugin runs them.
struct MissionApp {
  eng::App app;
  eng::Entity view_model;
  explicit MissionApp(std::optional<Mission> mission) {
    app.world().insert_resource(eng::Time{});
    if (mission) app.world().insert_resource(campaign_script_runner_new(*mission));
    view_model = app.world().spawn(viewmodel::ViewModelRoot{}, eng::Visibility::Inherited);
  }
  eng::World& world() { return app.world(); }
  void start() {
    world().run_system(campaign_active_mark);
    world().run_system(campaign_mission_start);
  }
  void exit() { world().run_system(campaign_mission_exit); }
  // After a frame of the view model's hiding.
  bool gun_shown() {
    world().run_system(view_model_hide_update);
    return *world().get<eng::Visibility>(view_model) == eng::Visibility::Inherited;
  }
};

Mission mission_named(std::string title, bool own_guns) {
  Mission m;
  m.title = std::move(title);
  m.level = "sp_" + m.title;
  m.level_actors = true;
  if (own_guns) m.start_weapons = {StartWeapon{"m16", "M16"}};
  return m;
}

// Two apps in one process (as a host and a guest, or two tests, are) keep
// their own campaign flags and title: a second app's mission start, its
// scripts' link and its level's end leave the first one's running mission,
// its hidden gun and its title alone, and each app's readers see their own.
TEST(CampaignFlagsInAnApp, TwoAppsInOneProcessKeepTheirOwnCampaignFlags) {
  MissionApp first(mission_named("Outpost", false));
  first.start();
  set_campaign_flag(first.world(), &CampaignFlags::weapons_taken, true);
  MissionApp second(mission_named("Yard", true));
  second.start();
  set_campaign_flag(second.world(), &CampaignFlags::player_linked, true);
  MissionApp none(std::nullopt);
  none.start();

  struct Seen {
    const char* app;
    MissionApp& m;
    bool running, gun_hidden, weapons_taken, linked;
    std::optional<std::string> title;
  };
  const auto check = [](const std::vector<Seen>& seen) {
    for (const Seen& k : seen) {
      SCOPED_TRACE(k.app);
      const CampaignFlags f = campaign_flags(k.m.world());
      EXPECT_EQ(campaign_active(k.m.world()), k.running);
      EXPECT_EQ(f.gun_hidden, k.gun_hidden);
      EXPECT_EQ(f.weapons_taken, k.weapons_taken);
      EXPECT_EQ(f.player_linked, k.linked);
      EXPECT_EQ(campaign_title(k.m.world()), k.title);
      EXPECT_EQ(k.m.gun_shown(), !k.gun_hidden && !k.linked);
    }
  };
  check({{"the first mission", first, true, true, true, false, "Outpost"},
         {"the second mission", second, true, false, false, true, "Yard"},
         {"no mission", none, false, false, false, false, std::nullopt}});
  second.exit();
  check({{"the first mission", first, true, true, true, false, "Outpost"},
         {"the second, ended", second, false, false, false, false, std::nullopt},
         {"no mission", none, false, false, false, false, std::nullopt}});
  first.exit();
  check({{"the first, ended", first, false, false, false, false, std::nullopt}});
}

// The records the level scripts and the mission HUD write are the app's
// too: the screen blur and shell shock, the vision file asked for, the
// objective point the match HUD marks and the aiming driver's hold on the
// trigger. A second app's scripts and its level's end leave the first app's
// alone, and a player who comes later (the next match's) holds no trigger.
TEST(CampaignRecordsInAnApp, TwoAppsInOneProcessKeepTheirOwnScriptRecords) {
  MissionApp first(mission_named("Outpost", false));
  MissionApp second(mission_named("Yard", true));
  MissionApp none(std::nullopt);
  for (MissionApp* m : {&first, &second, &none}) m->start();
  const eng::Entity first_player = first.world().spawn(eng::Transform{});
  const eng::Entity second_player = second.world().spawn(eng::Transform{});

  script_blur_set(first.world(), 3, 0, 0);
  vision::script_vision_request(first.world(), "outpost_dusk", 2);
  vision::script_vision_request(first.world(), "outpost_night", 1);
  input::set_trigger_held(first.world(), first_player, true);
  Campaign& outpost = first.world().resource_mut<Campaign>();
  outpost.objectives[3] = {"active", "Reach the tower", Vec3{100, 10, 0}};
  outpost.current_objective = 3;
  first.world().run_system(hud::objective_marker_update);

  script_shellshock_set(second.world(), 5, std::nullopt, 0);
  vision::script_vision_request(second.world(), "yard_smoke", 0);
  second.world().run_system(hud::objective_marker_update);  // the Yard has no objective point

  struct Seen {
    const char* app;
    MissionApp& m;
    float blur;                               // at 1 s
    std::optional<vision::ScriptVision> vision;
    std::uint32_t marked;
    std::optional<eng::Entity> holding;       // the player whose trigger is held
  };
  const auto check = [](const std::vector<Seen>& seen) {
    for (const Seen& k : seen) {
      SCOPED_TRACE(k.app);
      EXPECT_FLOAT_EQ(screen_blur_amount(k.m.world(), 1), k.blur);
      EXPECT_EQ(vision::script_vision(k.m.world()), k.vision);
      EXPECT_EQ(hud::objective_marker(k.m.world()).present, k.marked);
      if (k.holding) {
        EXPECT_TRUE(input::trigger_held(k.m.world(), *k.holding));
      }
    }
  };
  const vision::ScriptVision night{"outpost_night", 2, 1}, smoke{"yard_smoke", 1, 0};
  check({{"the first mission", first, 3, night, 1, first_player},
         {"the second mission", second, 6, smoke, 0, std::nullopt},
         {"no mission", none, 0, std::nullopt, 0, std::nullopt}});
  EXPECT_EQ(hud::objective_marker(first.world()).position, (Vec3{100, 10, 0}));
  EXPECT_FALSE(input::trigger_held(second.world(), second_player));

  second.exit();
  check({{"the first mission", first, 3, night, 1, first_player},
         {"the second, ended", second, 0, std::nullopt, 0, std::nullopt}});
  EXPECT_EQ(screen_shock(first.world()).blur_to, 3);

  // The next match's player starts with the trigger let go; letting go of
  // the driven one's works in its own app only.
  const eng::Entity next_player = first.world().spawn(eng::Transform{});
  EXPECT_FALSE(input::trigger_held(first.world(), next_player));
  input::set_trigger_held(second.world(), second_player, false);
  EXPECT_TRUE(input::trigger_held(first.world(), first_player));
  input::set_trigger_held(first.world(), first_player, false);
  EXPECT_FALSE(input::trigger_held(first.world(), first_player));
}

}  // namespace
}  // namespace campaign

namespace campaign {
namespace {

TEST(CampaignHandOver, NextMission) {
  const std::vector<Mission> table = parse_mission_table("sp_a\tA\t1\t\t\t\t\t\nsp_b\tB\t1\t\t\t\t\t\n").missions;
  struct Case {
    const char* name;
    MissionState state;
    std::optional<std::string> next_level;
    const char* want;
  };
  const Case cases[] = {
      {"won, next in the table", MissionState::Complete, "SP_B", "sp_b"},
      {"won, next not in the table", MissionState::Complete, "sp_gone", nullptr},
      {"won without a next level", MissionState::Complete, std::nullopt, nullptr},
      {"still played", MissionState::Playing, "sp_b", nullptr},
      {"failed", MissionState::Failed, "sp_b", "sp_b"},
  };
  for (const Case& c : cases) {
    Campaign m;
    m.state = c.state;
    m.next_level = c.next_level;
    const Mission* got = next_mission(m, table);
    if (c.want) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_EQ(got->level, c.want) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
  }
}

}  // namespace

// The objective items' materials glow with a warm pulse that follows the
// clock; a material dropped since it was listed is passed over.
TEST(CampaignObjectiveGlow, ObjectiveMaterialsPulse) {
  EXPECT_NEAR(objective_glow_colour(0.0f).x, 0.675f, 1e-5f);
  EXPECT_NEAR(objective_glow_colour(0.3125f).x, 1.0f, 1e-5f);   // a quarter cycle: the brightest
  EXPECT_NEAR(objective_glow_colour(0.9375f).x, 0.35f, 1e-5f);  // three quarters: the dimmest
  const glm::vec3 c = objective_glow_colour(0.3125f);
  EXPECT_NEAR(c.y, 0.75f, 1e-5f);
  EXPECT_NEAR(c.z, 0.15f, 1e-5f);

  eng::App app;
  eng::World& world = app.world();
  eng::Time time;
  time.advance_virtual(std::chrono::milliseconds(200));
  world.insert_resource(time);
  auto& materials = world.init_resource<eng::Assets<eng::StandardMaterial>>();
  const auto glowing = materials.add(eng::StandardMaterial{});
  const auto gone = materials.add(eng::StandardMaterial{});
  const auto plain = materials.add(eng::StandardMaterial{});
  content::Content content;
  content.objective_materials = {gone.id(), glowing.id()};
  world.insert_resource(std::move(content));
  world.resource_mut<eng::Assets<eng::StandardMaterial>>().remove(gone.id());
  world.run_system(objective_material_pulse);
  const auto& after = world.resource<eng::Assets<eng::StandardMaterial>>();
  const float t = static_cast<float>(world.resource<eng::Time>().elapsed_secs());
  EXPECT_EQ(after.get(glowing.id())->emissive, objective_glow_colour(t));
  EXPECT_NEAR(t, 0.2f, 1e-4f);
  EXPECT_NEAR(after.get(glowing.id())->emissive.x, 0.94941f, 1e-4f);
  EXPECT_EQ(after.get(plain.id())->emissive, glm::vec3(0.0f));
}

}  // namespace campaign
