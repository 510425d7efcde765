#include "game/campaign/player_state.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/script.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "lsc/vm.hpp"

namespace campaign::player_state {
namespace {

namespace lvl = lsc::level;
using Names = std::vector<std::string>;

TEST(PlayerGunSlots, SlotsSwitchesAndTheWeaponInHand) {
  EXPECT_EQ(campaign_gun_slots(Names{"beretta", "m16"}), (Names{"m16", "beretta"}));
  EXPECT_EQ(campaign_gun_slots(Names{"m16"}), (Names{"m16", ""}));
  EXPECT_EQ(campaign_gun_slots(Names{"sample_launcher"}), (Names{"", ""}));

  const Names slots = {"m16", "beretta"};
  EXPECT_EQ(switch_slot(slots, "beretta", 0), 1u);
  EXPECT_FALSE(switch_slot(slots, "m16", 0));  // already in hand
  EXPECT_FALSE(switch_slot(slots, "ak47", 0));
  EXPECT_FALSE(switch_slot(Names{"m16", ""}, "", 0));  // an empty name is no gun, though the padding has it

  struct Case {
    const char* name;
    std::size_t in_hand;
    std::optional<std::string> previous, current;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a gun current follows the hand", 0, std::nullopt, "beretta", "m16"},
      {"the scripts' launcher stays current", 0, std::nullopt, "sample_launcher", std::nullopt},
      {"and stays while the hand keeps its gun", 0, "m16", "sample_launcher", std::nullopt},
      {"until the player switches guns", 1, "m16", "sample_launcher", "beretta"},
      {"a launcher the level no longer holds is no reason", 0, std::nullopt, "rpg", "m16"},
      {"a slot beyond the list", 2, std::nullopt, "beretta", std::nullopt},
  };
  for (const Case& c : cases) {
    lvl::LevelState level;
    level.weapons = {"beretta", "m16", "sample_launcher"};
    level.current_weapon = c.current;
    EXPECT_EQ(current_weapon_after(slots, c.in_hand, c.previous, level), c.want) << c.name;
  }
  lvl::LevelState without_guns;
  without_guns.weapons = {"beretta"};
  EXPECT_FALSE(current_weapon_after(slots, 0, std::nullopt, without_guns));  // the level lacks the m16
}

TEST(PlayerGrenades, CountsFromTheLevelsStock) {
  struct Case {
    const char* name;
    Names weapons;
    std::vector<std::pair<std::string, std::int32_t>> stock;
    LevelGrenades want;
  };
  using Special = LevelGrenades::Special;
  const Case cases[] = {
      {"frags", {"fraggrenade"}, {{"fraggrenade", 4}}, {4, std::nullopt}},
      {"a negative stock is none", {"fraggrenade"}, {{"fraggrenade", -3}}, {0, std::nullopt}},
      {"no stock entry", {"fraggrenade", "concussion_grenade"}, {}, {0, Special{2, 0}}},
      {"a stock without the weapon", {"m16"}, {{"fraggrenade", 4}}, {0, std::nullopt}},
      {"flash before smoke", {"smoke_grenade_american", "flash_grenade"}, {{"flash_grenade", 2}, {"smoke_grenade_american", 5}},
       {0, Special{1, 2}}},
      {"smoke", {"smoke_grenade_american"}, {{"smoke_grenade_american", 5}}, {0, Special{3, 5}}},
  };
  for (const Case& c : cases) {
    lvl::LevelState level;
    level.weapons = c.weapons;
    for (const auto& [w, n] : c.stock) level.stock_ammo[w] = n;
    EXPECT_EQ(level_grenades(level), c.want) << c.name;
  }
}

// A level with its script running in a game world that holds the player's
// pawn (weapons, loadout and grenades).
struct LevelWorld {
  eng::World world;
  eng::Entity pawn;
  std::vector<std::string> lines;
  double t = 0;

