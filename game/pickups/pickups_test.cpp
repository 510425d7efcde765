/*
 * Runs the pickup systems inside a small app and checks what lies on the ground and what the pawns
 * hold afterwards. PickupApp supplies the world, a pawn builder and readers for ground weapons and
 * sounds; SwapScene adds a local player with a gun lying ahead. A test changes components or
 * resources directly, steps whole frames of 10 ms, then reads the state back. Time moves only with
 * those frames, so frame counts stand for durations. Weapons are compared by their shared record,
 * so the record a test creates must be the one it checks against.
 */
#include "game/pickups/pickups.hpp"

#include <chrono>
#include <memory>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/clutter/clutter.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/state.hpp"
#include "game/thirdperson/records/body.hpp"

namespace pickups {
namespace {

// Builds a new record on each call, so a test keeps the returned reference and compares against
// it. The display name is the name behind "WEAPON_", which is the text the swap hint is checked
// for: ak47_mp gives WEAPON_ak47_mp.
weapons::WeaponRef record(const char* name, std::int32_t weapon_class, std::uint32_t clip, std::uint32_t max_ammo) {
  auto w = std::make_shared<weapons::WeaponStats>();
  w->name = name;
  w->display_name = std::string("WEAPON_") + name;
  w->weapon_class = weapon_class;
  w->clip_size = clip;
  w->max_ammo = max_ammo;
  return w;
}

// A pawn with a rifle in its hands and a pistol stored.
struct Kit {
  weapons::WeaponRef rifle = record("m16_mp", 0, 30, 120);
  weapons::WeaponRef pistol = record("beretta_mp", 4, 15, 45);
  loadout::Loadout loadout() const {
    loadout::Loadout k;
    k.cls.guns = {{"m16:", "M16", std::nullopt, 0}, {"beretta:", "M9", std::nullopt, 0}};
    k.weapons = k.cls.guns;
    k.stats = {rifle, pistol};
    weapons::WeaponState stored = weapons::weapon_state_for(pistol);
    // The rifle in slot 0 has no stored state because its state is the WeaponState component that
    // live() makes for the pawn; only the pistol put away has one here.
    k.stored = {std::nullopt, stored};
    return k;
  }
  // The counts are written over the fresh state without a cap, so a case can start a pawn with a
  // reserve of 500 although the record's maximum is 120.
  weapons::WeaponState live(std::uint32_t clip, std::uint32_t reserve) const {
    weapons::WeaponState s = weapons::weapon_state_for(rifle);
    s.clip = clip;
    s.reserve = reserve;
    return s;
  }
};

// Ground weapons without models; the match started long ago unless a test says otherwise.
struct PickupApp {
  eng::App app;
  Kit kit;
  PickupApp() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(10)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<PickupsPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.world().insert_resource(PickupModels{[](eng::World&, eng::Commands&, eng::Entity, const pickups::WeaponEntry&) { return true; }});
    // At -100 s the start is far beyond the 15 s of kNoDropsAfterStart, so deaths drop weapons
    // from the first frame on.
    app.world().insert_resource(combat::MatchStart{-100.0f});
    app.world().spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({50, 0.5f, 50})},
                      eng::physics::CollisionLayers{0x2, 0});
  }
  eng::Entity pawn(glm::vec3 at, std::uint32_t clip, std::uint32_t reserve) {
    movement::Mover mover;
    mover.on_ground = true;
    return app.world().spawn(eng::Transform::from_xyz(at.x, at.y, at.z), mover, movement::ViewAngles{},
                             kit.live(clip, reserve), kit.loadout(), combat::Pawn{});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  float now() { return app.world().resource<eng::Time>().elapsed_secs(); }
  struct Ground {
    eng::Entity e;
    pickups::Pickup p;
    glm::vec3 at;
  };
  // Returns copies, so a list taken before more frames stays readable after its entities have been
  // swapped away or despawned.
  std::vector<Ground> ground() {
    std::vector<Ground> out;
    for (auto [e, p, tf] : app.world().query<pickups::Pickup, eng::Transform>()) out.push_back({e, p, tf.translation});
    return out;
  }
  // The names come in request order, and the tests compare the whole list, so an extra sound fails
  // them as well as a missing one.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& r : app.world().resource<audio::Sfx>().requests) out.push_back(r.name);
    return out;
  }
};

