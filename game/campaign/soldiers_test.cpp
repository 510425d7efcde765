/*
 * Covers the soldiers from map entity to waking: the conversion of an entity, the choice of who
 * wakes, the reading of character scripts and the wake system in a small world. The first three
 * groups call functions that need no world; the body test builds a zone image in memory and reads
 * it back with the real reader.
 */
#include "game/campaign/soldiers.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/campaign/script.hpp"
#include "game/combat/pawn.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace campaign {
namespace {

constexpr float kInch = 0.0254f;

TEST(PlacedSoldiers, FromMapEntities) {
  struct Case {
    drelk::MapEntity entity;
    std::size_t n;
    std::optional<std::string> name;
  };
  // The number picks the role modulo 4, so 4 comes round to "Mercenary" but is still counted as 5.
  // Class names match in any letter case, while the "_old" ending must be lower case, which is why
  // "yard_OLD" still gives a soldier.
  const Case cases[] = {
      {{{"classname", "actor_enemy_ak47"}, {"origin", "10 20 30"}}, 0, "Mercenary 1"},
      {{{"classname", "Actor_Enemy_MP5"}, {"origin", "0 0 0"}}, 1, "Sentry 2"},
      {{{"classname", "actor_enemy_"}, {"origin", "0 0 0"}}, 4, "Mercenary 5"},
      {{{"classname", "actor_enem_"}, {"origin", "0 0 0"}}, 0, std::nullopt},  // 11 characters
      {{{"classname", "actor_ally_ak47"}, {"origin", "0 0 0"}}, 0, std::nullopt},
      {{{"classname", "actor_enemy_ak47"}}, 0, std::nullopt},  // no origin
      {{{"classname", "actor_enemy_ak47"}, {"origin", "0 0 0"}, {"targetname", "yard_old"}}, 0, std::nullopt},
      {{{"classname", "actor_enemy_ak47"}, {"origin", "0 0 0"}, {"targetname", "yard_OLD"}}, 3, "Rifleman 4"},
  };
  for (const Case& c : cases) {
    const auto s = placed_soldier(c.entity, c.n);
    ASSERT_EQ(s.has_value(), c.name.has_value()) << c.entity.at("classname");
    if (s) {
      EXPECT_EQ(s->name, *c.name);
    }
  }
  // Three different coordinates, so that a swapped axis or a lost sign shows up in the position.
  const auto s = placed_soldier({{"classname", "actor_enemy_ak47"}, {"origin", "100 200 300"}, {"angles", "0 180 0"},
                                 {"targetname", "yard"}},
                                0);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->position.x, 2.54f, 1e-5f);
  EXPECT_NEAR(s->position.y, 7.62f, 1e-5f);
  EXPECT_NEAR(s->position.z, -5.08f, 1e-5f);
  EXPECT_NEAR(s->yaw, 1.5707964f, 1e-5f);
  EXPECT_EQ(s->targetname, "yard");
}

// Sleepers along the x axis (inches from the player at the origin).
std::vector<Sleeper> line(std::initializer_list<std::pair<float, const char*>> at) {
  std::vector<Sleeper> out;
  for (const auto& [x, name] : at) out.push_back({{x * kInch, 0, 0}, name, false});
  return out;
}

TEST(PlacedSoldiers, WhoWakes) {
  struct Case {
    const char* what;
    std::vector<Sleeper> sleepers;
    bool fired;
    bool sees;
    std::vector<bool> wakes;
  };
  std::vector<Sleeper> hurt = line({{5000, ""}, {5400, ""}, {6000, ""}});
  hurt[0].hurt = true;
  // Distances between sleepers matter as much as those to the player. In the group case, 1950 -
  // 250 = 1700 is under the 1800 allowed to a group but over the 500 for strangers, so "gate"
  // sleeps on at the very spot where "yard" wakes; at 2100 the gap is 1850 and the group no longer
  // helps. In the sight case the second sleeper is past the default 1400, so its sight test is not
  // asked.
  const Case cases[] = {
      {"near only", line({{250, ""}, {700, ""}, {1100, ""}}), false, false, {true, true, false}},
      {"a shot reaches 1200 in, then 500 in more", line({{1100, ""}, {1500, ""}, {2200, ""}}), true, false,
       {true, true, false}},
      {"seen within the sight distance", line({{1300, ""}, {1900, ""}}), false, true, {true, false}},
      {"a group wakes together", line({{250, "yard"}, {1950, "yard"}, {1950, "gate"}}), false, false,
       {true, true, false}},
      {"a group but too far", line({{250, "yard"}, {2100, "yard"}}), false, false, {true, false}},
      {"the hurt one and its neighbours", hurt, false, false, {true, true, false}},
      {"nobody", line({{2000, ""}, {3000, ""}}), false, false, {false, false}},
  };
  for (const Case& c : cases) {
    WakeInputs in;
    in.player_fired = c.fired;
    in.sees = [&](std::size_t) { return c.sees; };
    const WakeResult r = soldiers_wake_set(c.sleepers, in);
    EXPECT_EQ(r.wakes, c.wakes) << c.what;
    // In these cases the first sleeper is the one that triggers if any does, so its own flag tells
    // whether a trigger is expected.
    EXPECT_EQ(r.first_trigger.has_value(), c.wakes.front()) << c.what;
  }
  // The sight test is left unset, which is allowed. The two sleepers are 11000 inches apart, too
  // far to wake each other, so both must trigger by themselves.
  WakeInputs all;
  all.wake_all = true;
  EXPECT_EQ(soldiers_wake_set(line({{9000, ""}, {20000, ""}}), all).wakes, (std::vector<bool>{true, true}));
}

