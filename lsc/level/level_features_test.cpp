// The per-frame features and the routines the game calls: turrets, rockets,
// animations and notetracks, sound waits, use and pickups, shots through
// brushes, making room for actors, sight pairs and suppression.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "lsc/level/level.hpp"

namespace lsc::level {
namespace {

// Builds a level in memory, compiles one script and starts its main. The tests then advance it
// with step and read what the script printed from lines; some first set weapon definitions or an
// animation source in s.
struct World {
  vm::Vm vm = vm::vm_new();
  LevelState s;
  std::vector<std::string> lines;
  // Carries on across calls of step, so a later call resumes the clock. Time is frame * dt, so a
  // test must keep one dt for its whole run or the clock would jump.
  int frame = 0;

  World(std::vector<EntityPairs> ents, std::string_view script) {
    setenv("LSC_PRINTLN", "", 1);
    // The sink holds the address of this World, so the object must stay where it was built: a
    // copy's sink would still write into the first one's lines.
    vm.print_sink = [this](std::string_view l) { lines.push_back(std::string(l)); };
    EXPECT_TRUE(vm::lsc_compile_script(vm, "test/features", script));
    EXPECT_TRUE(vm::vm_link(vm).empty());
    // A brush model "*1" takes index 1 of this list as its bounds, a box 64 units wide and high;
    // the empty box at index 0 keeps the numbering.
    s = level_load_map_entities(ents, {{}, {{-32, -32, 0}, {32, 32, 64}}});
    level_spawn_map_objects(s, vm, ents);
    auto f = vm::vm_find_function(vm, "test/features", "main");
    EXPECT_TRUE(f);
    if (f) vm::vm_thread_function(vm, *f, ScriptValue::of_object(vm.level_obj), {});
  }
  void step(int n = 1, double dt = 0.05) {
    for (int i = 0; i < n; ++i, ++frame) {
      const double t = frame * dt;
      // Thinking comes before the scripts, so a notify raised by the level reaches its waiting
      // thread in the same frame, while what a script starts is first advanced a frame later.
      level_think_frame(s, vm, t);
      vm::vm_run_frame(vm, s, t);
    }
  }
  std::uint64_t id_of(std::string_view name) const {
    for (const auto& e : s.entities)
      if (level_spawn_key_value(e, "targetname") == name) return e.id;
    return 0;
  }
  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  bool has(std::string_view l) const { return std::find(lines.begin(), lines.end(), l) != lines.end(); }
};

TEST(LevelTurrets, TurnAtTheirSpeedAndNotifyOnceOnTarget) {
  World w({{{"classname", "misc_turret"}, {"targetname", "mg"}, {"origin", "0 0 0"}}}, R"(main() {
  t = getent("mg", "targetname");
  t setturrettargetvec((-100, 0, 64));
  t waittill("turret_on_target");
  print("on target", gettime());
})");
  // The target lies straight behind the turret. At 0.1 s a frame the gun turns 9 degrees per
  // frame, so twenty frames cover the 180.
  w.step(60, 0.1);
  // 180 degrees at 90 per second: on target in the frame after two seconds of turning.
  ASSERT_EQ(w.lines.size(), 1u) << w.all();
  EXPECT_EQ(w.lines[0], "lsc: on target 2100");
  EXPECT_TRUE(w.s.turrets.begin()->second.stopped);
}

TEST(LevelRockets, HomingRocketsReachTheirTargetAndDie) {
  World w({{{"classname", "script_vehicle"}, {"targetname", "tank"}, {"origin", "0 0 0"}},
           {{"classname", "script_model"}, {"targetname", "goal"}, {"origin", "1000 0 0"}}},
          R"(main() {
  r = getent("tank", "targetname") fireweapon("", getent("goal", "targetname"));
  r waittill("death");
  print("rocket died", gettime());
})");
  // Frame 0 fires the rocket and the six frames after it move it 150 units each, to 900. The next
  // move has just 100 units left and must stop on the goal instead of passing it to 1050.
  w.step(7);
  const LevelEntity* rocket = level_entity_record(w.s, FIRST_RUNTIME_ID);
  ASSERT_NE(rocket, nullptr);
  EXPECT_NEAR(rocket->origin[0], 900, 1e-2);
  w.step(1);
  EXPECT_NEAR(level_entity_record(w.s, FIRST_RUNTIME_ID)->origin[0], 1000, 1e-2);
  // The rocket arrives in frame 7, at 0.35 s, and its death is notified 3 s after that, at 3350
  // ms.
  w.step(80);
  EXPECT_EQ(w.lines, std::vector<std::string>{"lsc: rocket died 3350"}) << w.all();
}