// The entry's text is the class gun's variant id and its number the camo,
// both ways; a pickup reaches the loadout with its record and cartridges.
TEST(GroundEntries, ClassGunsAndEntriesMapTheirFieldsBothWays) {
  // Every field has a telling value, the optional text and the number included, so a field lost or
  // crossed in either direction breaks the equality. The round trip below covers the empty
  // optional and the zero.
  const pickups::WeaponEntry entry{"m16:gl", "M16", std::string("m16_v2"), 7};
  const loadout::ClassGun gun{"m16:gl", "M16", std::string("m16_v2"), 7};
  EXPECT_EQ(class_gun_of(entry), gun);
  EXPECT_EQ(weapon_entry_of(gun), entry);
  EXPECT_EQ(class_gun_of(weapon_entry_of(loadout::ClassGun{"beretta:", "M9", std::nullopt, 0})),
            (loadout::ClassGun{"beretta:", "M9", std::nullopt, 0}));

  pickups::Pickup p;
  p.entry = entry;
  p.weapon = std::make_shared<weapons::WeaponStats>();
  p.clip = 12;
  p.reserve = 40;
  const loadout::GroundGun g = ground_gun_of(p);
  EXPECT_EQ(g.gun, gun);
  EXPECT_EQ(g.stats, p.weapon);
  EXPECT_EQ(g.clip, 12u);
  EXPECT_EQ(g.reserve, 40u);
}

TEST(Drops, DyingOrDownedPawnsDropTheirWeaponOnce) {
  struct Case {
    const char* what;
    float match_age;  // seconds since the match started at the death
    std::uint32_t clip, reserve;
    bool downed_first;
    std::size_t pickups;
    // The reserve expected on the ground: 500 is cut to the rifle's maximum of 120, while 60
    // passes unchanged. It is not looked at in the cases that expect no pickup.
    std::uint32_t dropped_reserve;
  };
  const Case cases[] = {
      {"killed", 100, 12, 60, false, 1, 60},
      {"reserve above the maximum", 100, 12, 500, false, 1, 120},
      {"killed 14 s after the start", 14, 12, 60, false, 0, 0},
      {"empty magazine", 100, 0, 60, false, 0, 0},
      {"downed, then bled out", 100, 12, 60, true, 1, 60},
  };
  for (const Case& c : cases) {
    PickupApp f;
    const eng::Entity e = f.pawn({0, 0, 0}, c.clip, c.reserve);
    f.frames(2);  // seen alive with the rifle
    // Moves the start so that the match is match_age seconds old now: at 14 s the 15 s without
    // drops still run, at 100 s they are long over.
    f.app.world().insert_resource(combat::MatchStart{f.now() - c.match_age});
    // Going down and then dying are two occasions for a drop, and the expected count of 1 allows
    // only one between them. Downed is removed before Dead is added, so the death arrives as a
    // change of its own.
    if (c.downed_first) {
      f.app.world().insert(e, perks::Downed{std::nullopt, "m16_mp", std::nullopt, f.now() + 10});
      f.frames(3);
      f.app.world().remove<perks::Downed>(e);
    }
    f.app.world().insert(e, movement::Dead{});
    const float died = f.now();
    f.frames(3);
    // Stays dead a while: still nothing more; an early death drops nothing later either.
    f.app.world().insert_resource(combat::MatchStart{-100.0f});
    f.frames(3);
    const auto ground = f.ground();
    ASSERT_EQ(ground.size(), c.pickups) << c.what;
    if (ground.empty()) continue;
    EXPECT_EQ(ground[0].p.weapon, f.kit.rifle) << c.what;
    EXPECT_EQ(ground[0].p.entry.spec, "m16:") << c.what;
    EXPECT_EQ(ground[0].p.clip, c.clip) << c.what;
    EXPECT_EQ(ground[0].p.reserve, c.dropped_reserve) << c.what;
    EXPECT_EQ(ground[0].p.dropped_by, e) << c.what;
    ASSERT_TRUE(ground[0].p.expires_at) << c.what;
    EXPECT_NEAR(*ground[0].p.expires_at, ground[0].p.dropped_at + 60.0f, 1e-4f) << c.what;
    // The bound is one-sided because a pawn that was downed first may have dropped its weapon
    // before it died.
    EXPECT_LE(ground[0].p.dropped_at, died + 0.1f) << c.what;
  }
}

