/*
 * Checks the level code against small worlds built in memory: map loading, entity records,
 * geometry, script builtins, movers, triggers, HUD elements, actors, vehicles and grenades. The
 * larger tests build a Level from entity pairs and a script, call start to launch a function as a
 * thread, and call step to run frames. Prints, requests and script errors flow into one list of
 * text lines, which the tests compare with the expected text. Other tests call the level functions
 * directly on a bare LevelState or on single records. Expected ids follow from the order of the
 * entities given, so reordering those changes the results.
 */
#include "lsc/level/level.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include <limits>

namespace lsc::level {
namespace {

using Pairs = EntityPairs;

// A level built from entities, with scripts compiled into its machine; runs
// frames of 0.05 s and collects the prints, requests and error reports.
struct Level {
  vm::Vm vm = vm::vm_new();
  LevelState s;
  std::vector<Pairs> ents;
  std::vector<std::string> lines;
  int frame = 0;

  // The extra scripts are pairs of path and source. They are compiled before the link, so that the
  // whole set is linked together, and the link must report nothing.
  explicit Level(std::vector<Pairs> entities, std::string_view script = {}, std::vector<std::pair<std::string, std::string>> more = {}) : ents(std::move(entities)) {
    setenv("LSC_PRINTLN", "", 1);
    // Collects what is pending before it adds the print, so a request made earlier in the script
    // stands ahead of the print in lines. The order checks of the builtin cases depend on this.
    // The sink holds this object's address, so a Level must not be copied or moved.
    vm.print_sink = [this](std::string_view l) {
      take();
      lines.push_back(std::string(l));
    };
    if (!script.empty()) {
      EXPECT_TRUE(vm::lsc_compile_script(vm, "test/level", script));
    }
    for (const auto& [path, src] : more) EXPECT_TRUE(vm::lsc_compile_script(vm, path, src));
    EXPECT_TRUE(vm::vm_link(vm).empty());
    // Index 0 is a ground slab whose top is at height 0; index 1 is the box that a "*1" model
    // takes, 64 units wide and high.
    s = level_load_map_entities(ents, {{{-512, -512, -32}, {512, 512, 0}}, {{-32, -32, 0}, {32, 32, 64}}});
    level_spawn_map_objects(s, vm, ents);
    // Moves the requests made by loading into lines, so that s.requests starts empty and a test
    // reading it directly finds just what it caused.
    take();
  }
  // Errors stay in the machine, so an index marks how far they were read; requests are cleared
  // instead. Within one call errors go before requests, whichever came first.
  void take() {
    for (std::size_t i = errors_seen; i < vm.errors.size(); ++i) lines.push_back("error: " + vm.errors[i]);
    errors_seen = vm.errors.size();
    for (const auto& r : s.requests) lines.push_back("request: " + level_request_debug(r));
    s.requests.clear();
  }
  void start(std::string_view fn = "main") {
    auto f = vm::vm_find_function(vm, "test/level", fn);
    // A failure here returns from start alone; the calling test goes on without its thread.
    ASSERT_TRUE(f);
    vm::vm_thread_function(vm, *f, ScriptValue::of_object(vm.level_obj), {});
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i, ++frame) {
      const double t = frame * 0.05;
      // The level thinks before the scripts run, so a mover finishing in this frame wakes its
      // waiting thread at the same level time.
      level_think_frame(s, vm, t);
      vm::vm_run_frame(vm, s, t);
      take();
    }
  }
  const LevelEntity* by_name(std::string_view name) const {
    for (const auto& e : s.entities)
      if (level_spawn_key_value(e, "targetname") == name) return &e;
    return nullptr;
  }
  // How many entries of vm.errors are already in lines, so that repeated calls of take report an
  // error once.
  std::size_t errors_seen = 0;
};

bool has_line(const std::vector<std::string>& lines, std::string_view want) {
  for (const auto& l : lines)
    if (l == want) return true;
  return false;
}
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// ---- Map load.

TEST(LevelMapLoad, RecordsIdsKindsAndValues) {
  const std::vector<Pairs> ents = {
      {{"classname", "worldspawn"}, {"suncolor", "1 0.5 0.25"}},
      {{"classname", "light"}},
      {{"classname", "light"}, {"targetname", "lamp"}},
      {{"classname", "node_pathnode"}},
      {{"classname", "script_struct"}},
      {{"classname", "trigger_multiple"}, {"model", "*1"}, {"origin", "1 abc 2 3"}},
      {{"ClassName", "Actor_Axis_Rifle"}, {"spawnflags", "1"}},
      {{"classname", "actor_axis_rifle"}, {"spawnflags", "2"}},
      {{"classname", "actor_axis_rifle"}, {"spawnflags", "x"}},
      {{"classname", "script_model"}, {"model", "*+1"}, {"origin", "1 2"}, {"spawnflags", "1e10"}},
      {{"classname", "script_model"}, {"model", "*-1"}},
      {{"classname", "script_model"}, {"model", "*3"}},
      {{"classname", "script_vehicle"}},
      {{"classname", "trigger_radius"}, {"radius", " 64 "}, {"height", "bad"}},
  };
  // Index 1 has a box, so "*1" and "*+1" get bounds. "*-1" and "*3" point outside the list and
  // leave the entity without bounds, with no failure.
  const std::vector<Box> boxes = {{}, {{-1, -2, -3}, {1, 2, 3}}};
  LevelState s = level_load_map_entities(ents, boxes);
  // Four of the fourteen entries make no record and use up no id: worldspawn, the unnamed light,
  // the path node and the struct. The named light stays and becomes id 1.
  ASSERT_EQ(s.entities.size(), 10u);
  EXPECT_EQ(s.dvars["r_lighttweaksuncolor"], "1 0.5 0.25");
  struct Case {
    std::uint64_t id;
    const char* cls;
    EntityKind kind;
    bool bounds;
    Vec3 origin;
    std::int32_t flags;
  };
  // Rows are in id order. In the origin "1 abc 2 3" the unreadable word is dropped, giving (1, 2,
  // 3), while "1 2" has too few numbers and gives zero. Spawnflags of 1 make an actor a spawner,
  // unreadable flags count as 0, and "1e10" is held at the largest 32-bit value.
  const Case cases[] = {
      {1, "light", EntityKind::MapEntity, false, {0, 0, 0}, 0},
      {2, "trigger_multiple", EntityKind::MapEntity, true, {1, 2, 3}, 0},
      {3, "actor_axis_rifle", EntityKind::Spawner, false, {0, 0, 0}, 1},
      {4, "actor_axis_rifle", EntityKind::Actor, false, {0, 0, 0}, 2},
      {5, "actor_axis_rifle", EntityKind::Actor, false, {0, 0, 0}, 0},
      {6, "script_model", EntityKind::MapEntity, true, {0, 0, 0}, 2147483647},
      {7, "script_model", EntityKind::MapEntity, false, {0, 0, 0}, 0},
      {8, "script_model", EntityKind::MapEntity, false, {0, 0, 0}, 0},
      {9, "script_vehicle", EntityKind::Vehicle, false, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const LevelEntity* e = level_entity_record(s, c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->classname, c.cls) << c.id;
    EXPECT_EQ(e->kind, c.kind) << c.id;
    EXPECT_EQ(e->bounds.has_value(), c.bounds) << c.id;
    EXPECT_EQ(e->origin, c.origin) << c.id;
    EXPECT_EQ(e->spawnflags, c.flags) << c.id;
  }
  EXPECT_TRUE(level_entity_record(s, 9)->alive);
  // Blanks around a number are accepted; the unreadable height falls back to 0.
  EXPECT_FLOAT_EQ(level_entity_record(s, 10)->radius, 64);
  EXPECT_EQ(level_entity_record(s, 10)->height, 0);
  // An entity stored after loading takes the first runtime id, not 11, so ids made in play keep
  // apart from the map's.
  EXPECT_EQ(level_store_entity(s, level_entity_new("x", {})), FIRST_RUNTIME_ID);
  // The record's classname is lower case and its key is matched without case, but the stored spawn
  // value keeps its spelling.
  EXPECT_EQ(level_spawn_key_value(*level_entity_record(s, 3), "classname"), "Actor_Axis_Rifle");
}

TEST(LevelMapLoad, SpawnKeyValuesAreTyped) {
  struct Case {
    const char* key;
    const char* text;
    const char* debug;
  };
  // The text decides the type unless the key is a name: "12" is a number under count but a string
  // under targetname. An exponent such as "1e3" stays a string here, although spawnflags reads
  // one, and a vector needs three readable numbers.
  const Case cases[] = {
      {"count", "12", "Int(12)"},
      {"speed", "12.5", "Float(12.5)"},
      {"speed", "1e3", "Str(\"1e3\")"},
      {"offset", "1 2 3", "Vector([1.0, 2.0, 3.0])"},
      {"offset", "1 2 x", "Str(\"1 2 x\")"},
      {"targetname", "12", "Str(\"12\")"},
      {"origin", "4 5 6", "Vector([4.0, 5.0, 6.0])"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_debug(spawn_key_script_value(c.key, c.text)), c.debug) << c.text;
}

TEST(LevelMapLoad, ScriptObjectsNodesStructsAndActors) {
  Level l({{{"classname", "trigger_once"}, {"targetname", "t"}, {"origin", "1 2 3"}},
           {{"classname", "script_struct"}, {"targetname", "s"}, {"origin", "4 5 6"}},
           {{"classname", "node_cover_left"}, {"targetname", "n1"}},
           {{"classname", "node_odd"}, {"targetname", "n2"}},
           {{"classname", "actor_axis_rifle"}, {"targetname", "guard"}}},
          R"(main() {
  t = getent("t", "targetname");
  print(t.origin, t.count, t.spawnflags, isdefined(t.team));
  print(level.struct.size, level.struct[0].origin);
  print(getnode("n1", "targetname").type, getnode("n2", "targetname").type, getnode("n2", "targetname").angles);
  g = getent("guard", "targetname");
  print(g.count, g.team, g.health, isai(g), isalive(g), g.suppressionmeter);
})");
  l.start();
  l.step();
  // The struct and the nodes take no id, so the guard is 2, and a placed actor is named as its own
  // spawner. The constructor has already collected this request, which puts it ahead of the
  // prints.
  EXPECT_EQ(l.lines[0], "request: SpawnAi { spawner: 2, ai: 2, origin: [0.0, 0.0, 0.0], angles: [0.0, 0.0, 0.0], team: \"axis\", classname: \"actor_axis_rifle\", model: \"\", force: false }");
  EXPECT_TRUE(has_line(l.lines, "lsc: (1, 2, 3) 0 0 0")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: 1 (4, 5, 6)")) << joined(l.lines);
  // A node class that isn't known, such as node_odd, gets the type Path, and angles left out read
  // as zero.
  EXPECT_TRUE(has_line(l.lines, "lsc: Cover Left Path (0, 0, 0)")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: 1 axis 150 1 1 0")) << joined(l.lines);
}

// ---- Records.

TEST(LevelRecords, DeletionSwapsIndexesUnlinksAndQueues) {
  Level l({{{"classname", "script_model"}, {"targetname", "a"}},
           {{"classname", "script_model"}, {"targetname", "b"}},
           {{"classname", "script_model"}, {"targetname", "c"}}});
  level_entity_record_mut(l.s, 3)->link = EntityLink{1, {}, {}};
  level_entity_record_mut(l.s, 3)->link_tag = "tag_origin";
  // Entity 3 is linked to 1. Deleting the parent must clear the child's link and tag, or the child
  // would follow an id with no record, and the ids 2 and 3 must still find their own records
  // afterwards.
  level_delete_entity(l.s, l.vm, 1);
  EXPECT_EQ(level_entity_record(l.s, 1), nullptr);
  ASSERT_NE(level_entity_record(l.s, 2), nullptr);
  ASSERT_NE(level_entity_record(l.s, 3), nullptr);
  EXPECT_FALSE(level_entity_record(l.s, 3)->link);
  EXPECT_FALSE(level_entity_record(l.s, 3)->link_tag);
  EXPECT_FALSE(vm::vm_entity_object(l.vm, 1));
  ASSERT_EQ(l.s.requests.size(), 1u);
  EXPECT_EQ(level_request_debug(l.s.requests[0]), "Delete(1)");
  l.s.requests.clear();
  // The player can't be deleted: the call leaves the record in place and queues no request.
  level_delete_entity(l.s, l.vm, PLAYER_ID);
  EXPECT_TRUE(l.s.requests.empty());
  EXPECT_NE(level_entity_record(l.s, PLAYER_ID), nullptr);
  l.s.stock_ammo["frag"] = 1;
  const std::uint64_t g = level_spawn_thrown_grenade(l.s, l.vm, "frag", {1, 2, 3});
  EXPECT_EQ(g, FIRST_RUNTIME_ID);
  EXPECT_EQ(l.s.stock_ammo["frag"], 0);
  // The second throw finds the stock at 0 and must leave it there instead of going to -1.
  level_spawn_thrown_grenade(l.s, l.vm, "frag", {1, 2, 3});
  EXPECT_EQ(l.s.stock_ammo["frag"], 0);
}

// ---- Geometry.

TEST(LevelGeometry, AxesTriggersLinksAnimFractionsAndClassNames) {
  // With a yaw of 90, forward is +y and the local y axis points along -x.
  const Vec3 w = local_to_world({0, 0, 0}, {0, 90, 0}, {0, 1, 0});
  EXPECT_NEAR(w[0], -1, 1e-5);
  EXPECT_NEAR(w[1], 0, 1e-5);
  LevelEntity r = level_entity_new("trigger_radius", {0, 0, 0});
  r.radius_trigger = true;
  r.radius = 64;
  // The rim belongs to the trigger, so 64 units out is inside. The height is still 0, so a point 1
  // unit up is outside.
  EXPECT_TRUE(point_in_trigger(r, {64, 0, 0}));
  EXPECT_FALSE(point_in_trigger(r, {64, 0, 1}));
  LevelEntity b = level_entity_new("trigger_multiple", {0, 0, 0});
  b.bounds = Box{{-10, -10, -10}, {10, 10, 10}};
  auto shape = std::make_shared<BrushShape>();
  // Two pieces of one plane each: the first holds x up to -5, the second x from 0 up. A point
  // inside either piece is inside the trigger. The points at -4.5 and -0.5 lie half a unit outside
  // a piece and still count, so the test has some tolerance at the planes.
  shape->pieces = {{{{1, 0, 0}, -5}}, {{{-1, 0, 0}, 0}}};
  b.brush = shape;
  EXPECT_TRUE(point_in_trigger(b, {5, 0, 0}));
  EXPECT_TRUE(point_in_trigger(b, {-4.5f, 0, 0}));
  EXPECT_TRUE(point_in_trigger(b, {-0.5f, 0, 0}));
  const Vec3 o = link_angle_offset({0, 90, 0}, {0, 100, 0});
  EXPECT_NEAR(o[1], 10, 1e-3);
  AnimSlot slot;
  slot.length = 0;
  slot.start_time = 5;
  // A length of 0 is taken as 1 ms, which avoids a division by zero: 0.0005 / 0.001 = 0.5. A clip
  // that doesn't loop stays at 1 once it is over.
  EXPECT_NEAR(anim_play_fraction(slot, 5.0005), 0.5, 1e-3);
  EXPECT_EQ(anim_play_fraction(slot, 9), 1);
  slot.looping = true;
  slot.length = 2;
  // Three seconds into a looping clip of 2 s is 1.5 rounds, so the fraction is 0.5.
  EXPECT_NEAR(anim_play_fraction(slot, 8), 0.5, 1e-5);
  // Any index past the table, on either side, is the table's default.
  for (auto [i, want] : std::vector<std::pair<int, const char*>>{{0, "rifle"}, {5, "grenade"}, {9, "item"},
                                                                  {10, "rifle"}, {12, "rifle"}, {-1, "rifle"}})
    EXPECT_EQ(weapon_class_name(i), want) << i;
}

// ---- Builtins by area: each case runs a script body and expects its prints
// and requests in order.

struct BuiltinCase {
  // Names the case in failure output and also steers the checks below: "dospawn" and "dispatch"
  // are compared by name, so renaming them changes what is tested.
  const char* area;
  const char* body;
  std::vector<std::string> expected;
};

// The expected texts use ids from this order: box is 2 and sp is 5. An entry put in before them
// would shift those numbers.
const std::vector<Pairs> kWorld = {
    {{"classname", "trigger_multiple"}, {"targetname", "trig"}, {"model", "*1"}, {"origin", "200 0 0"}},
    {{"classname", "script_model"}, {"targetname", "box"}, {"origin", "10 20 30"}, {"target", "n"}},
    {{"classname", "script_vehicle"}, {"targetname", "truck"}, {"origin", "0 0 0"}},
    {{"classname", "info_vehicle_node"}, {"targetname", "n"}, {"origin", "0 0 0"}},
    {{"classname", "actor_axis_rifle"}, {"targetname", "sp"}, {"spawnflags", "1"}, {"count", "2"}},
    {{"classname", "node_guard"}, {"targetname", "g"}, {"origin", "5 5 0"}},
};

TEST(LevelBuiltins, ByArea) {
  // Some results worth knowing: a spawner with count 2 gives two actors, then undefined with its
  // count at 0. Hiding twice sends two requests, since repeats aren't filtered. An empty notify
  // name becomes None. An effect made by spawnfx plays where its origin is when triggered, not
  // where it was spawned. Objective index 2.9 is cut to 2. Taking the current weapon switches to
  // the one left, then to "none". A health that isn't a number leaves the old 12 in place, though
  // the request still goes out.
  const std::vector<BuiltinCase> cases = {
      {"lookups", R"(print(getent("box", "TargetName").origin, isdefined(getent("n", "targetname")), getvehiclenode("n", "targetname").origin);
        print(getentarray().size, getentarray("actor_axis_rifle", "classname").size, getspawnerarray().size, getallnodes().size);
        print(isplayer(level), isspawner(getent("sp", "targetname")), get_random_character(0), get_random_character(1));)",
       {"lsc: (10, 20, 30) 0 (0, 0, 0)", "lsc: 4 1 1 1", "lsc: 0 1 0 0"}},
      {"spawning", R"(e = spawn("script_model", (1, 2, 3));
        e attach("m", "TAG_A"); print(e.classname, e getattachsize(), e getattachmodelname(0), e getattachtagname(0), isdefined(e getattachtagname(1)));
        e hide(); e hide(); e notsolid(); e delete();
        getentarray("player", "classname")[0] delete();)",
       {"request: Call { ent: 100000, name: \"attach\", args: [Str(\"m\"), Str(\"TAG_A\")] }", "lsc: script_model 1 m tag_a 0",
        "request: Show(100000, false)", "request: Show(100000, false)", "request: Solid(100000, false)",
        "request: Delete(100000)"}},
      {"dospawn", R"(sp = getent("sp", "targetname");
        a = sp dospawn(); b = sp dospawn(); c = sp dospawn();
        print(a.team, a.spawner == sp, isdefined(c), sp.count);)",
       {"request: SpawnAi { spawner: 5, ai: 100000, origin: [0.0, 0.0, 0.0], angles: [0.0, 0.0, 0.0], team: \"axis\", classname: \"actor_axis_rifle\", model: \"\", force: false }",
        "request: SpawnAi { spawner: 5, ai: 100001, origin: [0.0, 0.0, 0.0], angles: [0.0, 0.0, 0.0], team: \"axis\", classname: \"actor_axis_rifle\", model: \"\", force: false }",
        "lsc: axis 1 0 0"}},
      {"sounds", R"(box = getent("box", "targetname");
        playsound("a"); box playsound("b", "done"); box playsound("c", ""); box playloopsound("d", "x"); box stoploopsound();
        musicplay(); ambientplay("amb"); ambientstop(); musicstop();)",
       {"request: PlaySound { ent: None, alias: \"a\", at: [0.0, 0.0, 0.0], looped: false, notify: None }",
        "request: PlaySound { ent: Some(2), alias: \"b\", at: [10.0, 20.0, 30.0], looped: false, notify: Some(\"done\") }",
        "request: PlaySound { ent: Some(2), alias: \"c\", at: [10.0, 20.0, 30.0], looped: false, notify: None }",
        "request: PlaySound { ent: Some(2), alias: \"d\", at: [10.0, 20.0, 30.0], looped: true, notify: None }",
        "request: StopSound(2)", "request: Music(Some(\"\"))", "request: Music(Some(\"amb\"))", "request: Music(None)",
        "request: Music(None)"}},
      {"effects", R"(a = loadfx("fx/a"); b = loadfx("fx/a"); print(a, b);
        playfx(5); playfx(-1, (1, 1, 1)); e = spawnfx(0, (2, 2, 2)); e.origin = (3, 3, 3); triggerfx(e);
        earthquake(0.5, 2, (1, 2, 3), 100); setexpfog(1, 2, 0.1, 0.2, 0.3, 4); visionsetnight("v", 2); setblur(3);
        print(getmapsunlight()[0]);)",
       {"lsc: 0 1", "request: PlayFx { fx: \"\", at: [0.0, 0.0, 0.0], forward: [1.0, 0.0, 0.0] }",
        "request: PlayFx { fx: \"fx/a\", at: [1.0, 1.0, 1.0], forward: [1.0, 0.0, 0.0] }",
        "request: LoopFx { ent: 100000, fx: \"fx/a\", at: [3.0, 3.0, 3.0], forward: [1.0, 0.0, 0.0], delay: 0.0 }",
        "request: Earthquake { scale: 0.5, time: 2.0, at: [1.0, 2.0, 3.0], radius: 100.0 }",
        "request: Fog { near: 1.0, half: 2.0, color: [0.1, 0.2, 0.3], time: 4.0 }",
        "request: Vision { name: \"v\", time: 2.0 }", "request: Blur { radius: 3.0, time: 0.0 }", "lsc: 1"}},
      {"settings", R"(setdvar("MiXed", 3); print(getdvar("mixed"), getdvarint("mixed"), getdvar("never") == "");
        setdvar("f", "2.9"); print(getdvarint("f"), getdvarfloat("f"), getdvarint("nope"));
        iprintln((1, 2, 3)); iprintlnbold("b"); missionsuccess(); missionfailed(); changelevel("next");
        print(weaponclipsize("none"), weaponclass("none"), tablelookup("t", 0, "x", 1), getdifficulty());
        createthreatbiasgroup("Grp"); print(threatbiasgroupexists("GRP"), openfile("x"));)",
       {"lsc: 3 3 1", "lsc: 2 2.9 0", "request: Print { text: \"(1, 2, 3)\", bold: false }",
        "request: Print { text: \"b\", bold: true }", "request: MissionSuccess", "request: MissionFailed",
        "request: ChangeLevel(\"next\")", "lsc: 30 rifle  medium", "lsc: 1 -1"}},
      {"objectives", R"(objective_string(4, "go"); objective_add(2.9, "active", "t", (1, 2, 3)); objective_position(2, 5);
        objective_delete(4); objective_current(9); objective_icon(1, "x");)",
       {"request: Objective { index: 4, state: \"active\", text: \"go\", at: None }",
        "request: Objective { index: 2, state: \"active\", text: \"t\", at: Some([1.0, 2.0, 3.0]) }",
        "request: Objective { index: 2, state: \"active\", text: \"t\", at: None }",
        "request: Objective { index: 4, state: \"empty\", text: \"go\", at: None }", "request: ObjectiveCurrent(9)"}},
      {"player", R"(p = getentarray("player", "classname")[0]; p giveweapon("RIFLE"); p giveweapon("pistol"); print(p hasweapon("Rifle"), p getcurrentweapon());
        p takeweapon("rifle"); print(p getcurrentweapon(), p getweaponammoclip("pistol"), p getweaponammostock("pistol"));
        p takeweapon("pistol"); print(p getcurrentweapon()); p givemaxammo("x"); print(p getweaponammostock("x"));
        b = getent("box", "targetname"); b giveweapon("z"); print(b attackbuttonpressed(), p getstance(), b getstance());)",
       {"request: Call { ent: 4294967296, name: \"giveweapon\", args: [Str(\"RIFLE\")] }",
        "request: Call { ent: 4294967296, name: \"giveweapon\", args: [Str(\"pistol\")] }", "lsc: 1 rifle",
        "request: Call { ent: 4294967296, name: \"takeweapon\", args: [Str(\"rifle\")] }", "lsc: pistol 1 0",
        "request: Call { ent: 4294967296, name: \"takeweapon\", args: [Str(\"pistol\")] }", "lsc: none",
        "request: Call { ent: 4294967296, name: \"givemaxammo\", args: [Str(\"x\")] }", "lsc: 90",
        "request: Call { ent: 2, name: \"giveweapon\", args: [Str(\"z\")] }", "lsc: 0 stand stand"}},
      {"dispatch", R"(precachemodel("x"); b = getent("box", "targetname"); b setgoal(1); setgoal(1); b setsomething(2);
        radiusdamage((0, 0, 0), 1, 2, 3); b radiusdamage(1, undefined); print(isdefined(nosuchbuiltin()));)",
       {"request: Call { ent: 2, name: \"setgoal\", args: [Int(1)] }",
        "request: Call { ent: 2, name: \"setsomething\", args: [Int(2)] }",
        "request: Call { ent: 0, name: \"radiusdamage\", args: [Vector([0.0, 0.0, 0.0]), Int(1), Int(2), Int(3)] }",
        "request: Call { ent: 0, name: \"radiusdamage\", args: [Int(1), Undefined] }", "lsc: 0"}},
      {"fields", R"(b = getent("box", "targetname"); b.model = "m2"; print(b.model, b.code_classname, b.spawnflags);
        p = getentarray("player", "classname")[0]; p.health = 12.9; print(p.health); p.health = "x"; print(p.health); p.origin = 5;
        b.team = "axis"; print(b.team);)",
       {"lsc:  script_model 0", "request: Call { ent: 4294967296, name: \"field:health\", args: [Float(12.9)] }",
        "lsc: 12", "request: Call { ent: 4294967296, name: \"field:health\", args: [Str(\"x\")] }", "lsc: 12",
        "request: Call { ent: 4294967296, name: \"field:origin\", args: [Int(5)] }", "lsc: axis"}},
      {"hud", R"(h = newhudelem(); h settext(5); h setshader("s", 10, 20); h scaleovertime(0, 30, 40); h settimer(5);
        print(h.alpha); h destroy(); h destroy(); h settext("gone");)",
       {"lsc: 1"}},
  };
  for (const BuiltinCase& c : cases) {
    // A fresh level for each case restarts the runtime ids at 100000, so cases don't depend on one
    // another's order.
    Level l(kWorld, std::string("main() {\n") + c.body + "\n}\n");
    l.start();
    l.step();
    std::vector<std::string> got;
    // SpawnAi lines are kept for the dospawn case alone, where they are the result under test. The
    // prints and the other requests must match in full and in order.
    for (const auto& line : l.lines)
      if (!line.starts_with("request: SpawnAi") || std::string_view(c.area) == "dospawn") got.push_back(line);
    EXPECT_EQ(got, c.expected) << c.area << "\n" << joined(got);
    if (std::string_view(c.area) == "dispatch") {
      // An unknown builtin gives undefined and lets the script go on; the machine counts the call
      // under its name.
      EXPECT_EQ(l.vm.unknown_builtins["nosuchbuiltin"], 1u);
    }
  }
}