TEST(SoldierDress, ModelsOfACharacterScript) {
  using Names = std::vector<std::string>;
  // Only the first quoted string after a call is taken, so the joint name "j_head" does not
  // appear. A call with no quote anywhere after it gives nothing.
  const std::pair<const char*, Names> cases[] = {
      {R"(self setModel("body_a"); self attach("head_b", "j_head", true);)", {"body_a", "head_b"}},
      {R"(self attach("head_b", "j_head"); self setmodel("body_a");)", {"body_a", "head_b"}},  // setModel first
      {R"(self SETMODEL("Body_A"); self Attach("Gear_C");)", {"Body_A", "Gear_C"}},
      {R"(setmodel(x); attach("y"))", {"y", "y"}},  // the first quote after the call opens the name
      {R"(self setmodel(name);)", {}},
      {"", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(character_script_models(text), want) << text;
}

// Only the enemy character scripts whose models the zone holds dress soldiers.
TEST(SoldierDress, BodiesFromTheLevelZone) {
  namespace tw = testing::drelk;
  tw::ZoneWriter w;
  w.script_strings({"", "tag_origin"});
  // Eight entries for the eight assets written below, which follow in the same order: a material,
  // two models and five raw files. Both models refer to the first slot, the material.
  const auto slots = w.asset_list({{4}, {3}, {3}, {31}, {31}, {31}, {31}, {31}});
  tw::write_material(w, tw::named_material("m"));
  tw::write_model(w, tw::gun_model("body_a", 1, 10, tw::ref(slots[0])));
  tw::write_model(w, tw::gun_model("head_b", 1, 10, tw::ref(slots[0])));
  auto raw = [&](std::string_view name, std::string_view text) {
    tw::write_raw_file(w, name, std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  raw("character/enemy_one.lsc", R"(self setmodel("body_a"); self attach("head_b", "j_head");)");
  raw("character/enemy_ally_two.lsc", R"(self setmodel("body_a");)");
  raw("character/enemy_three.lsc", R"(self setmodel("body_missing");)");
  raw("maps/enemy_four.lsc", R"(self setmodel("head_b");)");
  raw("character/enemy_five.lsc", R"(self setmodel("head_b");)");
  auto zone = drelk::drelk_read_zone(w.image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  // Two scripts remain, in asset order. The others drop out for one reason each: "_ally" in the
  // name, a model the zone lacks, and a path outside "character/".
  EXPECT_EQ(level_character_bodies(*zone),
            (std::vector<std::vector<std::string>>{{"body_a", "head_b"}, {"head_b"}}));
}

}  // namespace
}  // namespace campaign

namespace campaign {
namespace {

// The level's own actors carry `Actor` too, but the scripts drive them: a
// wake that rouses every placed soldier leaves them asleep.
TEST(SoldierWake, OnlyPlacedSoldiersWake) {
  eng::World world;
  world.insert_resource(eng::physics::SpatialQuery{});
  world.spawn(movement::LocalPlayer{}, eng::Transform{}, weapons::WeaponState{});
  // Both soldiers stand one metre from the player and share a group, so either would trigger by
  // nearness or be woken by the other. The ScriptEnt added to the second is the only thing that
  // can keep it asleep.
  const auto soldier = [&](glm::vec3 at) {
    return world.spawn(Actor{"yard", false}, eng::Transform::from_translation(at), combat::Health{100, -100});
  };
  const eng::Entity placed = soldier({1, 0, 0});
  const eng::Entity scripted = soldier({-1, 0, 0});
  world.insert(scripted, script::ScriptEnt{100000});
  setenv("TARNWICK_CAMPAIGN_WAKE", "", 1);
  world.run_system(campaign_soldiers_wake);
  // The environment belongs to the whole process, so the variable is removed before other tests
  // can see it.
  unsetenv("TARNWICK_CAMPAIGN_WAKE");
  EXPECT_TRUE(world.get<Actor>(placed)->awake);
  EXPECT_FALSE(world.get<Actor>(scripted)->awake);
}

}  // namespace
}  // namespace campaign