TEST(Drops, AWeaponFallsFromTheBodysRightHand) {
  PickupApp f;
  eng::World& world = f.app.world();
  const eng::Entity e = f.pawn({0, 0, 0}, 12, 60);
  // A body whose skeleton has the right-hand bone out at (0.4, 1.2, -0.3).
  const eng::Entity root = world.spawn(eng::Transform{}, eng::ChildOf{e});
  const eng::Entity hand = world.spawn(eng::Transform::from_xyz(0.4f, 1.2f, -0.3f), eng::ChildOf{root});
  models::Skeleton skeleton;
  skeleton.bones.push_back({eng::Transform{}, hand, "tag_weapon_right", glm::vec3(0)});
  // The name leads to an index into bones, so the entry must match the position of the bone pushed
  // above.
  skeleton.by_name["tag_weapon_right"] = 0;
  world.insert(root, std::move(skeleton));
  world.insert(e, thirdperson::Body{root});
  f.frames(2);
  world.insert(e, movement::Dead{});
  // One frame only, since the weapon is tossed as it drops. With the pawn at rest the toss is at
  // most about 149 in/s, or 3.8 m/s, which is some 4 cm in 10 ms and well inside the 0.1 m allowed
  // below.
  f.frames(1);
  const auto ground = f.ground();
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_NEAR(glm::distance(ground[0].at, glm::vec3(0.4f, 1.2f, -0.3f)), 0.0f, 0.1f);

  // Without a right-hand bone: half the eye height above the feet.
  PickupApp g;
  const eng::Entity plain = g.pawn({0, 0, 0}, 12, 60);
  g.frames(2);
  g.app.world().insert(plain, movement::Dead{});
  g.frames(1);
  ASSERT_EQ(g.ground().size(), 1u);
  EXPECT_NEAR(g.ground()[0].at.y, 0.5f * movement::Mover{}.eye_height, 0.1f);
}

TEST(Drops, PickupsGoWhenTheyExpire) {
  PickupApp f;
  const float now = f.now();
  auto& world = f.app.world();
  // Two equal rifles, one with 0.1 s to live and one without an expiry. Five frames make about
  // 0.05 s, when both must still lie; ten more make about 0.15 s, when only the one without an
  // expiry may be left.
  spawn_pickup(world, f.kit.rifle, {"m16:", "M16", std::nullopt, 0}, 30, 0, {}, {}, std::nullopt, now, now + 0.1f);
  spawn_pickup(world, f.kit.rifle, {"m16:", "M16", std::nullopt, 0}, 30, 0, {}, {}, std::nullopt, now, std::nullopt);
  // spawn_pickup only queues its commands, so without this neither weapon would be in the world
  // yet.
  world.apply_commands();
  f.frames(5);
  EXPECT_EQ(f.ground().size(), 2u);
  f.frames(10);
  const auto left = f.ground();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].p.expires_at);
}

constexpr float kOnFloor = 0.0381f;  // a pickup's box resting on the floor

// A local player looking down -z at an AK lying 2 m ahead.
struct SwapScene {
  PickupApp f;
  weapons::WeaponRef ak = record("ak47_mp", 0, 30, 90);
  eng::Entity me, lying;
  explicit SwapScene(std::uint32_t clip = 20, std::uint32_t reserve = 40, glm::vec3 at = {0, kOnFloor, -2.0f}) {
    me = f.pawn({0, 0, 0}, clip, reserve);
    f.app.world().insert(me, movement::LocalPlayer{}, splitscreen::LocalSlot{0}, splitscreen::PlayerInput{});
    // The reserve of 200 is above the AK's maximum of 90 on purpose, so a swap shows whether the
    // cut is made. No dropper and no expiry are given, which keeps the own-drop and lifetime rules
    // out of the scene.
    spawn_pickup(f.app.world(), ak, {"ak47:", "AK-47", std::nullopt, 0}, 25, 200, {at, {1, 0, 0, 0}}, {},
                 std::nullopt, 0.0f, std::nullopt);
    f.app.world().apply_commands();
    for (const auto& g : f.ground()) lying = g.e;
    // The weapon stays where it was put (the offer distance is measured, not a fall).
    f.app.world().remove<clutter::Moving>(lying);
    // The scene inserts neither PickupHint nor PickupInput itself; the tests read both from the
    // pawn after these frames.
    f.frames(2);
  }
  // Writes to the pawn's own PlayerInput. The key stays down through later frames until it is
  // released, which lets a test tell one long hold from a second press.
  void hold_use(bool down) {
    auto& keys = f.app.world().get_mut<splitscreen::PlayerInput>(me)->keys;
    if (down)
      keys.press(eng::KeyCode::KeyF);
    else
      keys.release(eng::KeyCode::KeyF);
  }
};