  LevelWorld(const std::vector<lvl::EntityPairs>& ents, std::string_view source) {
    setenv("LSC_PRINTLN", "", 1);
    auto runner = std::make_unique<script::LevelRunner>(0.0f, true);
    runner->vm.print_sink = [this](std::string_view l) { lines.emplace_back(l); };
    EXPECT_TRUE(lsc::vm::lsc_compile_script(runner->vm, "test/state", source));
    EXPECT_TRUE(lsc::vm::vm_link(runner->vm).empty());
    runner->level = lvl::level_load_map_entities(ents, {});
    lvl::level_spawn_map_objects(runner->level, runner->vm, ents);
    const auto main = lsc::vm::vm_find_function(runner->vm, "test/state", "main");
    EXPECT_TRUE(main);
    if (main) lsc::vm::vm_thread_function(runner->vm, *main, lsc::ScriptValue::of_object(runner->vm.level_obj), {});
    world.insert_resource(eng::Time{});
    world.add_message<weapons::BulletPath>();
    world.insert_resource(script::ScriptRunnerState{});
    world.resource_mut<script::ScriptRunnerState>().runner = std::move(runner);
    weapons::WeaponState state;
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->damage = 35.7f;
    state.stats = gun;
    pawn = world.spawn(movement::LocalPlayer{}, movement::Mover{}, eng::Transform{}, state, grenades::Grenades{},
                       loadout::Loadout{}, loadout::SwitchInput{});
  }
  script::LevelRunner& r() { return *world.resource_mut<script::ScriptRunnerState>().runner; }
  // One frame of the level; its requests are dropped unless `drain` carries them out.
  void step(bool keep_requests = false) {
    t += 0.05;
    lvl::level_think_frame(r().level, r().vm, t);
    lsc::vm::vm_run_frame(r().vm, r().level, t);
    if (!keep_requests) r().level.requests.clear();
  }
  // The frame's level requests carried out as the runner does (the player's
  // builtins among them), then dropped.
  void drain() {
    Campaign campaign;
    campaign.mission.level = "sp_test";
    script::drain_level_requests(world, r(), pawn, &campaign, r().level.requests, static_cast<float>(t));
    world.apply_commands();
    r().level.requests.clear();
  }
  void sync() { world.run_system(campaign_player_state_sync); }
  void mirror_grenades() { world.run_system(campaign_player_grenade_entities); }
  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    for (const auto& e : const_cast<LevelWorld*>(this)->r().vm.errors) out += "error: " + e + "\n";
    return out;
  }
};

// Level units (inches, z up) to the engine's metres.
glm::vec3 metres(float x, float y, float z) { return script::level_to_game({x, y, z}); }

// The player's bullets reach the level: the crate (a damage trigger whose
// face stands at x 92) takes the gun's damage when the path, stretched 24
// units on into what it struck, reaches it; actors of the other side beside
// the path are suppressed. Scripted actors' bullets only suppress; other
// shooters' bullets, and paths that start where they end, do nothing.
TEST(PlayerBullets, DamageAndSuppressionInTheLevel) {
  const std::vector<lvl::EntityPairs> ents = {
      {{"classname", "trigger_damage"}, {"targetname", "crate"}, {"origin", "100 0 40"}},
      {{"classname", "actor_axis_rifle"}, {"targetname", "guard"}, {"origin", "50 40 -16"}},
      {{"classname", "actor_ally_rifle"}, {"targetname", "buddy"}, {"origin", "50 -40 -16"}},
  };
  constexpr const char* kScript = R"(main() {
  crate = getent("crate", "targetname");
  crate waittill("damage", amount);
  print("crate hit", amount);
})";
  enum class Shooter { Player, Guard, Other };
  struct Case {
    const char* name;
    Shooter shooter;
    glm::vec3 from, to;
    bool hit, guard_suppressed, buddy_suppressed;
  };
  const Case cases[] = {
      {"stops 10 short: the stretch reaches", Shooter::Player, metres(0, 0, 40), metres(82, 0, 40), true, true, false},
      {"stops 32 short", Shooter::Player, metres(0, 0, 40), metres(60, 0, 40), false, true, false},
      {"no length", Shooter::Player, metres(50, 40, 40), metres(50, 40, 40), false, false, false},
      {"the guard's bullet", Shooter::Guard, metres(0, 0, 40), metres(100, 0, 40), false, false, true},
      {"somebody else's", Shooter::Other, metres(0, 0, 40), metres(100, 0, 40), false, false, false},
  };
  for (const Case& c : cases) {
    LevelWorld w(ents, kScript);
    auto shape = std::make_shared<lvl::BrushShape>();
    shape->pieces = {{{{1, 0, 0}, 8}, {{-1, 0, 0}, 8}, {{0, 1, 0}, 8}, {{0, -1, 0}, 8}, {{0, 0, 1}, 8}, {{0, 0, -1}, 8}}};
    lvl::level_entity_record_mut(w.r().level, 1)->brush = shape;
    const eng::Entity guard_pawn = w.world.spawn(eng::Transform{});
    w.r().script_ents[guard_pawn] = 2;
    const eng::Entity other = w.world.spawn(eng::Transform{});
    w.step();
    const eng::Entity shooter = c.shooter == Shooter::Player ? w.pawn : c.shooter == Shooter::Guard ? guard_pawn : other;
    w.world.send(weapons::BulletPath{shooter, c.from, c.to});
    w.sync();
    w.step();
    EXPECT_EQ(w.lines, c.hit ? Names{"lsc: crate hit 35"} : Names{}) << c.name << "\n" << w.all();
    EXPECT_EQ(w.r().level.suppressed_until.contains(2), c.guard_suppressed) << c.name;
    EXPECT_EQ(w.r().level.suppressed_until.contains(3), c.buddy_suppressed) << c.name;
  }
}