TEST(LevelBuiltins, WrongArgumentTypesTakeTheDefaultsWithoutAScriptError) {
  Level l(kWorld, R"(main() {
  earthquake("big", 1, (0, 0, 0), 10);
  b = getent("box", "targetname");
  b moveto("far", 1);
  print("still running");
  wait 0.05;
  print("next frame");
}
other() { wait 0.05; print("other thread"); })");
  std::vector<std::string> notes;
  l.vm.debug_sink = [&](std::string_view line) { notes.emplace_back(line); };
  l.start();
  l.start("other");
  l.step(3);
  // The bad scale becomes 0 and the bad move is dropped, so both threads carry on. Both wake in
  // the same frame and print in the order they were started.
  EXPECT_EQ(l.lines, (std::vector<std::string>{
                         "request: Earthquake { scale: 0.0, time: 1.0, at: [0.0, 0.0, 0.0], radius: 10.0 }",
                         "lsc: still running", "lsc: next frame", "lsc: other thread"}))
      << joined(l.lines);
  EXPECT_TRUE(l.vm.errors.empty()) << "nothing counts toward the frame's error limit";
  EXPECT_EQ(notes, (std::vector<std::string>{"earthquake: argument 1 is string, not a number",
                                             "moveto: argument 1 is string, not a vector"}));
  // The tag queries are the builtins whose wrong self is a script error.
  Level t(kWorld, "main() { x = level gettagorigin(\"tag\"); print(\"not reached\"); }\n");
  t.start();
  t.step();
  // One line proves two things: the error was reported, and it ended the thread before its print.
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "error: test\\level::main line 1: gettagorigin: no entity");
}