TEST(Swaps, UseTakesTheWeaponAndLeavesTheOldOneInItsPlace) {
  SwapScene s;
  const auto* hint = s.f.app.world().get<PickupHint>(s.me);
  ASSERT_TRUE(hint && hint->name);
  EXPECT_EQ(*hint->name, "WEAPON_ak47_mp");
  // Copied before the swap, because the rifle left behind is another pickup that has to appear at
  // this same spot.
  const glm::vec3 where = s.f.ground()[0].at;
  s.hold_use(true);
  s.f.frames(1);
  const auto& state = *s.f.app.world().get<weapons::WeaponState>(s.me);
  EXPECT_EQ(state.stats, s.ak);
  EXPECT_EQ(state.clip, 25u);
  EXPECT_EQ(state.reserve, 90u);  // cut to the record's maximum
  EXPECT_EQ(s.f.app.world().get<loadout::Loadout>(s.me)->weapons[0].spec, "ak47:");
  auto ground = s.f.ground();
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0].p.weapon, s.f.kit.rifle);
  EXPECT_EQ(ground[0].p.clip, 20u);
  EXPECT_EQ(ground[0].p.reserve, 40u);
  // A weapon dropped by death gets 60 s; one left by a swap has no expiry.
  EXPECT_FALSE(ground[0].p.expires_at);
  EXPECT_NEAR(glm::distance(ground[0].at, where), 0.0f, 0.01f);
  EXPECT_EQ(s.f.sounds(), std::vector<std::string>{"weap_pickup"});
  // Holding the key on: the rifle on the ground is no second swap.
  s.f.frames(5);
  EXPECT_EQ(s.f.app.world().get<weapons::WeaponState>(s.me)->stats, s.ak);
  // Pressed again while the AK is still being raised: no swap.
  const auto* kit = s.f.app.world().get<loadout::Loadout>(s.me);
  EXPECT_EQ(kit->switch_phase, loadout::kPhaseSwitching);
  EXPECT_EQ(kit->raise_kind, loadout::kRaiseFirst);
  s.hold_use(false);
  s.f.frames(1);
  s.hold_use(true);
  s.f.frames(1);
  EXPECT_EQ(s.f.app.world().get<weapons::WeaponState>(s.me)->stats, s.ak);
  // Once raised, released and pressed again: the rifle comes back.
  s.f.app.world().get_mut<loadout::Loadout>(s.me)->switch_phase = loadout::kPhaseIdle;
  s.hold_use(false);
  s.f.frames(1);
  s.hold_use(true);
  s.f.frames(1);
  EXPECT_EQ(s.f.app.world().get<weapons::WeaponState>(s.me)->stats, s.f.kit.rifle);
}