// The player's grenade stock follows the level's, and his thrown grenades
// are level entities: the scripts hear each thrown, see it move, and hear
// its "death" once, in the frame it is gone. Others' grenades are not his.
TEST(PlayerGrenades, ThrownGrenadesAsLevelEntities) {
  LevelWorld w({{{"classname", "worldspawn"}}}, R"(main() {
  p = getentarray("player", "classname")[0];
  p giveweapon("fraggrenade");
  p giveweapon("smoke_grenade_american");
  p giveweapon("flash_grenade");
  p setweaponammostock("fraggrenade", 2);
  p setweaponammostock("flash_grenade", 3);
  p setweaponammostock("smoke_grenade_american", 5);
  p thread watch_grenade();
}
watch_grenade() {
  self waittill("grenade_fire", grenade, weapon);
  print("thrown", weapon);
  grenade waittill("death");
  print("gone");
})");
  w.step();
  w.sync();
  auto stock = [&] { return *w.world.get<grenades::Grenades>(w.pawn); };
  EXPECT_EQ(stock().frags, 2u);
  EXPECT_EQ(stock().special_kind, 1);
  EXPECT_EQ(stock().specials, 3u);

  combat::LiveGrenade thrown;
  thrown.thrower = w.pawn;
  thrown.kind = 0;
  const eng::Entity g = w.world.spawn(thrown, eng::Transform::from_translation(metres(10, 20, 30)));
  combat::LiveGrenade foreign = thrown;
  foreign.thrower = w.world.spawn(eng::Transform{});
  w.world.spawn(foreign, eng::Transform{});
  w.mirror_grenades();
  ASSERT_EQ(w.r().grenade_links.size(), 1u);
  const std::uint64_t id = w.r().grenade_links.at(g);
  w.step();
  EXPECT_EQ(w.lines, Names{"lsc: thrown fraggrenade"}) << w.all();
  w.sync();
  EXPECT_EQ(stock().frags, 1u);  // the throw spent one of the level's

  w.world.get_mut<eng::Transform>(g)->translation = metres(64, 0, 8);
  w.mirror_grenades();
  const lvl::LevelEntity* rec = lvl::level_entity_record(w.r().level, id);
  ASSERT_TRUE(rec);
  EXPECT_NEAR(rec->origin[0], 64, 1e-3);
  EXPECT_NEAR(rec->origin[2], 8, 1e-3);

  w.world.despawn(g);
  w.mirror_grenades();
  EXPECT_FALSE(lvl::level_entity_record(w.r().level, id));
  EXPECT_TRUE(w.r().grenade_links.empty());
  w.step();
  w.mirror_grenades();
  w.step();
  EXPECT_EQ(w.lines, (Names{"lsc: thrown fraggrenade", "lsc: gone"})) << w.all();
}