// An animation service with one clip: two notetracks and a straight root motion.
class OneClip : public AnimSource {
 public:
  std::optional<AnimInfo> info(std::string_view name) const override {
    if (name != "walk") return std::nullopt;
    AnimInfo i;
    i.length = 1;
    i.notetracks = {{"left", 0.25f}, {"right", 0.75f}};
    i.delta = true;
    return i;
  }
  RootMotion root_motion(std::string_view name, float f) const override {
    return name == "walk" ? RootMotion{{100 * f, 0, 0}, 0} : RootMotion{};
  }
};

TEST(LevelAnimations, ScriptedAnimationsPoseTheEntityAndSendNotetracks) {
  World w({{{"classname", "script_model"}, {"targetname", "m"}, {"origin", "0 0 0"}}}, R"(main() {
  m = getent("m", "targetname");
  m animscripted("walking", (10, 0, 0), (0, 0, 0), "walk");
  for (;;) { m waittill("walking", note); print(note, m.origin, gettime()); if (note == "end") break; }
  print(getanimlength("walk"), animhasnotetrack("walk", "left"), getnotetracktimes("walk", "right")[0], getmovedelta("walk"));
})");
  // The script needs the clip's length and notetracks as soon as it plays "walk", so the source is
  // set before the first frame.
  w.s.anim_source = std::make_shared<OneClip>();
  w.step(25);
  EXPECT_EQ(w.lines.size(), 4u) << w.all();
  // The pose starts at (10, 0, 0) and adds the root motion: 10 + 100 * 0.25 = 35 at the first
  // notetrack and 10 + 100 = 110 at the end.
  EXPECT_TRUE(w.has("lsc: left (35, 0, 0) 250")) << w.all();
  EXPECT_TRUE(w.has("lsc: end (110, 0, 0) 1000")) << w.all();
  EXPECT_TRUE(w.has("lsc: 0 1 0.75 (100, 0, 0)")) << w.all();
}

TEST(LevelSounds, NotifiesComeAfterTheirDueTimeOrTheReportedLength) {
  World w({{{"classname", "script_model"}, {"targetname", "m"}}}, R"(main() {
  m = getent("m", "targetname");
  m playsound("a", "a_done");
  m waittill("a_done");
  print("a", gettime());
  m playsound("b", "b_done");
  m waittill("b_done");
  print("b", gettime());
})");
  // Sound "a" has no reported length, so its notify comes in the frame after it was played, and
  // that same frame starts "b".
  w.step(2);
  ASSERT_EQ(w.lines.size(), 1u) << w.all();
  EXPECT_EQ(w.lines[0], "lsc: a 50");
  // Set before the next frame, which would otherwise end "b" as it did "a". The half second counts
  // from 0.05 s: the nine frames up to 0.5 s stay silent and the tenth, at 0.55 s, reports it.
  level_set_sound_end(w.s, w.id_of("m"), "b_done", 0.5f);
  w.step(9);
  EXPECT_EQ(w.lines.size(), 1u) << w.all();
  w.step(1);
  EXPECT_EQ(w.lines.back(), "lsc: b 550") << w.all();
}