// Each local pawn swaps by its own slot's input: its F key or its pad's
// west button, only while the slot's input counts; the shared keyboard is
// no pawn's use key, and every local slot gets its own offer.
TEST(Swaps, EachLocalPawnUsesItsOwnSlotsInput) {
  enum Press { OwnF, OwnWest, SharedKeyboardF, OwnFInactive };
  struct Case {
    const char* what;
    std::uint64_t slot;
    Press press;
    bool swaps;
  };
  const Case cases[] = {
      {"slot 0, its F", 0, OwnF, true},
      {"slot 0, its pad's west button", 0, OwnWest, true},
      {"slot 1, its F", 1, OwnF, true},
      {"slot 1, its pad's west button", 1, OwnWest, true},
      {"slot 1, the shared keyboard's F", 1, SharedKeyboardF, false},
      {"slot 0, the shared keyboard's F", 0, SharedKeyboardF, false},
      {"slot 1, its F while its input does not count", 1, OwnFInactive, false},
  };
  for (const Case& c : cases) {
    PickupApp f;
    weapons::WeaponRef ak = record("ak47_mp", 0, 30, 90);
    auto& world = f.app.world();
    const eng::Entity me = f.pawn({0, 0, 0}, 20, 40);
    world.insert(me, splitscreen::LocalSlot{c.slot}, splitscreen::PlayerInput{});
    // Only slot 0 carries LocalPlayer, so the slot 1 cases also show that the offer and the swap
    // do not depend on it.
    if (c.slot == 0) world.insert(me, movement::LocalPlayer{});
    spawn_pickup(world, ak, {"ak47:", "AK-47", std::nullopt, 0}, 25, 200, {{0, kOnFloor, -2.0f}, {1, 0, 0, 0}}, {},
                 std::nullopt, 0.0f, std::nullopt);
    world.apply_commands();
    for (const auto& g : f.ground()) world.remove<clutter::Moving>(g.e);
    f.frames(2);
    const auto* hint = world.get<PickupHint>(me);
    // The offer must stand before any input in every case, so a swap that does not happen can only
    // be down to the press.
    ASSERT_TRUE(hint && hint->name) << c.what;
    auto& input = *world.get_mut<splitscreen::PlayerInput>(me);
    switch (c.press) {
      case OwnF: input.keys.press(eng::KeyCode::KeyF); break;
      case OwnWest: input.pad_west_held = true; break;
      // This is the world's keyboard resource, not the keys in the pawn's PlayerInput that the
      // OwnF case presses.
      case SharedKeyboardF: world.resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyF); break;
      case OwnFInactive:
        input.keys.press(eng::KeyCode::KeyF);
        // The key remains pressed; only the flag tells that this slot's input does not count.
        input.active = false;
        break;
    }
    f.frames(1);
    EXPECT_EQ(world.get<weapons::WeaponState>(me)->stats == ak, c.swaps) << c.what;
    if (c.swaps) {
      EXPECT_EQ(f.sounds(), std::vector<std::string>{"weap_pickup"}) << c.what;
    }
  }
}

// Two split-screen pawns side by side: one press swaps only the pawn whose
// slot pressed.
TEST(Swaps, OnePressSwapsOnlyThePressingSlotsPawn) {
  PickupApp f;
  weapons::WeaponRef ak = record("ak47_mp", 0, 30, 90);
  auto& world = f.app.world();
  const eng::Entity one = f.pawn({0, 0, 0}, 20, 40), two = f.pawn({1.0f, 0, 0}, 20, 40);
  world.insert(one, splitscreen::LocalSlot{0}, splitscreen::PlayerInput{}, movement::LocalPlayer{});
  world.insert(two, splitscreen::LocalSlot{1}, splitscreen::PlayerInput{});
  // Each pawn has an AK straight ahead, yet both guns are in reach of both pawns. From an eye at
  // 1.524 m the nearer is about 2.49 m away and the other about 2.68 m, against a reach of 3.2512
  // m. Distance therefore does not explain why the first pawn keeps its rifle.
  for (float x : {0.0f, 1.0f})
    spawn_pickup(world, ak, {"ak47:", "AK-47", std::nullopt, 0}, 25, 200, {{x, kOnFloor, -2.0f}, {1, 0, 0, 0}}, {},
                 std::nullopt, 0.0f, std::nullopt);
  world.apply_commands();
  for (const auto& g : f.ground()) world.remove<clutter::Moving>(g.e);
  f.frames(2);
  world.get_mut<splitscreen::PlayerInput>(two)->pad_west_held = true;
  f.frames(1);
  EXPECT_EQ(world.get<weapons::WeaponState>(one)->stats, f.kit.rifle);
  EXPECT_EQ(world.get<weapons::WeaponState>(two)->stats, ak);
}