// A gun the scripts switch to goes into the hand once the rebuilt loadout
// exists; while the loadout is being rebuilt the switch waits; a switch to
// a gun without a slot is dropped. The level's current weapon follows the
// hand, except a campaign-only weapon the scripts put there, which stays
// until the player switches.
TEST(PlayerGunSlots, ScriptSwitchesAndTheCurrentWeapon) {
  struct Case {
    const char* name;
    std::optional<std::string> pending;
    bool guns_changed, has_loadout;
    std::optional<std::size_t> want_slot;
    bool pending_kept;
  };
  const Case cases[] = {
      {"to the pistol", "beretta", false, true, 1, false},
      {"to the gun in hand", "m16", false, true, std::nullopt, false},
      {"to no slot", "ak47", false, true, std::nullopt, false},
      {"while the guns change", "beretta", true, true, std::nullopt, true},
      {"before the loadout exists", "beretta", false, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    LevelWorld w({{{"classname", "worldspawn"}}}, "main() {}\n");
    w.r().guns = {"beretta", "m16"};
    w.r().pending_switch = c.pending;
    w.r().guns_changed = c.guns_changed;
    if (!c.has_loadout) w.world.remove<loadout::Loadout>(w.pawn);
    w.sync();
    EXPECT_EQ(w.world.get<loadout::SwitchInput>(w.pawn)->slot, c.want_slot) << c.name;
    EXPECT_EQ(w.r().pending_switch.has_value(), c.pending_kept) << c.name;
  }

  LevelWorld w({{{"classname", "worldspawn"}}}, "main() {}\n");
  w.r().guns = {"beretta", "m16"};
  w.r().level.weapons = {"beretta", "m16", "sample_launcher"};
  w.r().level.current_weapon = "sample_launcher";
  w.sync();
  w.sync();
  EXPECT_EQ(w.r().level.current_weapon, "sample_launcher");
  w.world.get_mut<loadout::Loadout>(w.pawn)->live_slot = 1;  // the player takes his pistol
  w.sync();
  EXPECT_EQ(w.r().level.current_weapon, "beretta");
  w.world.get_mut<loadout::Loadout>(w.pawn)->live_slot = 0;
  w.sync();
  EXPECT_EQ(w.r().level.current_weapon, "m16");
}

// A script's weapon switch reaches the hand: the guns it gives become the
// player's class (the runner rebuilds his loadout whenever his guns
// change), its switch to the pistol then asks the rebuilt loadout for the
// pistol's slot, and once the pistol is in hand the script sees it as its
// current weapon. A switch to a gun he does not carry asks for nothing.
TEST(PlayerGunSlots, AScriptsSwitchReachesTheHand) {
  LevelWorld w({{{"classname", "worldspawn"}}}, R"(main() {
  p = getentarray("player", "classname")[0];
  p giveweapon("m16");
  p giveweapon("beretta");
  wait 0.2;
  p switchtoweapon("ak47");
  wait 0.2;
  p switchtoweapon("beretta");
  wait 0.5;
  print("holding", p getcurrentweapon());
})");
  std::vector<std::size_t> requested;
  bool rebuilt = false;
  for (int frame = 0; frame < 30; ++frame) {
    // The loadout system: a rebuilt class gets a fresh loadout, a switch
    // request puts its slot in hand.
    if (rebuilt) w.world.insert(w.pawn, loadout::Loadout{});
    rebuilt = false;
    if (auto* ask = w.world.get_mut<loadout::SwitchInput>(w.pawn); ask && ask->slot) {
      requested.push_back(*ask->slot);
      w.world.get_mut<loadout::Loadout>(w.pawn)->live_slot = *std::exchange(ask->slot, std::nullopt);
    }
    w.sync();
    w.step(true);
    w.drain();
    // The runner's class rebuild after the drain.
    if (std::exchange(w.r().guns_changed, false)) {
      w.world.remove<loadout::Loadout>(w.pawn);
      w.r().gun_in_hand.reset();
      rebuilt = true;
    }
  }
  EXPECT_EQ(w.r().guns, (Names{"beretta", "m16"}));
  EXPECT_EQ(requested, std::vector<std::size_t>{1});  // the pistol's slot, after the rifle's
  EXPECT_EQ(w.world.get<loadout::Loadout>(w.pawn)->live_slot, 1u);
  EXPECT_EQ(w.r().level.current_weapon, "beretta");
  EXPECT_EQ(w.lines, Names{"lsc: holding beretta"}) << w.all();
}

}  // namespace
}  // namespace campaign::player_state