// ---- Movers and triggers over frames.

TEST(LevelFrames, MoversNotifyAndTriggersFire) {
  Level l(kWorld, R"(main() {
  b = getent("box", "targetname");
  b movez(64, 0.5);
  b rotateyaw(90, 0.5);
  b waittill("movedone");
  print("moved", b.origin, b.angles, gettime());
  b moveto((0, 0, 0), 0);
  b waittill("movedone");
  print("snapped", b.origin);
  t = getent("trig", "targetname");
  getentarray("player", "classname")[0] setorigin((200, 0, 0));
  t waittill("trigger", who);
  print("trigger", isplayer(who));
})");
  l.start();
  l.step(16);
  // The move starts at 0 ms from height 30, so it ends after 0.5 s at 30 + 64 = 94. The turn runs
  // alongside it and ends in the same frame. The later move with a time of 0 still notifies, so a
  // script waiting on it doesn't hang.
  EXPECT_TRUE(has_line(l.lines, "lsc: moved (10, 20, 94) (0, 90, 0) 500")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: snapped (0, 0, 0)")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: trigger 1")) << joined(l.lines);
}

TEST(LevelFrames, TriggerOnceFiresOnceAndActorsNeedTheirTeamBit) {
  std::vector<Pairs> ents = {
      {{"classname", "trigger_once"}, {"targetname", "once"}, {"model", "*1"}, {"origin", "100 0 0"}},
      {{"classname", "trigger_multiple"}, {"targetname", "axis_only"}, {"model", "*1"}, {"origin", "300 0 0"},
       {"spawnflags", "9"}},
      {{"classname", "actor_axis_rifle"}, {"origin", "300 0 0"}},
  };
  Level l(ents, R"(main() { thread count("once"); thread count("axis_only"); wait 0.05; p = getentarray("player", "classname")[0]; p.origin = (100, 0, 0); }
count(name) { t = getent(name, "targetname"); for (;;) { t waittill("trigger", who); print(name, isai(who)); } })");
  l.start();
  // The player is moved in frame 1, so frames 2 and 3 both find it inside the once trigger, and
  // just the first may fire. The axis actor stands in its trigger from the start; frame 0 thinks
  // before the script waits, which leaves frames 1 to 3, hence at least three prints.
  l.step(4);
  int once = 0, axis = 0;
  for (const auto& line : l.lines) {
    once += line == "lsc: once 0";
    axis += line == "lsc: axis_only 1";
  }
  EXPECT_EQ(once, 1) << joined(l.lines);
  EXPECT_GE(axis, 3);
}