TEST(Swaps, WhatIsOfferedAndWhatIsLeft) {
  struct Case {
    const char* what;
    glm::vec3 at;
    std::uint32_t clip, reserve;
    bool offered;
    // Ground weapons after the press. One is either the rifle put down or, where nothing was
    // offered, the untouched AK; zero means the AK was taken and the rifle, without a cartridge,
    // was not left behind.
    std::size_t left;
  };
  // The two distance rows lie on either side of kSwapReach, 3.2512 m; at y = 1.524 the gun is
  // level with the eye, so z alone is the distance. In the last row 0 + 7 cartridges are enough to
  // leave the rifle, whereas a pawn killed with an empty magazine drops nothing whatever its
  // reserve.
  const Case cases[] = {
      {"ahead", {0, kOnFloor, -2.0f}, 20, 40, true, 1},
      {"3.25 m from the eye", {0, 1.524f, -3.25f}, 20, 40, true, 1},
      {"3.26 m from the eye", {0, 1.524f, -3.26f}, 20, 40, false, 1},
      {"an empty weapon swapped away", {0, kOnFloor, -2.0f}, 0, 0, true, 0},
      {"only reserve cartridges", {0, kOnFloor, -2.0f}, 0, 7, true, 1},
  };
  for (const Case& c : cases) {
    SwapScene s(c.clip, c.reserve, c.at);
    EXPECT_EQ(s.f.app.world().get<PickupHint>(s.me)->name.has_value(), c.offered) << c.what;
    // Sets the press on the component instead of the key, so it has to last through the frame's
    // input step until the swap reads it.
    s.f.app.world().get_mut<pickups::PickupInput>(s.me)->pressed = true;
    s.f.frames(1);
    EXPECT_EQ(s.f.app.world().get<weapons::WeaponState>(s.me)->stats == s.ak, c.offered) << c.what;
    EXPECT_EQ(s.f.ground().size(), c.left) << c.what;
    // The press is used up even when nothing was offered, so it cannot trigger a swap in a later
    // frame when a weapon comes into reach.
    EXPECT_FALSE(s.f.app.world().get<pickups::PickupInput>(s.me)->pressed) << c.what;
  }
}

TEST(Swaps, NoOfferWhileDownedOrForAWeaponAlreadyCarried) {
  SwapScene downed;
  downed.f.app.world().insert(downed.me, perks::Downed{std::nullopt, "m16_mp", std::nullopt, 100});
  // The same scene offers the AK to a pawn that is up, so the name has to be gone one frame after
  // going down.
  downed.f.frames(1);
  EXPECT_FALSE(downed.f.app.world().get<PickupHint>(downed.me)->name);

  // The stored pistol's own record on the ground is never a swap.
  SwapScene carried;
  auto& world = carried.f.app.world();
  // With the AK gone the pistol is the only candidate, and a missing name can only mean that the
  // pistol was refused.
  world.despawn(carried.lying);
  // This is the very record in the pawn's second slot, not another one with an equal name.
  spawn_pickup(world, carried.f.kit.pistol, {"beretta:", "M9", std::nullopt, 0}, 5, 5, {{0, kOnFloor, -2.0f}, {1, 0, 0, 0}},
               {}, std::nullopt, 0.0f, std::nullopt);
  world.apply_commands();
  carried.f.frames(1);
  EXPECT_FALSE(world.get<PickupHint>(carried.me)->name);
}

TEST(Scavenging, WalkingOverTheSameWeaponFillsTheReserve) {
  struct Case {
    const char* what;
    bool own_drop;
    float age;  // of the drop
    std::uint32_t reserve;
    std::uint32_t reserve_after;
    // A take removes the whole pickup, however small: with a reserve of 115 only 5 of its 90
    // cartridges fit, and it still goes. A full reserve takes none, so it stays.
    bool gone;
  };
  const Case cases[] = {
      {"five short of the maximum", false, 5, 115, 120, true},
      {"full reserve", false, 5, 120, 120, false},
      {"own drop in its first second", true, 0.5f, 60, 60, false},
      {"own drop after a second", true, 1.5f, 60, 120, true},
  };
  for (const Case& c : cases) {
    PickupApp f;
    const eng::Entity e = f.pawn({0, 0, 0}, 30, c.reserve);
    const float now = f.now();
    // The weapon lies about 20 in off on each horizontal axis and 4 in above the feet, inside the
    // 36 in and 18 in limits, so reach never decides a case. The drop time is set back by the
    // case's age: 0.5 s is within the 1 s of kOwnDropGrace and 1.5 s is past it.
    spawn_pickup(f.app.world(), f.kit.rifle, {"m16:", "M16", std::nullopt, 0}, 30, 60, {{0.5f, 0.1f, 0.5f}, {1, 0, 0, 0}},
                 {}, c.own_drop ? std::optional(e) : std::nullopt, now - c.age, std::nullopt);
    f.app.world().apply_commands();
    f.frames(1);
    EXPECT_EQ(f.app.world().get<weapons::WeaponState>(e)->reserve, c.reserve_after) << c.what;
    EXPECT_EQ(f.ground().empty(), c.gone) << c.what;
  }
}

}  // namespace
}  // namespace pickups
