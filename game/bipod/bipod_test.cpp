/*
 * Tests the bipod from its pure helpers up to its systems running in a small app. The helpers are
 * fed plain values: weapon specs, a collision world made of boxes, a weapon file written in place,
 * view angles and take-down inputs. The system tests build an app with just the resources those
 * systems read, set the state, run one update and look at the components or the hint afterwards.
 * Nothing here mounts a weapon from a catalogue; a deployed pawn is made by spawning the component
 * directly.
 */
#include "game/bipod/bipod.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/weapon_file/weapon_file.hpp"
#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/pads/device/devices.hpp"
#include "game/weapons/state.hpp"

namespace bipod {
namespace {
namespace ph = eng::physics;

TEST(WeaponSpec, NameAndAttachments) {
  struct Case {
    std::string_view text;
    std::string_view name;
    std::vector<std::string_view> attachments;
  };
  const Case cases[] = {
      {"gun:grip+acog", "gun", {"grip", "acog"}},
      {"gun", "gun", {}},
      {"gun:+irlaser+", "gun", {}},
      {"ulkor_mg:bipod+irlaser", "ulkor_mg", {"bipod"}},
      {":bipod", "", {"bipod"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const WeaponSpec s = parse_weapon_spec(c.text);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.attachments, c.attachments);
  }
}

// A collision world with a floor whose top lies at y = 0, so box heights can be read as heights
// above the feet. Every box gets its own entity index from `next`.
struct Yard {
  ph::CollisionWorld world;
  std::uint32_t next = 1;
  Yard() { box({-20, -1, -20}, {20, 0, 20}); }
  void box(glm::vec3 lo, glm::vec3 hi) {
    ph::BodyDesc d;
    // The shape takes half extents about its centre, so the two corners are turned into half their
    // difference and their midpoint.
    d.shape = ph::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {0x2, 0};
    ASSERT_TRUE(world.add(eng::Entity{next++, 0}, d).has_value());
  }
};

TEST(BipodLedge, RestHeightsRoomAndStances) {
  const float in = kInch;
  struct Case {
    const char* name;
    float near_in, top_in;  // a wall 20 in thick from `near_in` ahead (-z), `top_in` high
    float obstacle_in;      // a bar this high above the ledge, between the feet and it, or 0
    std::uint8_t stance;
    bool ok;
  };
  // The downward rays fall 18, 26 and 34 in ahead, and a wall from 20 to 40 in is met by the last
  // two. Standing rays run from 56 in down to 30 in, so a 20 in ledge is out of reach, while
  // crouched rays run from 38 in down to 16 in and find it. The bar's centre is at 40 + 8 = 48 in,
  // just where the room check passes.
  const Case cases[] = {
      {"standing at a 40 in wall", 20, 40, 0, 0, true},
      {"standing at a 60 in wall", 20, 60, 0, 0, false},
      {"standing at a 20 in ledge", 20, 20, 0, 0, false},
      {"crouched at a 20 in ledge", 20, 20, 0, 1, true},
      {"prone never scans", 20, 20, 0, 2, false},
      {"a bar 8 in above the ledge", 20, 40, 8, 0, false},
      {"nothing ahead", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    if (c.top_in > 0) y.box({-1, 0, -(c.near_in + 20) * in}, {1, c.top_in * in, -c.near_in * in});
    if (c.obstacle_in > 0)
      y.box({-1, (c.top_in + c.obstacle_in - 0.5f) * in, -10 * in}, {1, (c.top_in + c.obstacle_in + 0.5f) * in, -2 * in});
    EXPECT_EQ(bipod_ledge_scan(y.world, glm::vec3(0), 0.0f, c.stance), c.ok);
  }
}

TEST(BipodMounted, RecordAndArcsFromTheMountedFile) {
  weapons::WeaponStats held;
  held.fire_time = 0.1f;
  held.damage = 40;
  held.min_damage = 20;
  held.spread_fire_add = 3;
  held.spread_decay_rate = 7;
  // The values cover the ways a field can be read: padded with blanks, zero, not a number, missing
  // and negative. The held record above has distinct numbers, so a kept value can be told from a
  // replaced one.
  drelk::WeaponFile f{"mg_mounted_mp",
                      {{"fireTime", " 0.08 "}, {"damage", "0"}, {"minDamage", "x"}, {"playerSpread", "0.25"},
                       {"vertViewJitter", "0.4"}, {"leftArc", "30"}, {"rightArc", "-10"}, {"topArc", "nan"}}};
  const weapons::WeaponStats m = mounted_record(held, f);
  EXPECT_FLOAT_EQ(m.fire_time, 0.08f);
  EXPECT_FLOAT_EQ(m.damage, 40);  // 0 does not replace
  EXPECT_FLOAT_EQ(m.min_damage, 20);
  EXPECT_FLOAT_EQ(m.ads_spread, 0.25f);
  EXPECT_FLOAT_EQ(m.hip_spread_max[2], 0.25f);
  // The held 3 is cleared without any key in the file, while the decay rate below has no override
  // and stays at 7.
  EXPECT_EQ(m.spread_fire_add, 0.0f);
  EXPECT_FLOAT_EQ(m.spread_decay_rate, 7);
  // The pitch kick runs from minus half the jitter to the full jitter: 0.4 gives -0.2 to 0.4.
  EXPECT_FLOAT_EQ(m.hip_view_kick_pitch[0], -0.2f);
  EXPECT_FLOAT_EQ(m.ads_view_kick_pitch[1], 0.4f);
  EXPECT_FLOAT_EQ(m.hip_view_kick_yaw[0], -0.2f);  // default jitter
  const Arcs a = mounted_arcs(f);
  EXPECT_FLOAT_EQ(a.left, 30);
  EXPECT_FLOAT_EQ(a.right, 0);  // a negative arc allows no turn
  EXPECT_FLOAT_EQ(a.top, 60);   // not a number
  EXPECT_FLOAT_EQ(a.bottom, 60);
  // No catalogue, no spec with a bipod, no Ostvald prefix: nothing to mount.
  EXPECT_FALSE(compute_mounted_setup(nullptr, "ulkor_mg:bipod", held, 0));
  // The name is checked before the catalogue, so this spec is turned down for its missing prefix,
  // while the one above passes the spec checks and stops at the null catalogue.
  EXPECT_FALSE(compute_mounted_setup(nullptr, "mg:bipod", held, 0));
}

TEST(BipodDeployed, ViewHeldInsideTheArcsAndTakeDown) {
  Deployed d;
  d.yaw_center = 3.0f;
  // The arcs differ on purpose, so that swapping left with right or top with bottom would change
  // the results below. A positive yaw difference is a turn to the left.
  d.left_arc = 60;
  d.right_arc = 30;
  d.top_arc = 10;
  d.bottom_arc = 20;
  const float r = 3.14159265f / 180.0f;
  // The wanted yaw is 1.5 rad, about 86 degrees, left of the centre and is cut to 60. The result,
  // about 4.047, stays beyond pi because the held yaw is not wrapped again.
  auto [y1, p1] = hold_view(3.0f + 1.5f, 0.5f, d);  // across the seam, far left, high
  EXPECT_NEAR(y1, 3.0f + 60 * r, 1e-4f);
  EXPECT_NEAR(p1, 10 * r, 1e-5f);
  // A turn of 0.2 rad is about 11.5 degrees, inside the 30 allowed to the right, so the yaw passes
  // unchanged and the pitch alone is cut.
  auto [y2, p2] = hold_view(3.0f - 0.2f, -1.0f, d);
  EXPECT_NEAR(y2, 2.8f, 1e-4f);
  EXPECT_NEAR(p2, -20 * r, 1e-5f);

  struct Case {
    const char* name;
    TakeDownInput in;
    bool down;
  };
  d.stance = 1;
  // Each case after the first changes one input. The first sits exactly on the limit with -0.3,
  // which does not count as movement, while 0.31 does.
  const Case cases[] = {
      {"still", {0.2f, -0.3f, false, false, 1, true}, false},
      {"walking", {0.31f, 0, false, false, 1, true}, true},
      {"strafing", {0, -0.5f, false, false, 1, true}, true},
      {"aim pressed", {0, 0, true, false, 1, true}, true},
      {"jump", {0, 0, false, true, 1, true}, true},
      {"stance change", {0, 0, false, false, 0, true}, true},
      {"weapon change", {0, 0, false, false, 1, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(takes_down(c.in, d), c.down);
  }
}

}  // namespace
}  // namespace bipod

// The deploy hint's two entities and which of them shows.
namespace bipod {
namespace {

TEST(BipodHint, TextForKeyboardPromptForPad) {
  struct Case {
    bool show, pad;
    HintShown shown;
  };
  const Case cases[] = {{false, false, {false, false}},
                        {false, true, {false, false}},
                        {true, false, {true, false}},
                        {true, true, {false, true}}};
  for (const Case& c : cases) EXPECT_EQ(hint_shown(c.show, c.pad), c.shown) << c.show << c.pad;
}

// An app with the two hint systems and a counter of visibility writes. The counter is chained
// behind bipod_hint_visibility so that it sees the writes of the same frame. The app keeps a
// pointer to this object, so a scene must stay where it was built.
struct HintScene {
  eng::App app;
  int changed = 0;  // hint entities whose visibility was written in the last frame
  HintScene() {
    app.init_resource<BipodHint>();
    app.init_resource<eng::physics::SpatialQuery>();
    app.init_resource<pads::device::ActiveDevice>();
    app.add_systems(eng::Startup, bipod_spawn_hint);
    app.add_systems(eng::Update, {bipod_hint_visibility, count_changed}).chain();
    app.world().insert_resource(this);
  }
  static void count_changed(eng::World& w) {
    HintScene* s = w.resource<HintScene*>();
    s->changed = 0;
    s->changed += static_cast<int>(w.query<>(eng::With<HintText>{}, eng::Changed<eng::Visibility>{}).count());
    s->changed += static_cast<int>(w.query<>(eng::With<HintPad>{}, eng::Changed<eng::Visibility>{}).count());
  }
  // The visibility of the first entity with the marker. With none it records a failure and returns
  // Visible, a value none of the expectations here use.
  template <class Marker>
  eng::Visibility of() {
    for (auto [e, v] : app.world().query<const eng::Visibility>(eng::With<Marker>{})) return v;
    ADD_FAILURE() << "no hint entity";
    return eng::Visibility::Visible;
  }
  void set(bool show, bool pad) {
    app.world().resource_mut<BipodHint>().show = show;
    app.world().resource_mut<pads::device::ActiveDevice>().kind =
        pad ? pads::device::kXbox : pads::device::kKeyboardMouse;
    app.update();
  }
};

TEST(BipodHint, SpawnedHiddenThenFollowsTheDevice) {
  HintScene s;
  // The first update runs the startup spawn and lets the counter see the new entities once, so
  // that their creation is not counted in the steps below.
  s.app.update();
  int texts = 0;
  for (auto [e, text, font, shadow, z] :
       s.app.world().query<const eng::Text, const eng::TextFont, const eng::TextShadow, const eng::GlobalZIndex>(
           eng::With<HintText>{})) {
    EXPECT_EQ(text.text, "Right click to deploy the bipod");
    EXPECT_EQ(font.size, 18.0f);
    EXPECT_EQ(shadow.offset, glm::vec2(4, 4));
    EXPECT_EQ(z.value, 1100);
    ++texts;
  }
  EXPECT_EQ(texts, 1);
  int prompts = 0;
  for (auto [e, prompt] : s.app.world().query<const gamepad::prompts::PadPrompt>(eng::With<HintPad>{})) {
    EXPECT_EQ(prompt.size, 28.0f);
    // This one stops the test on failure, since the lines below index both parts.
    ASSERT_EQ(prompt.parts.size(), 2u);
    EXPECT_EQ(prompt.parts[0].button, gamepad::prompts::PadButton::LeftTrigger);  // the aim action
    EXPECT_EQ(prompt.parts[1].text, "Deploy the bipod");
    ++prompts;
  }
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(s.of<HintText>(), eng::Visibility::Hidden);
  EXPECT_EQ(s.of<HintPad>(), eng::Visibility::Hidden);

  struct Step {
    bool show, pad;
    bool text_shown, pad_shown;
    int writes;
  };
  // Each step starts from what the one before left, so the write counts depend on their order.
  // Going from text to prompt hides one entity and shows the other, which makes two writes.
  const Step steps[] = {
      {true, false, true, false, 1},   // keyboard and mouse: the text
      {true, false, true, false, 0},   // nothing changed, nothing written
      {true, true, false, true, 2},    // a pad: the prompt instead
      {false, true, false, false, 1},  // nothing to deploy: both hidden
      {false, false, false, false, 0},
  };
  for (const Step& st : steps) {
    s.set(st.show, st.pad);
    const auto want = [](bool on) { return on ? eng::Visibility::Inherited : eng::Visibility::Hidden; };
    EXPECT_EQ(s.of<HintText>(), want(st.text_shown)) << st.show << st.pad;
    EXPECT_EQ(s.of<HintPad>(), want(st.pad_shown)) << st.show << st.pad;
    EXPECT_EQ(s.changed, st.writes) << st.show << st.pad;
  }
}

// Without a mountable weapon in hand, or without a living local player, no
// hint is wanted.
TEST(BipodHint, ClearedWhenNothingCanBeDeployed) {
  struct Case {
    const char* name;
    bool pawn;
  };
  for (const Case c : {Case{"no local player", false}, Case{"prone, gun without a bipod", true}}) {
    eng::App app;
    app.init_resource<BipodHint>();
    app.init_resource<eng::physics::SpatialQuery>();
    app.add_systems(eng::Update, bipod_update);
    if (c.pawn) {
      movement::Mover m;
      // Prone needs no ledge, and with the matching input stance and ground contact the pawn
      // passes the posture checks. What refuses the hint is then the weapon: "mg" lacks the prefix
      // a mountable spec must have.
      m.stance = 2;
      m.on_ground = true;
      movement::MoveInput in;
      in.stance = 2;
      loadout::Loadout kit;
      kit.weapons.push_back({});
      kit.weapons[0].spec = "mg";
      auto gun = std::make_shared<weapons::WeaponStats>();
      gun->name = "mg";
      weapons::WeaponState ws;
      ws.stats = gun;
      app.world().spawn(movement::LocalPlayer{}, splitscreen::LocalSlot{0}, eng::Transform{}, m, in,
                        movement::ViewAngles{}, ws, weapons::WeaponInput{}, kit);
    }
    // The hint starts out true, so a false afterwards shows that the system wrote it.
    app.world().resource_mut<BipodHint>().show = true;
    app.update();
    EXPECT_FALSE(app.world().resource<BipodHint>().show) << c.name;
  }
}

// A deployed bipod holds the pawn of every local slot, not only the first
// player's: its walk, sprint and jump are cancelled and the arcs hold its view.
TEST(BipodDeployed, HoldsThePawnOfEverySlot) {
  for (std::uint64_t slot : {0u, 1u, 3u}) {
    eng::App app;
    app.init_resource<BipodHint>();
    app.init_resource<eng::physics::SpatialQuery>();
    app.add_systems(eng::Update, bipod_update);
    movement::Mover m;
    m.stance = 2;
    m.on_ground = true;
    movement::MoveInput in;
    in.stance = 2;
    in.sprint = true;
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = "mg";
    weapons::WeaponState ws;
    ws.stats = gun;
    loadout::Loadout kit;
    kit.weapons.push_back({});
    kit.weapons[0].spec = "mg";
    // The deployed record is the same pointer as the pawn's current one and the stance equals the
    // input's. Either one differing would take the bipod down in this update instead of holding
    // the pawn.
    Deployed d{gun, gun, 10, 10, 10, 10, 0.0f, 2};
    const eng::Entity e = app.world().spawn(splitscreen::LocalSlot{slot}, eng::Transform{}, m, in,
                                            movement::ViewAngles{1.0f, 0.0f}, ws, weapons::WeaponInput{}, kit, d);
    // The marker goes on slot 0 alone, so the other slots show that holding depends on the local
    // slot and not on being the first player.
    if (slot == 0) app.world().insert(e, movement::LocalPlayer{});
    app.update();
    EXPECT_FALSE(app.world().get<movement::MoveInput>(e)->sprint) << slot;
    // The pawn looks 1 rad, about 57 degrees, left of centre and is brought back to the 10 degree
    // arc, about 0.175 rad.
    EXPECT_NEAR(app.world().get<movement::ViewAngles>(e)->yaw, 10.0f * 3.14159265f / 180.0f, 1e-4f) << slot;
  }
}

}  // namespace
}  // namespace bipod