// ---- HUD elements.

TEST(LevelHud, FadesMovesPulsesAndDrawOrder) {
  Level l(kWorld, R"(main() {
  level.h = newhudelem();
  level.h settext("hello");
  level.h fadeovertime(2);
  level.h.alpha = 0;
  level.h moveovertime(1);
  level.h.x = 100;
  level.g = newhudelem();
  level.g.sort = -1;
  level.g.foreground = 0.5;
  level.g setpulsefx(40, 2000, 500);
})");
  l.start();
  // The fade runs 2 s from 1 to 0, so after 0.5 s it has done a quarter: 0.75. The move runs 1 s,
  // so x is half way to 100. Of the letters, one every 40 ms, 500 / 40 = 12.5 is cut to 12.
  l.step(11);  // level time 0.5
  auto list = level_hud_elem_list(l.s, l.vm);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].sort, -1);
  // A foreground of 0.5 is cut to 0 and so reads as false.
  EXPECT_FALSE(list[0].foreground);
  EXPECT_EQ(list[0].visible_letters, 12u);
  EXPECT_EQ(list[1].text, "hello");
  EXPECT_NEAR(list[1].alpha, 0.75, 1e-4);
  EXPECT_NEAR(list[1].x, 50, 1e-3);
  EXPECT_EQ(list[1].alignx, "left");
  EXPECT_EQ(list[1].font, "default");
  const auto& [id, elem] = *l.s.hud_elems.rbegin();
  // Takes the time as an argument, so the pulse can be read at 2.25 s without running frames. The
  // decay starts at 2000 ms and lasts 500, so 250 ms into it the alpha is 0.5.
  const HudSnapshot late = hud_elem_snapshot(l.s, l.vm, id, elem, 2.25);
  EXPECT_NEAR(late.alpha, 0.5, 1e-4);  // half way through the pulse's decay
  // These frames reach 2.0 s, where the fade has ended; the values must then be exactly the
  // targets.
  l.step(30);
  list = level_hud_elem_list(l.s, l.vm);
  EXPECT_EQ(list[1].alpha, 0);
  EXPECT_EQ(list[1].x, 100);
}

