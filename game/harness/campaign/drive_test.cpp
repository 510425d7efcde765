#include "game/harness/campaign/drive.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/campaign/player_input.hpp"
#include "game/campaign/script.hpp"
#include "testing/scoped_env.hpp"

namespace harness::campaign {
namespace {

namespace lvl = lsc::level;

TEST(DevDrive, SchedulesFireOnCrossing) {
  // (t, dt, s, fires): a time already past when the level starts never fires.
  const std::tuple<double, double, double, bool> cases[] = {
      {1.0, 0.02, 1.0, true}, {1.01, 0.02, 1.0, true}, {1.02, 0.02, 1.0, false}, {0.99, 0.02, 1.0, false},
      {0.0, 0.02, -1.0, false}, {5.0, 0.02, 2.0, false}};
  for (const auto& [t, dt, s, want] : cases) EXPECT_EQ(fires(t, dt, s), want) << t << " " << s;
}

TEST(DevDrive, WalkPoints) {
  const auto points = parse_walk_points("0,0,0; 100,0,0 ;1,2;x,1,2,3;5,6,7,8");
  ASSERT_EQ(points.size(), 3u);  // "x,1,2,3" holds three numbers once the word is skipped
  EXPECT_EQ(points[1], (lvl::Vec3{100, 0, 0}));
  const auto two = parse_walk_points("0,0,0;100,0,0");
  const std::pair<double, float> cases[] = {{-3, 0}, {0, 0}, {3.99, 0}, {4, 100}, {400, 100}};
  for (const auto& [t, x] : cases) EXPECT_EQ((*walk_point(two, t))[0], x) << t;
  EXPECT_FALSE(walk_point({}, 1));
}

// The placements come due once each, and the campaign queues each as the
// player's origin and angles.
TEST(DevDrive, PlacementsComeDueOnceAndQueueTheirRequests) {
  using Due = std::vector<std::array<float, 4>>;
  std::uint32_t placed = 0;
  const std::string text = "10,20,30,90@0;1,2,3@0;4,5,6,7@2";
  const Due first = place_due(placed, text, 0.5);  // a time already past fires at once
  ASSERT_EQ(first, (Due{{10, 20, 30, 90}}));
  EXPECT_EQ(placed, 1u);
  EXPECT_EQ(place_due(placed, text, 1.0), Due{});  // done once; the three-number entry never is
  EXPECT_EQ(place_due(placed, text, 2.0), (Due{{4, 5, 6, 7}}));
  EXPECT_EQ(placed, 0b101u);
  // Entry 32 shares the done bit of entry 0.
  std::string many;
  for (int i = 0; i < 33; ++i) many += (i ? ";" : "") + std::string("1,2,3,4@0");
  std::uint32_t bits = 0;
  EXPECT_EQ(place_due(bits, many, 0).size(), 32u);

  lvl::LevelState level;
  for (const auto& at : first) ::campaign::script::place_player(level, at);
  ASSERT_EQ(level.requests.size(), 2u);
  const auto* origin = std::get_if<lvl::req::Call>(&level.requests[0]);
  const auto* angles = std::get_if<lvl::req::Call>(&level.requests[1]);
  ASSERT_TRUE(origin && angles);
  EXPECT_EQ(origin->ent, lvl::PLAYER_ID);
  EXPECT_EQ(origin->name, "setorigin");
  EXPECT_EQ(origin->args[0].vec()[2], 30.0f);
  EXPECT_EQ(angles->name, "setplayerangles");
  EXPECT_EQ(angles->args[0].vec()[1], 90.0f);
}

TEST(DevDrive, MenuEntries) {
  const auto entries = parse_menu_entries("retry@2.5,skip,quit@x, next @ 4");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, double>{"retry", 2.5}));
  EXPECT_EQ(entries[1].first, "next");
}

lvl::LevelEntity actor(std::uint64_t id, std::string team, lvl::Vec3 origin, bool alive = true) {
  lvl::LevelEntity e;
  e.id = id;
  e.kind = lvl::EntityKind::Actor;
  e.team = std::move(team);
  e.origin = origin;
  e.alive = alive;
  return e;
}