TEST(LevelUse, TriggersBeforePickupsBeforeTurrets) {
  std::vector<EntityPairs> ents = {
      {{"classname", "trigger_use"}, {"targetname", "use"}, {"model", "*1"}, {"origin", "1000 0 0"}},
      {{"classname", "weapon_kar98k"}, {"origin", "0 0 40"}},
      {{"classname", "weapon_fraggrenade"}, {"origin", "500 0 30"}},
      {{"classname", "misc_turret"}, {"targetname", "mg"}, {"origin", "2000 0 0"}, {"weaponinfo", "mg42_turret"}},
  };
  World w(ents, R"(main() {
  getent("use", "targetname") waittill("trigger", who);
  print("used", isplayer(who));
})");
  w.s.weapon_defs["kar98k"].max_ammo = 50;
  w.s.weapon_defs["fraggrenade"].weapon_class = "grenade";
  w.step();
  // Nothing carried: walking over the rifle does nothing; use picks it up.
  EXPECT_EQ(w.s.weapons.size(), 0u);
  level_mount_turret(w.s, w.vm);
  EXPECT_EQ(w.s.weapons, std::vector<std::string>{"kar98k"});
  EXPECT_EQ(w.s.current_weapon, "kar98k");
  // No clip size was given, so the clip holds the default of 30, from which the stock of 90
  // follows.
  EXPECT_EQ(w.s.clip_ammo["kar98k"], 30);
  EXPECT_EQ(w.s.stock_ammo["kar98k"], 90);  // three clips, above the maximum of 50
  // A grenade is picked up by walking over it, without a switch.
  level_set_entity_origin(w.s, PLAYER_ID, {500, 0, 0});
  w.step();
  EXPECT_EQ(w.s.stock_ammo["fraggrenade"], 1);
  EXPECT_EQ(w.s.current_weapon, "kar98k");
  // Inside the use trigger only the trigger fires.
  level_set_entity_origin(w.s, PLAYER_ID, {1000, 0, 0});
  level_mount_turret(w.s, w.vm);
  w.step();
  EXPECT_TRUE(w.has("lsc: used 1")) << w.all();
  // At the turret: mounted with the default arcs, and the same key dismounts.
  level_set_entity_origin(w.s, PLAYER_ID, {2010, 0, 0});
  level_mount_turret(w.s, w.vm);
  ASSERT_TRUE(w.s.player_link);
  EXPECT_TRUE(w.s.player_link->ride);
  EXPECT_EQ(w.s.player_link->right, 60);
  EXPECT_EQ(level_player_vehicle(w.s, w.vm)->second, "mg42_turret");
  level_mount_turret(w.s, w.vm);
  EXPECT_FALSE(w.s.player_link);
}

TEST(LevelShots, BulletsHitDamageTriggersThroughTheirBrushes) {
  std::vector<EntityPairs> ents = {
      {{"classname", "trigger_damage"}, {"targetname", "glass"}, {"origin", "100 0 0"}, {"spawnflags", "512"}}};
  World w(ents, R"(main() {
  g = getent("glass", "targetname");
  g waittill("damage", amount, attacker, dir, point, mod);
  print(amount, isplayer(attacker), dir, point, mod);
})");
  auto shape = std::make_shared<BrushShape>();
  // Six planes, a normal and a distance each, close a cube reaching 8 units from the entity's
  // origin. The trigger stands at x = 100, so a bullet flying along x enters at 100 - 8 = 92.
  shape->pieces = {{{{1, 0, 0}, 8}, {{-1, 0, 0}, 8}, {{0, 1, 0}, 8}, {{0, -1, 0}, 8}, {{0, 0, 1}, 8}, {{0, 0, -1}, 8}}};
  level_entity_record_mut(w.s, 1)->brush = shape;
  w.step();
  level_melee_hit(w.s, w.vm, {0, 0, 0}, {1, 0, 0});  // 64 units: short of the brush
  level_bullet_damage(w.s, w.vm, {0, 0, 0}, {200, 0, 0}, 40);
  w.step();
  EXPECT_EQ(w.lines, std::vector<std::string>{"lsc: 40 1 (1, 0, 0) (92, 0, 0) MOD_RIFLE_BULLET"}) << w.all();
  EXPECT_EQ(level_entity_record(w.s, 1), nullptr);  // deleted after its first hit
}

TEST(LevelActorsRoom, TheFarthestActorBehindThePlayerMakesRoom) {
  std::vector<EntityPairs> ents = {
      {{"classname", "actor_axis_rifle"}, {"targetname", "front"}, {"origin", "900 0 0"}},
      {{"classname", "actor_axis_rifle"}, {"targetname", "near_back"}, {"origin", "-100 0 0"}},
      {{"classname", "actor_axis_rifle"}, {"targetname", "far_back"}, {"origin", "-300 0 0"}},
      {{"classname", "actor_axis_rifle"}, {"targetname", "kept"}, {"origin", "-900 0 0"}, {"spawnflags", "4"}},
  };
  World w(ents, "main() {}\n");
  // Ids follow the list, 1 to 4. The actor named kept is the farthest behind the player, but its
  // spawnflags of 4 exempt it, so far_back at 300 goes before near_back at 100.
  EXPECT_TRUE(level_make_room_for_actor(w.s, w.vm));
  EXPECT_EQ(level_entity_record(w.s, 3), nullptr);
  EXPECT_NE(level_entity_record(w.s, 4), nullptr);
  EXPECT_NE(level_entity_record(w.s, 2), nullptr);
}