// A "sort" that is NaN orders as the default 0, so the draw order's
// comparison stays a strict order and the list comes out sorted and stable.
TEST(LevelHud, ANanSortOrdersAsTheDefault) {
  Level l(kWorld, R"(main() {
  for (i = 0; i < 40; i++) { e = newhudelem(); e.sort = i % 7 - 3; e.foreground = i % 2; }
})");
  l.start();
  l.step(2);
  ASSERT_EQ(l.s.hud_elems.size(), 40u);
  std::vector<std::pair<bool, float>> keys;  // the expected keys, in the elements' order
  int i = 0;
  for (const auto& [obj, elem] : l.s.hud_elems) {
    // Read before the sort is overwritten, so the expected keys come from the values the script
    // set. Every third element, from the first on, then gets NaN and is expected as 0.
    const HudSnapshot before = hud_elem_snapshot(l.s, l.vm, obj, elem, l.s.time);
    const bool nan = i++ % 3 == 0;
    if (nan) lsc::vm::vm_set_field(l.vm, obj, "sort", ScriptValue::of_float(std::numeric_limits<float>::quiet_NaN()));
    keys.push_back({before.foreground, nan ? 0.0f : before.sort});
  }
  // The same order the list should have: background before foreground, then rising sort, with ties
  // left in the elements' order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? !a.first : a.second < b.second;
  });
  const auto list = level_hud_elem_list(l.s, l.vm);
  ASSERT_EQ(list.size(), keys.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].foreground, keys[k].first) << k;
    EXPECT_EQ(list[k].sort, keys[k].second) << k;
  }
}