TEST(AimDriver, TargetChoice) {
  const glm::vec3 eye = ::campaign::script::level_to_game({0, 0, 60});
  struct Case {
    const char* name;
    std::vector<lvl::LevelEntity> actors;
    bool fire;
    std::optional<std::uint64_t> target;
  };
  const Case cases[] = {
      {"nearest actor in look mode", {actor(1, "allies", {100, 0, 0}), actor(2, "axis", {300, 0, 0})}, false, 1},
      {"only axis when firing", {actor(1, "allies", {100, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, 2},
      {"ally 1099 inches off", {actor(1, "allies", {4099, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, std::nullopt},
      {"ally 1100 inches off", {actor(1, "allies", {4100, 0, 0}), actor(2, "axis", {3000, 0, 0})}, true, 2},
      {"dead enemies are left", {actor(2, "axis", {300, 0, 0}, false)}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    lvl::LevelState level;
    level.entities = c.actors;
    const auto got = nearest_actor_aim_point(level, eye, std::nullopt, c.fire, c.fire);
    ASSERT_EQ(got.has_value(), c.target.has_value()) << c.name;
    if (!c.target) continue;
    const auto want = std::find_if(c.actors.begin(), c.actors.end(), [&](const auto& a) { return a.id == *c.target; });
    ASSERT_NE(want, c.actors.end());
    const glm::vec3 p = ::campaign::script::level_to_game(want->origin) + glm::vec3(0, 1.27f, 0);
    EXPECT_NEAR(glm::length(*got - p), 0.0f, 1e-4f) << c.name;
  }
}

TEST(AimDriver, LookAtScheduleAndAlliesInTheLine) {
  const std::string text = "bad;1,2@0-5;10,20,30@2-4;40,50,60@6-6";
  const std::pair<double, std::optional<lvl::Vec3>> cases[] = {
      {1, std::nullopt}, {2, lvl::Vec3{10, 20, 30}}, {4, lvl::Vec3{10, 20, 30}}, {6, lvl::Vec3{40, 50, 60}}, {6.01, std::nullopt}};
  for (const auto& [t, want] : cases) EXPECT_EQ(lookat_point(text, t), want) << t;

  lvl::LevelState level;
  const glm::vec3 eye = ::campaign::script::level_to_game({0, 0, 60}), target = ::campaign::script::level_to_game({1000, 0, 60});
  level.entities = {actor(1, "allies", {500, 40, 0})};  // chest at 40 inches up, 40 inches beside the line
  EXPECT_TRUE(ally_in_line(level, eye, target));
  level.entities = {actor(1, "allies", {500, 60, 0})};
  EXPECT_FALSE(ally_in_line(level, eye, target));
  level.entities = {actor(1, "allies", {1500, 0, 40})};  // beyond the target
  EXPECT_FALSE(ally_in_line(level, eye, target));
}

TEST(DevDrive, UseFireAdsAndCommandSchedules) {
  const std::string use = "1, x, 3";
  const std::tuple<double, bool> uses[] = {{0.5, false}, {1.01, true}, {1.03, false}, {3.0, true}};
  for (const auto& [t, want] : uses) EXPECT_EQ(use_fires(use, t, 0.02), want) << t;

  using Cmds = std::vector<std::string>;
  const Cmds aim = {"+speed_throw", "+toggleads_throw", "+speed"};
  struct Case {
    const char* name;
    bool fire;
    std::optional<std::string_view> ads, command;
    double t;
    Cmds want;
  };
  const Case cases[] = {
      {"fire on the half second", true, {}, {}, 2.51, {"+attack"}},
      {"fire between", true, {}, {}, 2.55, {}},
      {"ads time", false, "3", {}, 3.01, aim},
      {"ads with its end", false, "3-8", {}, 3.01, aim},
      {"ads end is not a press", false, "3-8", {}, 8.01, {}},
      {"ads not a number", false, "soon", {}, 3.01, {}},
      {"commands in order", false, {}, "+frag@4, weapnext@4,+melee@5,bad,+smoke@x", 4.01, {"+frag", "weapnext"}},
      {"all three", true, "1", "+melee@1", 1.01, {"+attack", "+speed_throw", "+toggleads_throw", "+speed", "+melee"}},
  };
  for (const Case& c : cases) {
    Cmds out;
    append_driver_commands(out, c.fire, c.ads, c.command, c.t, 0.02);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(DevDrive, FollowSwitches) {
  struct Case {
    std::string_view follow;
    std::optional<std::string_view> speed;
    std::string name;
    double start;
    float want_speed;
  };
  const Case cases[] = {{"price", {}, "price", 0, 250},     {"price@12.5", "400", "price", 12.5, 400},
                        {"price@5@6", "fast", "price", 0, 250}, {"@3", {}, "", 3, 250}};
  for (const Case& c : cases) {
    const FollowConfig cfg = parse_follow(c.follow, c.speed, false);
    EXPECT_EQ(cfg.name, c.name) << c.follow;
    EXPECT_EQ(cfg.start, c.start) << c.follow;
    EXPECT_EQ(cfg.speed, c.want_speed) << c.follow;
  }
}

// A level with a leader, an enemy and a touch trigger that the script waits
// on only when asked.
struct FollowLevel {
  lsc::vm::Vm vm = lsc::vm::vm_new();
  lvl::LevelState level;
  Follower f;
  FollowConfig cfg{"ally_leader", 0, 100, false};
  double t = 0;

  explicit FollowLevel(bool awaited, lvl::Vec3 trigger = {2000, 0, 0}) {
    const std::string script = awaited ? "main() { t = getent(\"goal\", \"targetname\"); t waittill(\"trigger\"); }"
                                       : "main() { wait 100; }";
    EXPECT_TRUE(lsc::vm::lsc_compile_script(vm, "test/follow", script));
    EXPECT_TRUE(lsc::vm::vm_link(vm).empty());
    const std::vector<lvl::EntityPairs> ents = {
        {{"classname", "trigger_multiple"}, {"targetname", "goal"},
         {"origin", fmt::format("{} {} {}", trigger[0], trigger[1], trigger[2])}}};
    level = lvl::level_load_map_entities(ents, {});
    lvl::level_spawn_map_objects(level, vm, ents);
    auto leader = actor(0, "allies", {0, 0, 0});
    leader.classname = "actor_ally_leader";
    lvl::level_store_entity_as(level, leader, 500);
    const auto main = lsc::vm::vm_find_function(vm, "test/follow", "main");
    EXPECT_TRUE(main);
    if (main) lsc::vm::vm_thread_function(vm, *main, lsc::ScriptValue::of_object(vm.level_obj), {});
    lsc::vm::vm_run_frame(vm, level, 0);
  }
  lvl::LevelEntity& leader() { return *lvl::level_entity_record_mut(level, 500); }
  // Frames of 0.1 s from the player's position; the last position returned.
  std::optional<lvl::Vec3> run(lvl::Vec3& p, int frames) {
    std::optional<lvl::Vec3> out;
    for (int i = 0; i < frames; ++i) {
      t += 0.1;
      out = follow_step(level, vm, f, cfg, p, t, 0.1);
      if (out) p = *out;
    }
    return out;
  }
};

TEST(FollowDriver, TheFollowerWalksTheTrailAtHisSpeedAndStopsShort) {
  FollowLevel w(false);
  lvl::Vec3 p{-100, 0, 0};
  // The leader walks 20 inches a frame along x for 2 s, leaving a breadcrumb
  // every frame; the follower (10 inches a frame) sets off once the
  // breadcrumb after his own lies 48 inches behind the leader (the fifth frame).
  for (int i = 0; i < 20; ++i) {
    w.leader().origin = {20.0f * i, 0, 0};
    ASSERT_TRUE(w.run(p, 1));
  }
  EXPECT_NEAR(p[0], -100 + 16 * 10, 1e-3);
  EXPECT_EQ(p[1], 0);
  // The leader stands at x 380: with a fresh newest breadcrumb the follower
  // stops at the last breadcrumb 48 inches or more short of him...
  w.cfg.speed = 200;
  w.run(p, 15);
  EXPECT_NEAR(p[0], 320, 1e-3);
  // ...and walks up to the newest once it is more than 2 s old.
  w.run(p, 10);
  EXPECT_NEAR(p[0], 380, 1e-3);
}

TEST(FollowDriver, NothingMovesBeforeTheStartWhileLinkedOrWithoutALeader) {
  {
    FollowLevel w(false);
    w.cfg.start = 5;
    lvl::Vec3 p{-100, 0, 0};
    EXPECT_FALSE(w.run(p, 10));
    EXPECT_EQ(w.f.trail.size(), 1u);  // the trail is kept all the same
  }
  {
    FollowLevel w(false);
    w.level.player_link = lvl::PlayerLink{};
    lvl::Vec3 p{-100, 0, 0};
    EXPECT_FALSE(w.run(p, 3));
  }
  {
    FollowLevel w(false);
    w.cfg.name = "nobody";
    lvl::Vec3 p{-100, 0, 0};
    EXPECT_FALSE(w.run(p, 3));
    EXPECT_TRUE(w.f.trail.empty());
  }
}

TEST(FollowDriver, ALinkedLeaderLeavesNoBreadcrumbsButTheTrailIsStillWalked) {
  FollowLevel w(false);
  w.cfg.speed = 400;
  lvl::Vec3 p{-100, 0, 0};
  w.run(p, 1);
  w.leader().origin = {100, 0, 0};
  w.run(p, 1);
  ASSERT_EQ(w.f.trail.size(), 2u);
  w.leader().link = lvl::EntityLink{};
  for (int i = 0; i < 10; ++i) {
    w.leader().origin = {100.0f + 50 * i, 0, 0};
    w.run(p, 1);
  }
  EXPECT_EQ(w.f.trail.size(), 2u);
  EXPECT_NEAR(p[0], 100, 1e-3);  // walked to the last breadcrumb he had
}

TEST(FollowDriver, AWaitingLeaderSendsTheFollowerToTheAwaitedTrigger) {
  FollowLevel w(true, {300, 0, 0});
  const std::vector<lvl::Vec3> centres = lvl::level_touch_trigger_points(w.level, w.vm);
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_NEAR(centres[0][0], 300, 1);
  lvl::Vec3 p{-100, 0, 0};
  w.run(p, 39);
  EXPECT_EQ(p, (lvl::Vec3{-100, 0, 0}));  // the leader has not waited 4 s yet
  w.run(p, 3);
  EXPECT_EQ(p, centres[0]);  // put on the trigger at once
}

TEST(FollowDriver, RushGoesStraightForTheAwaitedTrigger) {
  FollowLevel w(true, {0, 500, 0});
  w.cfg.rush = true;
  const std::vector<lvl::Vec3> goal = lvl::level_touch_trigger_points(w.level, w.vm);
  ASSERT_EQ(goal.size(), 1u);
  lvl::Vec3 p = goal[0];
  p[1] -= 600;
  w.run(p, 3);
  EXPECT_NEAR(p[1], goal[0][1] - 570, 1e-3);  // 10 inches a frame toward the trigger, not the leader's trail
  EXPECT_EQ(w.f.path, goal);
  w.run(p, 100);
  EXPECT_EQ(p, goal[0]);  // he stays on the goal, whatever the leader does
}

TEST(FollowDriver, AWaitingLeaderHasTheFollowerFinishANearEnemy) {
  // Any health, the largest too, is finished by one blow after 5 s beside him.
  for (const std::int32_t health : {70, 1, INT32_MAX}) {
    FollowLevel w(false);
    auto enemy = actor(0, "axis", {-100, 150, 0});
    enemy.health = health;
    lvl::level_store_entity_as(w.level, enemy, 501);
    lvl::Vec3 p{-100, 0, 0};
    w.run(p, 42);  // the leader has waited more than 4 s: the enemy 150 inches away is taken
    ASSERT_TRUE(w.f.candidate) << health;
    EXPECT_EQ(w.f.candidate->first, 501u);
    EXPECT_EQ(p, (lvl::Vec3{-100, 0, 0}));
    w.run(p, 45);
    EXPECT_TRUE(lvl::level_entity_record(w.level, 501)->alive) << health;  // not yet 5 s next to it
    w.run(p, 10);
    const lvl::LevelEntity* rec = lvl::level_entity_record(w.level, 501);
    EXPECT_TRUE(!rec || !rec->alive) << health;
    EXPECT_FALSE(w.f.candidate) << health;
  }
}

TEST(FollowDriver, AWaitingLeaderHasTheFollowerWalkToAFarEnemy) {
  // (enemy's distance, whether the follower sets off toward him)
  const std::pair<float, bool> cases[] = {{1000, true}, {2400, true}, {2600, false}};
  for (const auto& [d, moves] : cases) {
    FollowLevel w(false);
    lvl::level_store_entity_as(w.level, actor(0, "axis", {-100, d, 0}), 501);
    lvl::Vec3 p{-100, 0, 0};
    w.run(p, 42);
    EXPECT_EQ(p[0], -100) << d;
    EXPECT_EQ(p[1] > 0, moves) << d;
  }
}

TEST(ScheduleSwitches, AimWindows) {
  struct Case {
    const char* windows;
    double now;
    bool holds;
  };
  const Case cases[] = {
      {"10-20,35", 9.99, false}, {"10-20,35", 10, true},   {"10-20,35", 20, true},  {"10-20,35", 25, false},
      {"10-20,35", 35, true},    {"10-20,35", 1e9, true},  {"-5", 0, true},         {"-5", 5, true},
      {"-5", 5.01, false},       {"x-4", 2, true},         {"3-y", 1e12, true},     {"", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ads_window_holds(c.windows, c.now), c.holds) << c.windows << " at " << c.now;
}

TEST(ScheduleSwitches, ThrowsForThreeTenthsOfASecond) {
  const char* items = "frag@12,flash@12.1";
  const std::pair<double, int> cases[] = {{11.99, 0}, {12.0, 1}, {12.05, 1}, {12.1, 2}, {12.35, 2}, {12.39, 2},
                                          {12.4, 0},  {13, 0}};
  for (const auto& [now, kind] : cases) EXPECT_EQ(throw_request(items, now), kind) << now;
  EXPECT_EQ(throw_request("Frag@1", 1.1), 2);  // only the exact name is a frag
  EXPECT_EQ(throw_request("frag@soon,frag", 0), 0);
}

TEST(ScheduleSwitches, StanceFromTheLastItemWhoseTimeHasCome) {
  const char* items = "crouch@5,prone@9,stand@20";
  using S = std::optional<std::string>;
  const std::pair<double, S> cases[] = {{4.9, std::nullopt}, {5, "crouch"}, {9, "prone"}, {19.9, "prone"},
                                        {20, "stand"}};
  for (const auto& [now, want] : cases) EXPECT_EQ(scripted_stance(items, now), want) << now;
  EXPECT_EQ(scripted_stance("kneel@1", 2), S{"stand"});
  EXPECT_EQ(scripted_stance("prone@x,crouch", 2), std::nullopt);  // unreadable items are skipped
}

// One frame's forced input from the switches: the schedules' aim, throw and
// stance, the trigger, and the presses, commands, answers and placements due
// in that frame alone.
TEST(ScheduleSwitches, TheFrameForcedInput) {
  DriveSwitches sw;
  sw.ads = "1-2";
  sw.throws = "smoke@1";
  sw.stance = "prone@0";
  sw.use_at = "1.5";
  sw.command = "+melee@1.5";
  sw.menu = "retry@1.5,quit@3";
  sw.place = "1,2,3,4@1";
  sw.fire = true;
  std::uint32_t placed = 0;
  ::campaign::input::ForcedInput f;
  fill_forced_input(f, sw, placed, 1.5, 0.02);
  EXPECT_TRUE(f.ads);
  EXPECT_EQ(f.throw_kind, 0);  // 1.5 is past smoke's 0.3 s
  EXPECT_EQ(f.stance, "prone");
  EXPECT_TRUE(f.fire);
  EXPECT_TRUE(f.use);
  EXPECT_EQ(f.commands, (std::vector<std::string>{"+attack", "+melee"}));  // the fire presses on the half second
  EXPECT_TRUE(f.commands_cycle_guns);
  EXPECT_EQ(f.menu_responses, (std::vector<std::string>{"retry"}));
  EXPECT_EQ(f.placements, (std::vector<std::array<float, 4>>{{1, 2, 3, 4}}));

  // The next frame gives none of the one-frame entries again.
  fill_forced_input(f, sw, placed, 1.52, 0.02);
  EXPECT_TRUE(f.ads);
  EXPECT_FALSE(f.use);
  EXPECT_TRUE(f.commands.empty());
  EXPECT_TRUE(f.menu_responses.empty());
  EXPECT_TRUE(f.placements.empty());
  // Without switches nothing is forced.
  fill_forced_input(f, DriveSwitches{}, placed, 1.5, 0.02);
  EXPECT_FALSE(f.ads || f.fire || f.use || f.commands_cycle_guns || f.stance || f.throw_kind);
}

}  // namespace
}  // namespace harness::campaign