TEST(LevelSight, PairsByTeamAndRangeAndShotSuppression) {
  std::vector<EntityPairs> ents = {
      {{"classname", "actor_axis_rifle"}, {"targetname", "a"}, {"origin", "0 0 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "b"}, {"origin", "1000 0 0"}},
      {{"classname", "actor_civilian"}, {"targetname", "c"}, {"origin", "10 0 500"}},
  };
  World w(ents, "main() {}\n");
  auto obj = vm::vm_entity_object(w.vm, 1);
  // The range is held squared: 1000000 stands for 1000 units. The ally at exactly 1000 is still
  // paired, at 1001 no longer.
  vm::vm_set_field(w.vm, *obj, "maxsightdistsqrd", ScriptValue::of_int(1000000));
  auto pairs = level_sight_pairs(w.s, w.vm);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> want = {{1, 2}, {1, PLAYER_ID}, {2, 1}};
  EXPECT_EQ(pairs, want);
  level_entity_record_mut(w.s, 2)->origin = {1001, 0, 0};
  EXPECT_EQ(level_sight_pairs(w.s, w.vm).front(), (std::pair<std::uint64_t, std::uint64_t>{1, PLAYER_ID}));
  w.s.time = 5;
  // The shot passes 63 units beside the axis actor at the height of its head, near enough to
  // suppress it for 2 s, until 5 + 2 = 7.
  level_shot_suppression(w.s, {-100, 63, 56}, {100, 63, 56}, "allies");
  EXPECT_EQ(w.s.suppressed_until[1], 7);
  level_shot_suppression(w.s, {-100, 0, 56}, {0, 0, 56}, "allies");  // ends at the head
  level_shot_suppression(w.s, {-100, 64, 56}, {100, 64, 56}, "axis");
  EXPECT_EQ(w.s.suppressed_until.size(), 1u);
}

TEST(LevelActorBuiltins, GrenadeThrowLimitsAndGoals) {
  std::vector<EntityPairs> ents = {{{"classname", "actor_axis_rifle"}, {"targetname", "a"}, {"origin", "0 0 0"}}};
  World w(ents, R"(main() {
  a = getent("a", "targetname");
  print(isdefined(a checkgrenadethrowpos((0, 0, 0), "", (150, 0, 0))), isdefined(a checkgrenadethrowpos((0, 0, 0), "", (1300, 0, 0))));
  v = a checkgrenadethrowpos((0, 0, 0), "min time", (1000, 0, 0));
  print(int(v[0]), int(v[2]));
  a throwgrenade(); a throwgrenade();
  print(a isingoal((5, 0, 0)), a isingoal((4, 0, 0)));
})");
  w.step();
  // A throw of 150 units is too short and one of 1300 too long, so both give undefined. The goal
  // includes its edge: 4 units away is in, 5 is out.
  EXPECT_EQ(w.lines, (std::vector<std::string>{"lsc: 0 0", "lsc: 790 505", "lsc: 0 1"})) << w.all();
  int throws = 0;
  // World leaves s.requests uncleared, so the two throws called in one frame can be counted here;
  // they make a single request.
  for (const auto& r : w.s.requests)
    if (level_request_debug(r).find("throwgrenade") != std::string::npos) ++throws;
  EXPECT_EQ(throws, 1);
}

TEST(LevelLinks, ChildrenKeepTheirPlaceAndFollowTheParent) {
  std::vector<EntityPairs> ents = {
      {{"classname", "script_model"}, {"targetname", "p"}, {"origin", "100 0 0"}, {"angles", "0 90 0"}},
      {{"classname", "script_model"}, {"targetname", "c"}, {"origin", "100 50 10"}, {"angles", "0 100 0"}},
  };
  World w(ents, R"(main() {
  p = getent("p", "targetname");
  c = getent("c", "targetname");
  c linkto(p);
  wait 0.05;
  print("kept", c.origin, int(c.angles[1] + 0.5));
  p rotateyaw(90, 0.5);
  p movex(-100, 0.5);
  p waittill("rotatedone");
  print("followed", int(c.origin[0] - 0.5), int(c.origin[1] + 0.5), c.origin[2], int(c.angles[1] + 0.5));
  c unlink();
  p movez(50, 0.1);
  p waittill("movedone");
  print("left", c.origin[2]);
})");
  // In the parent's axes the child sits 50 ahead, 10 up and 10 degrees further round. Once the
  // parent is at (0, 0, 0) facing 180, ahead is -x, which gives (-50, 0, 10). int cuts towards
  // zero, so the yaw of -170 prints as int(-169.5) = -169.
  w.step(20);
  // The parent turned 90 degrees: the child faces 190, written as -170.
  EXPECT_EQ(w.lines, (std::vector<std::string>{"lsc: kept (100, 50, 10) 100", "lsc: followed -50 0 10 -169",
                                               "lsc: left 10"}))
      << w.all();
}

}  // namespace
}  // namespace lsc::level