// ---- Actors in a small world.

TEST(LevelActors, ThinkWalkShootAndDie) {
  std::vector<Pairs> ents = {
      {{"classname", "actor_axis_rifle"}, {"targetname", "axis"}, {"origin", "0 0 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "ally"}, {"origin", "400 0 0"}},
  };
  Level l(ents, R"(main() {
  a = getent("axis", "targetname");
  b = getent("ally", "targetname");
  a.weapon = "kar98k";
  a setgoalpos((200, 0, 0));
  a waittill("goal");
  print("arrived", a.origin, a.movemode);
  print("enemy", a.enemy == b);
  a shoot();
  b thread watch();
  b dodamage(100, (0, 0, 0), a);
  wait 0.05;
  b dodamage(100, (0, 0, 0), a);
}
watch() {
  self waittill("damage", amount, attacker, dir, point, mod);
  print("damage", amount, attacker.targetname, mod);
  self waittill("death", killer);
  print("death", killer.targetname, isalive(self));
})", {{"animscripts/move", "main() { self endon(\"killanimscript\"); print(\"move script\"); }"}});
  // Actors don't think by themselves in these tests until this is set; the player is then moved
  // far off so that the ally is the enemy chosen.
  l.s.actor_think = true;
  level_set_entity_origin(l.s, PLAYER_ID, {9000, 0, 0});
  l.start();
  for (int i = 0; i < 40; ++i) {
    // Stands in for the caller's sight traces: the level names the pairs it wants to know about,
    // and the test answers that each can see. The answers are rebuilt before each step so that
    // none outlives its pair.
    l.s.sight_results.clear();
    for (auto p : level_sight_pairs(l.s, l.vm)) l.s.sight_results[p] = true;
    l.step();
  }
  EXPECT_TRUE(has_line(l.lines, "lsc: move script")) << joined(l.lines);
  // The walk ends once the actor is close enough, so it stops half a unit short of the goal and
  // isn't placed on it.
  EXPECT_TRUE(has_line(l.lines, "lsc: arrived (199.5, 0, 0) stop")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: enemy 1")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "request: Shoot { ai: 1, target: Some(2), at: [400.0, 0.0, 48.0], weapon: \"kar98k\", accuracy: 1.0 }"))
      << joined(l.lines);
  // An actor has 150 health, so the first 100 hurts and the second kills. The frame the script
  // waits between them lets watch get from its first waittill to the one for death.
  EXPECT_TRUE(has_line(l.lines, "lsc: damage 100 axis MOD_RIFLE_BULLET")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: death axis 0")) << joined(l.lines);
  EXPECT_EQ(l.s.actors[2].mode, "death");
}

// The enemy choice runs the enemy filter: the nearest seen ally whose
// `ignoreme` does not truncate to 0 is skipped, a fraction keeps it.
TEST(LevelActors, EnemyIsTheNearestSeenAllyNotIgnored) {
  std::vector<Pairs> ents = {
      {{"classname", "actor_axis_rifle"}, {"targetname", "axis"}, {"origin", "0 300 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "near"}, {"origin", "100 300 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "mid"}, {"origin", "200 300 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "far"}, {"origin", "300 300 0"}},
  };
  Level l(ents, R"(main() {
  getent("near", "targetname").ignoreme = 1.5;
  getent("mid", "targetname").ignoreme = 0.5;
  wait 0.2;
  print("enemy", getent("axis", "targetname").enemy.targetname);
})");
  l.s.actor_think = true;
  level_set_entity_origin(l.s, PLAYER_ID, {9000, 0, 0});
  l.start();
  for (int i = 0; i < 8; ++i) {
    l.s.sight_results.clear();
    for (auto p : level_sight_pairs(l.s, l.vm)) l.s.sight_results[p] = true;
    l.step();
  }
  // At 100 units near would be first, but its ignoreme of 1.5 is cut to 1 and rules it out. The
  // 0.5 of mid is cut to 0, so mid at 200 wins over far at 300.
  EXPECT_TRUE(has_line(l.lines, "lsc: enemy mid")) << joined(l.lines);
}

TEST(LevelActors, DamageCarriesItsMeansAndActorHitsNameTheShooter) {
  std::vector<Pairs> ents = {
      {{"classname", "actor_axis_rifle"}, {"targetname", "axis"}, {"origin", "0 0 0"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "ally"}, {"origin", "100 0 0"}},
  };
  Level l(ents, R"(main() {
  b = getent("ally", "targetname");
  for (;;) { b waittill("damage", amount, attacker, dir, point, mod); print(amount, isdefined(attacker), mod, b.damagemod); }
})");
  // Stored in lower case while the hit below names "BAZOOKA", so the lookup must ignore case to
  // find the class that decides the means of damage.
  l.s.weapon_defs["bazooka"].weapon_class = "rocketlauncher";
  l.start();
  l.step();
  // The blast is level with the ally's middle, 40 units above its origin, so it takes the full 50.
  // With no attacker given, the script sees undefined.
  level_radius_damage(l.s, l.vm, {100, 0, 40}, 100, 50, 10, std::nullopt);
  l.step();
  level_actor_hit(l.s, l.vm, 1, 2, 20, "BAZOOKA", {100, 0, 0}, {100, 0, 40});
  l.step();
  EXPECT_TRUE(has_line(l.lines, "lsc: 50 0 MOD_GRENADE_SPLASH MOD_GRENADE_SPLASH")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: 20 1 MOD_PROJECTILE_SPLASH MOD_PROJECTILE_SPLASH")) << joined(l.lines);
}

TEST(LevelActors, PathSearchAndSightPairs) {
  LevelState s;
  // Each node lists its links, then its position. Links run one way: 0 to 1 to 2. The path is
  // therefore the three nodes plus the goal itself, four points, and the search from node 2 back
  // to 0 finds nothing.
  s.path_graph = {{{{1, 0.2f}}, {0, 0, 0}}, {{{2, 5}}, {100, 0, 0}}, {{}, {200, 0, 0}}, {{}, {5, 0, 81}}};
  auto path = level_find_path(s, {0, 0, 0}, {210, 0, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->size(), 4u);
  EXPECT_EQ(path->back(), (Vec3{210, 0, 0}));
  EXPECT_FALSE(level_find_path(s, {200, 0, 0}, {0, 0, 0}));
  // Node 3 is straight above the point but 81 units up; node 0, 5 units to the side, is the nearer
  // one.
  EXPECT_EQ(path_nearest_node(s.path_graph, {5, 0, 0}), 0u);
  s.path_graph.clear();
  EXPECT_FALSE(level_find_path(s, {0, 0, 0}, {1, 0, 0}));
}

TEST(LevelVehicles, GoalsAndPathsOverFrames) {
  std::vector<Pairs> ents = {
      {{"classname", "script_vehicle"}, {"targetname", "truck"}, {"origin", "0 0 0"}},
      {{"classname", "info_vehicle_node"}, {"targetname", "n1"}, {"target", "n2"}, {"origin", "100 0 0"}, {"speed", "10"}},
      {{"classname", "info_vehicle_node"}, {"targetname", "n2"}, {"origin", "100 100 0"}},
  };
  Level l(ents, R"(main() {
  t = getent("truck", "targetname");
  t setspeedimmediate(30);
  t setvehgoalpos((52.8, 0, 0));
  t waittill("goal");
  print("goal", t.origin, t getspeed());
  t attachpath(getvehiclenode("n1", "targetname"));
  t startpath();
  t waittill("reached_end_node");
  print("end", t.origin);
})");
  l.start();
  l.step(40);
  // The script sets miles per hour and reads back units per second: 30 * 17.6 = 528. That is 26.4
  // units in a frame of 0.05 s, so the goal at 52.8 is two frames away.
  EXPECT_TRUE(has_line(l.lines, "lsc: goal (52.8, 0, 0) 528")) << joined(l.lines);
  EXPECT_TRUE(has_line(l.lines, "lsc: end (100, 100, 0)")) << joined(l.lines);
}

TEST(LevelGrenades, FusesExplodeWithRadiusDamage) {
  std::vector<Pairs> ents = {{{"classname", "actor_axis_rifle"}, {"targetname", "axis"}, {"origin", "0 0 0"}}};
  Level l(ents, R"(main() {
  a = getent("axis", "targetname");
  magicgrenademanual((0, 0, 0), (0, 0, 0), 100);
  a waittill("damage", amount);
  print("hit", amount, a.health);
})");
  // The script doesn't name a weapon, so its grenade uses this definition. The three numbers are
  // the radius, the damage at the centre and the damage at the rim.
  l.s.weapon_defs["fraggrenade"].explosion = Explosion{"fx/boom", "snd_boom", 256, 200, 50};
  l.start();
  l.step(4);
  EXPECT_TRUE(has_line(l.lines, "request: PlayFx { fx: \"fx/boom\", at: [0.0, 0.0, 0.0], forward: [0.0, 0.0, 1.0] }"))
      << joined(l.lines);
  // Damage falls evenly from 200 to 50 over 256 units and is measured to a point 40 above the
  // actor's origin: 200 - 150 * 40 / 256 = 176.6, rounded to 177. Health isn't held at 0, so 150 -
  // 177 = -27.
  EXPECT_TRUE(has_line(l.lines, "lsc: hit 177 -27")) << joined(l.lines);
}

}  // namespace
}  // namespace lsc::level
