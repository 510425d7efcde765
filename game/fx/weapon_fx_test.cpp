/*
 * Checks which effects are queued for shots, bullet impacts and kills, and where and for which
 * view they play. Most tests build a fresh Shots world, change a component or resource, send a
 * message and call take(), which runs both effect functions as one frame and hands back the queued
 * requests. Frame time is FxState::now_ms, set by hand, so the timing cases are exact. Look values
 * outlive a Shots world, so tests that set them clear them at the end. The last test calls the
 * name look-up directly on a sample zone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/fx/fx.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/tune/store.hpp"
#include "testing/scoped_env.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "drelk/zone/zone.hpp"
#include "game/content/content.hpp"

namespace fx {
namespace {

// An impact table whose every name tells its place: "<entry>/nonflesh/<surface>" and "<entry>/flesh/<i>".
drelk::fx::ImpactTable numbered_table() {
  drelk::fx::ImpactTable t;
  t.name = "table";
  for (int e = 0; e < 12; ++e) {
    drelk::fx::ImpactEntry entry;
    for (int s = 0; s < 29; ++s) entry.nonflesh.push_back(std::to_string(e) + "/nonflesh/" + std::to_string(s));
    for (int f = 0; f < 4; ++f) entry.flesh.push_back(std::to_string(e) + "/flesh/" + std::to_string(f));
    t.entries.push_back(entry);
  }
  return t;
}

// A world with the resources and messages the two effect functions work on, a shooter and a
// victim. Neither pawn has a gun model at first, so shots give no flash or shell requests until a
// test adds one, and the impact cases can compare whole name lists.
struct Shots {
  eng::World world;
  eng::Entity shooter, victim;
  Shots() {
    world.insert_resource(FxState{});
    world.insert_resource(eng::physics::SpatialQuery{});
    auto& s = world.resource_mut<FxState>();
    s.impact_table_tried = true;
    s.impact_table = numbered_table();
    // The key has to equal the stats name given in pawn(). The missing third name is the view
    // shell, which is why a first-person shot expects a flash alone.
    s.weapon_fx_names["gun_mp"] = {{"view_flash", "world_flash", std::nullopt, "world_shell"}, true};
    world.add_message<weapons::ShotFired>();
    world.add_message<combat::Killed>();
    world.add_message<BulletImpact>();
    shooter = pawn("Shooter", combat::Team::Allies, 2);
    victim = pawn("Victim", combat::Team::Axis, 2);
  }
  eng::Entity pawn(const char* name, combat::Team team, std::int32_t impact_type) {
    auto stats = std::make_shared<weapons::WeaponStats>();
    stats->name = "gun_mp";
    stats->impact_type = impact_type;
    weapons::WeaponState ws;
    ws.stats = stats;
    combat::Pawn p;
    p.name = name;
    p.team = team;
    return world.spawn(p, ws, eng::Transform{});
  }
  // A model with the two gun bones.
  eng::Entity gun_model() {
    models::Skeleton sk;
    for (const char* bone : {"tag_flash", "tag_brass"}) {
      // The index is taken before the push, so it equals the place the bone is about to get:
      // tag_flash 0, tag_brass 1. The flash test relies on this order when it reads bones[0] and
      // bones[1].
      sk.by_name[bone] = sk.bones.size();
      sk.bones.push_back({eng::Transform{}, world.spawn(eng::GlobalTransform{}), bone});
    }
    return world.spawn(sk);
  }
  // Sends one shot from (0, 1, 0). The stats are read from the shooter's weapon state at the
  // moment of firing, so a case that swaps them must do so first. A shot may hit neither world nor
  // body, which is used where just the muzzle matters.
  void fire(glm::vec3 to, bool world_hit, bool body_hit, glm::vec3 normal = {0, 0, 1}) {
    weapons::ShotFired s;
    s.weapon = world.get<weapons::WeaponState>(shooter)->stats;
    s.shooter = shooter;
    s.origin = {0, 1, 0};
    s.impact = to;
    s.normal = normal;
    s.hit_world = world_hit;
    s.hit_body = body_hit;
    world.send(s);
  }
  // Runs one frame. Both effect functions get the sent messages before update_messages() is
  // called, and the exchange leaves an empty list behind, so a second call returns just what was
  // queued since the first.
  std::vector<FxRequest> take() {
    play_weapon_effects(world);
    fx_impact_effects(world);
    world.update_messages();
    return std::exchange(world.resource_mut<FxState>().requests, {});
  }
  static std::vector<std::string> names(const std::vector<FxRequest>& r) {
    std::vector<std::string> out;
    for (const auto& q : r) out.push_back(std::get<std::string>(q.name));
    return out;
  }
};

// The impact type picks the table entry, but not by its own number: 2 gives entry 2, while 3 gives
// 6, 5 gives 8 and 1 gives 0. Surface 6 is the one used when the shot doesn't say what it hit.
TEST(WeaponEffects, ImpactsByWhatTheShotHit) {
  struct Case {
    const char* what;
    std::int32_t impact_type;
    bool world_hit, body_hit;
    std::vector<std::string> played;
  } cases[] = {
      {"an unidentified surface plays dirt", 2, true, false, {"2/nonflesh/6"}},
      {"type 3 uses entry 6", 3, true, false, {"6/nonflesh/6"}},
      {"type 5 uses entry 8", 5, true, false, {"8/nonflesh/6"}},
      {"type 0 plays nothing", 0, true, false, {}},
      {"a body hit without a hit volume plays the body effect", 1, false, true, {"0/flesh/0"}},
      {"nothing hit plays nothing", 2, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shots s;
    s.world.get_mut<weapons::WeaponState>(s.shooter)->stats =
        std::const_pointer_cast<const weapons::WeaponStats>([&] {
          auto w = std::make_shared<weapons::WeaponStats>();
          w->name = "gun_mp";
          w->impact_type = c.impact_type;
          return w;
        }());
    s.fire({0, 0, -5}, c.world_hit, c.body_hit);
    const auto r = s.take();
    EXPECT_EQ(Shots::names(r), c.played);
    for (const auto& q : r) {
      const auto& p = std::get<WorldPlacement>(q.placement);
      EXPECT_EQ(p.origin, glm::vec3(0, 0, -5));
      EXPECT_NEAR(glm::distance(p.forward, glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
      EXPECT_EQ(q.view, 0);
    }
    // The shot sent by fire() names no victim, so even the body hit leaves nothing waiting for a
    // kill.
    EXPECT_TRUE(s.world.resource<FxState>().pending_flesh_hits.empty());
  }
}

TEST(WeaponEffects, FlashAndShellOnTheGunInViewOrInTheWorld) {
  Shots s;
  const eng::Entity view_model = s.gun_model();
  s.world.insert(view_model, viewmodel::ViewModelRoot{}, viewmodel::ViewModelSlot{1}, eng::InheritedVisibility{true});
  const eng::Entity body = s.gun_model();
  s.world.insert(s.shooter, splitscreen::LocalSlot{1}, thirdperson::Body{body});
  const auto* sk = s.world.get<models::Skeleton>(view_model);
  const eng::Entity view_flash_bone = sk->bones[0].entity;
  const auto* bsk = s.world.get<models::Skeleton>(body);
  const eng::Entity body_flash = bsk->bones[0].entity, body_brass = bsk->bones[1].entity;

  // First person: the view flash on the view model, for slot 1's view only (there is no view shell).
  s.fire({0, 0, -5}, false, false);
  auto r = s.take();
  ASSERT_EQ(Shots::names(r), (std::vector<std::string>{"view_flash"}));
  EXPECT_EQ(std::get<AttachedPlacement>(r[0].placement).entity, view_flash_bone);
  EXPECT_EQ(r[0].view, 1);
  EXPECT_EQ(r[0].slot, 1);

  // Seen in third person: the world effects on the body's gun bones, for every view.
  wardrobe::camera::ThirdPersonView tpv;
  // Flags are indexed by slot, so this switches the shooter's slot 1. It comes after the first
  // shot, so that the same shooter is tested in both views.
  tpv.flags[1] = true;
  s.world.insert_resource(tpv);
  s.fire({0, 0, -5}, false, false);
  r = s.take();
  ASSERT_EQ(Shots::names(r), (std::vector<std::string>{"world_flash", "world_shell"}));
  EXPECT_EQ(std::get<AttachedPlacement>(r[0].placement).entity, body_flash);
  EXPECT_EQ(std::get<AttachedPlacement>(r[1].placement).entity, body_brass);
  EXPECT_EQ(r[0].view, 0);
}

// The hit is planted directly in pending_flesh_hits, and the kill arrives in a later frame. Its
// deadline is 1300 ms: a kill at 1000 + 100 = 1100 plays the effects, one at 1400 comes too late,
// and a kill credited to anyone but the stored shooter plays nothing.
TEST(WeaponEffects, AKillingHitPlaysTheExitAndSplatOnlyForItsShooterWithinItsTime) {
  struct Case {
    const char* what;
    bool head;
    bool killed_by_shooter;
    double kill_after_ms;
    std::vector<std::string> played;
  } cases[] = {
      // Type 2: entry 2 at the hit, entry 3 at the exit.
      {"a body hit that kills", false, true, 100, {"3/flesh/1", "impacts/flesh_hit_splat_large"}},
      {"a head hit that kills", true, true, 100, {"3/flesh/3", "impacts/flesh_hit_splat_large"}},
      {"killed by somebody else", false, false, 100, {}},
      {"killed too late", false, true, 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shots s;
    auto& st = s.world.resource_mut<FxState>();
    st.now_ms = 1000;
    st.pending_flesh_hits.push_back({s.victim, s.shooter, 1300, {0, 1, -4}, {0, 0, -1}, 2, c.head});
    s.take();
    // One more frame runs 1 ms before the kill, at 1099 or 1399, to show that a waiting hit
    // survives frames without a kill while its time lasts.
    s.world.resource_mut<FxState>().now_ms = 1000 + c.kill_after_ms - 1;  // the frame before
    s.take();
    s.world.resource_mut<FxState>().now_ms = 1000 + c.kill_after_ms;
    s.world.send(combat::Killed{s.victim, "gun", c.killed_by_shooter ? s.shooter : s.victim});
    const auto r = s.take();
    EXPECT_EQ(Shots::names(r), c.played);
    // Both effects are expected 0.2032 past the hit along the shot's direction: z = -4 - 0.2032 =
    // -4.2032.
    for (const auto& q : r)
      EXPECT_NEAR(glm::distance(std::get<WorldPlacement>(q.placement).origin, glm::vec3(0, 1, -4.2032f)), 0.0f, 1e-5f);
  }
}

// The kind chooses the list as well as the place in it: 0 and 3 give flesh effect 0, 1 gives flesh
// effect 2, and 2 and 4 give surface effects 6 and 13. Types 0 and 9 play nothing.
TEST(WeaponEffects, BulletImpactsFromTheTable) {
  struct Case {
    std::int32_t type, kind;
    std::vector<std::string> played;
  } cases[] = {{3, 2, {"6/nonflesh/6"}}, {5, 2, {"8/nonflesh/6"}}, {9, 2, {}},    {0, 2, {}},
               {2, 0, {"2/flesh/0"}},    {2, 1, {"2/flesh/2"}},    {2, 3, {"2/flesh/0"}}, {8, 4, {"11/nonflesh/13"}}};
  for (const Case& c : cases) {
    Shots s;
    BulletImpact b;
    b.from = {0, 1, 0};
    b.point = {0, 0, -5};
    b.impact_type = c.type;
    b.kind = c.kind;
    s.world.send(b);
    const auto r = s.take();
    EXPECT_EQ(Shots::names(r), c.played) << c.type << " " << c.kind;
    for (const auto& q : r)  // no normal: facing up
      EXPECT_NEAR(glm::distance(std::get<WorldPlacement>(q.placement).forward, glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
  }
}

// With three shots as the threshold, the first case fires at 0, 100, 200 and 300: the third shot
// gives a wisp, the fourth none, and the burst's end gives one at 451, 151 ms after the last shot,
// but not yet at 400. In the second case the 300 ms pause restarts the count, so 400, 500 and 600
// are shots one to three.
TEST(WeaponEffects, SmokeWispsAfterRunsOfShots) {
  struct Case {
    const char* what;
    const char* showcase;
    std::vector<double> frames;      // frame times (ms); a shot in every frame before `shots_until`
    double shots_until;
    std::vector<int> wisps;          // wisps queued in each frame
  } cases[] = {
      {"showcase: the third shot and the burst's end", "1", {0, 100, 200, 300, 400, 451}, 300, {0, 0, 1, 0, 0, 1}},
      {"a pause over 250 ms starts a new run", "1", {0, 100, 400, 500, 600}, 600, {0, 0, 0, 0, 1}},
      {"showcase off: runs never outlive a frame", "0", {0, 100, 200, 300, 400, 451}, 300, {0, 0, 0, 0, 0, 0}},
  };
  tune::look_value_set("fx.wisp", 1.0f);
  tune::look_value_set("fx.wisp_shots", 3.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedEnv showcase("TARNWICK_FXSHOWCASE", c.showcase);
    Shots s;
    std::vector<int> wisps;
    for (double t : c.frames) {
      s.world.resource_mut<FxState>().now_ms = t;
      if (t <= c.shots_until) s.fire({0, 0, -5}, false, false);
      int n = 0;
      for (const FxRequest& r : s.take())
        if (std::get<std::string>(r.name) == "smoke/thin_light_smoke_m") {
          ++n;
          EXPECT_EQ(r.tint, glm::vec3(0.8f));
          EXPECT_FLOAT_EQ(r.scale, 0.12f);
          EXPECT_EQ(r.view, 0);
        }
      wisps.push_back(n);
    }
    EXPECT_EQ(wisps, c.wisps);
  }
  tune::look_value_set("fx.wisp", std::nullopt);
  tune::look_value_set("fx.wisp_shots", std::nullopt);
}

// A first-person shot's muzzle (where its burst's wisps rise) lies ahead of
// the eye along the view: the view angles are radians.
TEST(WeaponEffects, AFirstPersonMuzzleFollowsTheViewAngles) {
  struct Case {
    const char* what;
    float yaw, pitch;  // radians
    // Expected as the eye at (0, 1.524, 0) plus 0.762 along the view and 0.1016 to its right.
    // Turned left by a quarter, ahead is -x and right is -z, giving (-0.762, 1.524, -0.1016);
    // looking up, the 0.762 goes into y and the right offset stays on x.
    glm::vec3 muzzle;
  } cases[] = {
      {"facing -z", 0.0f, 0.0f, {0.1016f, 1.524f, -0.762f}},
      {"turned a quarter left faces -x", 1.5707963f, 0.0f, {-0.762f, 1.524f, -0.1016f}},
      {"looking straight up", 0.0f, 1.5707963f, {0.1016f, 1.524f + 0.762f, 0.0f}},
  };
  // Bursts are kept past their frame with the wisps on in showcase mode.
  tune::look_value_set("fx.wisp", 1.0f);
  testing::ScopedEnv showcase("TARNWICK_FXSHOWCASE", "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shots s;
    s.world.insert(s.shooter, splitscreen::LocalSlot{0}, movement::ViewAngles{c.yaw, c.pitch}, movement::Mover{});
    s.fire({0, 0, -5}, false, false);
    s.take();
    const auto& bursts = s.world.resource<FxState>().wisp_bursts;
    ASSERT_EQ(bursts.count(s.shooter), 1u);
    EXPECT_NEAR(glm::distance(bursts.at(s.shooter).muzzle, c.muzzle), 0.0f, 1e-4f);
  }
  tune::look_value_set("fx.wisp", std::nullopt);
}

// A light needs both showcase mode and a strength above zero, so each of the last two cases takes
// one of them away.
TEST(WeaponEffects, MuzzleLightsOnlyInShowcaseMode) {
  struct Case {
    const char* showcase;
    float strength;
    std::size_t lights;
  } cases[] = {{"1", 1.0f, 1}, {"1", 0.0f, 0}, {"0", 1.0f, 0}};
  for (const Case& c : cases) {
    testing::ScopedEnv showcase("TARNWICK_FXSHOWCASE", c.showcase);
    tune::look_value_set("fx.muzzle_light", c.strength);
    Shots s;
    s.world.resource_mut<FxState>().now_ms = 500;
    s.fire({0, 0, -5}, false, false);
    s.take();
    const auto& lights = s.world.resource<FxState>().muzzle_lights;
    ASSERT_EQ(lights.size(), c.lights) << c.showcase << " " << c.strength;
    if (!lights.empty()) {
      // The light lasts 60 ms from the frame time: 500 + 60 = 560.
      EXPECT_EQ(lights[0].expires_ms, 560.0);
      EXPECT_EQ(lights[0].position, glm::vec3(0, 1, 0));  // no gun bone: the shot's start
    }
  }
  tune::look_value_set("fx.muzzle_light", std::nullopt);
}

// Effect names by weapon record, looked up in the sample install's shared
// zone: the gun's own definition, its base name's "_mp" one, or its class's
// substitute; the sample guns name the sample flashes and no shell ejection.
TEST(WeaponEffects, NamesFromTheWeaponsDefinitionOrASubstitute) {
  const std::vector<std::uint8_t> image = sample_install::common_mp_zone_image();
  auto zone = drelk::drelk_read_zone(image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  content::Content c;
  c.zones = std::make_shared<const std::vector<drelk::Zone>>(std::vector<drelk::Zone>{std::move(*zone)});
  const WeaponFxNames sample{"muzzleflashes/sample_view_flash", "muzzleflashes/sample_world_flash", std::nullopt,
                             std::nullopt};
  struct Case {
    const char* weapon;
    std::int32_t weapon_class;
    bool named;
  } cases[] = {
      {"ak47_mp", 0, true},             // itself
      {"ak47_silencer_mp", 2, true},    // no silenced definition: the base name's
      {"m16_acog_mp", 0, true},         // attachments dropped with the underscore
      {"nosuch_mp", 0, true},           // class 0's substitute is the sample's ak47
      {"nosuch_mp", 2, false},          // class 2's substitute is not in the zone
      {"rpg_mp", 0, false},             // found, but it names no effects (no substitute then)
  };
  // Each case starts from an empty FxState. The look-up keeps its result by weapon name alone, so
  // with a shared state the second nosuch_mp case would get the names kept for class 0 and not
  // test class 2.
  for (const Case& k : cases) {
    FxState state;
    weapons::WeaponStats w;
    w.name = k.weapon;
    w.weapon_class = k.weapon_class;
    const WeaponFxNames n = weapon_effect_names(state, &c, w);
    EXPECT_EQ(n.view_flash, k.named ? sample.view_flash : std::nullopt) << k.weapon << " " << k.weapon_class;
    EXPECT_EQ(n.world_flash, k.named ? sample.world_flash : std::nullopt) << k.weapon << " " << k.weapon_class;
    EXPECT_FALSE(n.view_shell_eject) << k.weapon;
    // The record is kept for the match: a second look-up does not search again.
    ASSERT_TRUE(state.weapon_fx_names.contains(k.weapon));
    EXPECT_FALSE(state.weapon_fx_names.at(k.weapon).second);
  }
}

}  // namespace
}  // namespace fx
