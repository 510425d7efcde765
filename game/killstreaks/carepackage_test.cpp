#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/sentry.hpp"

#include <chrono>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/bot.hpp"
#include "game/clutter/clutter.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/streak_world_test_support.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"

namespace killstreaks::carepackage {
namespace {

using K = killstreaks::StreakKind;
constexpr float kIn = 0.0254f;

TEST(CrateContents, NamesDebugTextsAndBytes) {
  struct Case {
    CrateContents c;
    std::uint8_t byte;
    const char* debug;
    const char* name;
  };
  const Case cases[] = {
      {CrateAmmo{}, 255, "Ammo", "Ammo"},
      {K::Uav, 0, "Streak(Uav)", "UAV"},
      {K::Airstrike, 2, "Streak(Airstrike)", "Airstrike"},
      {K::Sentry, 3, "Streak(Sentry)", "Sentry Gun"},
      {K::Helicopter, 4, "Streak(Helicopter)", "Helicopter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contents_byte(c.c), c.byte);
    EXPECT_EQ(contents_debug(c.c), c.debug);
    EXPECT_EQ(contents_name(c.c), c.name);
  }
}

// The share each contents gets over every number of the draw.
std::map<std::string, std::uint32_t> shares(std::vector<K> chosen, bool heli_routes) {
  const auto w = contents_weights(chosen, heli_routes);
  std::uint32_t total = 0;
  for (std::uint32_t x : w) total += x;
  std::map<std::string, std::uint32_t> out;
  for (std::uint32_t n = 0; n < total; ++n) out[contents_debug(contents_from_draw(w, n))] += 1;
  return out;
}

TEST(CrateContents, TheDrawFollowsTheThrowersChoice) {
  using M = std::map<std::string, std::uint32_t>;
  struct Case {
    const char* what;
    std::vector<K> chosen;
    bool routes;
    M want;
  };
  const Case cases[] = {
      {"no helicopter routes: 30/20/20 of 70", {K::Uav, K::Airstrike, K::Helicopter}, false,
       M{{"Streak(Uav)", 30}, {"Ammo", 20}, {"Streak(Airstrike)", 20}}},
      {"with routes the helicopter joins", {K::Uav, K::Airstrike, K::Helicopter}, true,
       M{{"Streak(Uav)", 30}, {"Ammo", 20}, {"Streak(Airstrike)", 20}, {"Streak(Helicopter)", 8}}},
      {"only the care package chosen: always ammunition", {K::CarePackage}, true, M{{"Ammo", 20}}},
      {"a departed thrower: empty list", {}, true, M{{"Ammo", 20}}},
      {"the sentry gun", {K::CarePackage, K::Sentry}, false, M{{"Ammo", 20}, {"Streak(Sentry)", 22}}},
  };
  for (const Case& c : cases) EXPECT_EQ(shares(c.chosen, c.routes), c.want) << c.what;
  // The ranges are walked UAV, Ammo, Airstrike, Sentry, Helicopter.
  const std::vector<K> two = {K::Uav, K::Airstrike};
  const auto w = contents_weights(two, false);
  EXPECT_EQ(contents_from_draw(w, 29), CrateContents{K::Uav});
  EXPECT_EQ(contents_from_draw(w, 30), CrateContents{CrateAmmo{}});
  EXPECT_EQ(contents_from_draw(w, 50), CrateContents{K::Airstrike});
  EXPECT_EQ(contents_from_draw(w, 70), CrateContents{CrateAmmo{}});  // past every range
}

TEST(Courier, PlanAndTimeline) {
  const glm::vec3 target(3, 1, -2);
  const CourierPlan p = plan_courier(target, 0.25f);  // a = 90°: d = (0, 0, 1)
  EXPECT_NEAR(glm::distance(p.hover, target + glm::vec3(0, 800 * kIn, 0)), 0, 1e-4f);
  EXPECT_NEAR(glm::distance(p.from, glm::vec3(3, 1 + 1100 * kIn, -2 - 7000 * kIn)), 0, 1e-3f);
  EXPECT_NEAR(glm::distance(p.exit, glm::vec3(3, 1 + 1400 * kIn, -2 + 7000 * kIn)), 0, 1e-3f);
  // The model's +X points along d.
  const glm::vec3 x = glm::angleAxis(p.yaw, glm::vec3(0, 1, 0)) * glm::vec3(1, 0, 0);
  EXPECT_NEAR(glm::distance(x, glm::vec3(0, 0, 1)), 0, 1e-5f);

  // About 5.0 s in, the crate goes 5.6 s after the send, gone after about 11.6 s.
  const float flight = courier_flight_time(p);
  EXPECT_NEAR(flight, 5.0f, 0.05f);
  Courier c;
  c.from = p.from, c.hover = p.hover, c.exit = p.exit;
  c.started_at = 10.0f, c.arrives_at = 10.0f + flight, c.leaves_at = c.arrives_at + 1.6f;
  const CourierPose start = courier_pose(c, 10.0f);
  EXPECT_NEAR(glm::distance(start.position, p.from), 0, 1e-4f);
  EXPECT_GT(glm::length(start.velocity), 0.0f);
  const CourierPose hover = courier_pose(c, c.arrives_at + 0.3f);
  EXPECT_NEAR(hover.position.x, p.hover.x, 1e-4f);
  EXPECT_NEAR(hover.position.y, p.hover.y, 0.1524f + 1e-4f);
  EXPECT_EQ(hover.velocity, glm::vec3(0.0f));
  EXPECT_FALSE(courier_pose(c, c.leaves_at + 4.0f).gone);
  const float away = glm::length(p.exit - p.hover) / 35.56f;
  EXPECT_TRUE(courier_pose(c, c.leaves_at + away).gone);
  EXPECT_NEAR(c.leaves_at + away - 10.0f, 11.6f, 0.1f);
  // In flight the nose dips (about the model's own Z) while moving forward.
  const glm::quat q = courier_rotation(c, start.velocity);
  EXPECT_LT((q * glm::vec3(1, 0, 0)).y, 0.0f);
}

TEST(CrateFall, CrushingGeometry) {
  const glm::vec3 half(0.762f, 0.381f, 0.4064f);
  struct Case {
    const char* what;
    glm::vec3 feet;
    float bottom_above;  // inches above the feet
    bool crushed;
  };
  const Case cases[] = {
      {"straight below, 50 in", {0, 0, 0}, 50, true},
      {"the bottom 29 in up: not yet", {0, 0, 0}, 29, false},
      {"the bottom 77 in up: too high", {0, 0, 0}, 77, false},
      {"beside, within the larger half extent + 10 in", {0.762f + 0.2f, 0, 0}, 50, true},
      {"beside, beyond it", {0.762f + 0.26f, 0, 0}, 50, false},
  };
  for (const Case& c : cases) {
    const glm::vec3 centre(0, c.feet.y + c.bottom_above * kIn + half.y, 0);
    EXPECT_EQ(crushes(centre, half, c.feet), c.crushed) << c.what;
  }
}

TEST(CrateOpening, ReachTable) {
  const glm::vec3 half(0.762f, 0.381f, 0.4064f);
  const glm::vec3 c(0, 0.381f, 0);
  const glm::quat none(1, 0, 0, 0);
  // Facing the crate from +X: yaw 90° looks along -X.
  const float at_crate = std::numbers::pi_v<float> / 2, away = -std::numbers::pi_v<float> / 2;
  struct Case {
    const char* what;
    float side_in;  // inches from the crate's +X side
    float yaw;
    bool player;
    float feet_y;
    bool reach;
  };
  const Case cases[] = {
      {"30 in, looking away", 30, away, true, 0, true},
      {"60 in, looking away", 60, away, true, 0, false},
      {"60 in, looking at it", 60, at_crate, true, 0, true},
      {"60 in, a bot need not look", 60, away, false, 0, true},
      {"95 in, looking at it", 95, at_crate, true, 0, false},
      {"feet 85 in above the centre", 10, at_crate, true, 0.381f + 85 * kIn, false},
  };
  for (const Case& k : cases) {
    ReachView v;
    v.feet = glm::vec3(half.x + k.side_in * kIn, k.feet_y, 0);
    v.yaw = k.yaw;
    v.pitch = -0.3f;
    v.player = k.player;
    EXPECT_EQ(crate_in_range(v, c, none, half), k.reach) << k.what;
  }
  EXPECT_EQ(required_use_time(true, true), 0.5f);
  EXPECT_EQ(required_use_time(false, true), 2.0f);
  EXPECT_EQ(required_use_time(false, false), 3.0f);
}

// The crate's and the sentry's prompts name the use button of the pawn's own
// device: a pad's button, else the key bound to use.
TEST(SharedTables, UseButtonLabelFollowsTheDeviceAndTheBinding) {
  struct Case {
    const char* what;
    std::optional<std::uint8_t> device;  // none: no player input
    const char* binding;                 // bind_activate; null: the store has none
    std::string want;
  };
  const Case cases[] = {
      {"a bot", std::nullopt, "KeyE", "F"},
      {"the keyboard, use on E", splitscreen::kKeyboardMouse, "KeyE", "E"},
      {"the keyboard, the default", splitscreen::kKeyboardMouse, "KeyF", "F"},
      {"the one pad family", std::uint8_t{0}, "KeyE", "X"},
      {"the other pad family", std::uint8_t{1}, "KeyE", "Square"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World world;
    settings::Settings s;
    if (c.binding) s.values["bind_activate"] = c.binding;
    settings::read_typed(s);
    world.insert_resource(std::move(s));
    splitscreen::PlayerInput input;
    if (c.device) input.device = *c.device;
    EXPECT_EQ(use_button_label(world, c.device ? &input : nullptr), c.want);
  }
}

TEST(SharedTables, HintsAndGoals) {
  eng::World world;
  world.init_resource<UseHints>();
  set_use_hint(world, 1, UseHint{"Hold [F] for Ammo", true, 0.5f});
  set_use_hint(world, 7, UseHint{"ignored", false, 0});
  auto hints = use_hints(world);
  ASSERT_TRUE(hints[1]);
  EXPECT_EQ(hints[1]->text, "Hold [F] for Ammo");
  EXPECT_FALSE(sentry::sentry_hints(world)[1]) << "the sentry's table is its own";
  set_use_hint(world, 1, std::nullopt);
  EXPECT_FALSE(use_hints(world)[1]);

  const eng::Entity a{1, 0}, b{2, 0};
  killstreaks::carepackage::CrateGoals goals;
  goals.set({{a, {9, 0, 0}, 9}, {b, {5, 0, 0}, 5}, {a, {3, 0, 0}, 3}});
  EXPECT_EQ(goals.for_bot(a), std::optional<glm::vec3>(glm::vec3(3, 0, 0)));  // its nearest
  EXPECT_EQ(goals.for_bot(b), std::optional<glm::vec3>(glm::vec3(5, 0, 0)));
  EXPECT_EQ(goals.goals.size(), 2u);
  goals.set({{b, {7, 0, 0}, 7}});  // a frame replaces the last one's goals
  EXPECT_FALSE(goals.for_bot(a));
  EXPECT_EQ(goals.for_bot(b), std::optional<glm::vec3>(glm::vec3(7, 0, 0)));
  goals.clear();
  EXPECT_FALSE(goals.for_bot(b));
}

// A headless world for the crate systems, stepped by hand.
struct Yard : testing_support::StreakWorld {
  Yard() {
    w.add_message<StreakNotice>();
    w.init_resource<Calls>();
    w.init_resource<UseHints>();
    w.init_resource<killstreaks::carepackage::CrateGoals>();
  }
  // A pawn with a gun whose reserve a crate can fill, and grenades.
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at, std::vector<K> chosen = {K::Uav, K::Sentry}) {
    const eng::Entity e = StreakWorld::pawn(std::move(name), team, at, std::move(chosen));
    weapons::WeaponState ws;
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->max_ammo = 180;
    ws.stats = gun;
    ws.reserve = 10;
    w.insert(e, killstreaks::HardpointInput{}, std::move(ws), grenades::Grenades{});
    return e;
  }
  // A landed crate of `owner` at `at`.
  eng::Entity crate(eng::Entity owner, glm::vec3 at, CrateContents contents, std::uint8_t team = 0) {
    CarePackage cp;
    cp.owner = owner;
    cp.team = team;
    cp.contents = contents;
    cp.center = {0, 0.381f, 0};
    cp.half_extents = {0.762f, 0.381f, 0.4064f};
    cp.settled = true;
    cp.settled_at = now;
    const eng::Transform tf = eng::Transform::from_translation(at);
    return w.spawn(cp, tf, eng::GlobalTransform::from(tf));
  }
};

TEST(CareCall, ThrowWaitsGivesBackOrStarts) {
  Yard y;
  y.w.insert_resource(grenades::GrenadeDefs{});
  const eng::Entity carrier = y.pawn("carrier", combat::Team::Allies, {0, 0, 0});
  const eng::Entity doomed = y.pawn("doomed", combat::Team::Allies, {3, 0, 0});
  const eng::Entity thrower = y.pawn("thrower", combat::Team::Axis, {6, 0, 0});
  y.w.insert(carrier, sentry::Carrying{});
  y.w.resource_mut<Calls>().pawns = {carrier, doomed, thrower};
  y.tick(0.1f);
  y.w.run_system(take_care_package_calls);
  EXPECT_TRUE(y.w.resource<Calls>().pawns.empty());
  // No marker definition yet: everyone waits.
  for (eng::Entity e : {carrier, doomed, thrower}) EXPECT_FALSE(y.w.has<grenades::Offhand>(e));

  // The marker's definition arrives; the thrower throws, the carrier waits.
  y.w.resource_mut<grenades::GrenadeDefs>().kinds[grenades::GrenadeKind::Smoke] = grenades::GrenadeDef{};
  y.w.insert(doomed, movement::Dead{});
  y.tick(0.1f);
  y.w.run_system(take_care_package_calls);
  const auto* off = y.w.get<grenades::Offhand>(thrower);
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->call_in);
  EXPECT_EQ(off->kind, 3);
  EXPECT_NEAR(off->phase_end - off->phase_start, 0.05f, 1e-5f);
  EXPECT_FALSE(y.w.has<grenades::Offhand>(carrier));
  // The dead caller has the care package back at once.
  EXPECT_TRUE(y.w.get<killstreaks::Killstreak>(doomed)->holds(K::CarePackage));
  EXPECT_FALSE(y.w.get<killstreaks::Killstreak>(carrier)->holds(K::CarePackage));
  // Ten seconds carrying a sentry gun: given back, the call dropped.
  for (int i = 0; i < 101; ++i) {
    y.tick(0.1f);
    y.w.run_system(take_care_package_calls);
  }
  EXPECT_TRUE(y.w.get<killstreaks::Killstreak>(carrier)->holds(K::CarePackage));
  y.w.remove<sentry::Carrying>(carrier);
  y.tick(0.1f);
  y.w.run_system(take_care_package_calls);
  EXPECT_FALSE(y.w.has<grenades::Offhand>(carrier));
}

TEST(CrateFall, CrushesOncePerCrateLandsAndTurnsSolid) {
  Yard y;
  const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {10, 0, 0});
  const eng::Entity under = y.pawn("under", combat::Team::Axis, {0, 0, 0});
  // Falling from 60 in above the feet at 200 in/s.
  const glm::vec3 half(0.762f, 0.381f, 0.4064f);
  CarePackage cp;
  cp.owner = owner;
  cp.center = {0, 0.381f, 0};
  cp.half_extents = half;
  const eng::Entity crate = y.w.spawn(cp, eng::Transform::from_xyz(0, 60 * kIn, 0), MovingCrate{}, clutter::Moving{});
  const float dt = 0.05f;
  const auto step = [&](float speed_in) {
    y.w.get_mut<eng::Transform>(crate)->translation.y -= speed_in * kIn * dt;
    y.tick(dt);
    y.w.run_system(watch_crates);
  };
  step(200);  // first tracked frame: no speed yet
  EXPECT_TRUE(y.damage().empty());
  step(200);
  auto d = y.damage();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].victim, under);
  EXPECT_EQ(d[0].weapon, "care_package");
  EXPECT_EQ(d[0].attacker, std::optional<eng::Entity>(owner));
  EXPECT_EQ(d[0].amount, 1000.0f);
  EXPECT_EQ(d[0].location, combat::HitLocation::Head);
  step(200);
  EXPECT_TRUE(y.damage().empty());  // never twice by the same crate
  // A slow fall (100 in/s) over another pawn crushes nobody.
  y.w.get_mut<eng::Transform>(under)->translation = {50, 0, 0};
  const eng::Entity other = y.pawn("other", combat::Team::Axis, {0, -0.1f, 0});
  step(100);
  EXPECT_TRUE(y.damage().empty());
  (void)other;

  // The body comes to rest: it lands at once.
  y.w.remove<clutter::Moving>(crate);
  step(0);
  const CarePackage& landed = *y.w.get<CarePackage>(crate);
  EXPECT_TRUE(landed.settled);
  EXPECT_FALSE(y.w.has<MovingCrate>(crate));
  // `other` stands inside the grown box: not solid until it steps out.
  y.tick(dt);
  y.w.run_system(watch_crates);
  EXPECT_FALSE(y.w.get<CarePackage>(crate)->solid);
  y.w.get_mut<eng::Transform>(other)->translation = {3, 0, 0};
  y.tick(dt);
  y.w.run_system(watch_crates);
  EXPECT_TRUE(y.w.get<CarePackage>(crate)->solid);
  int colliders = 0;
  if (const auto* kids = y.w.get<eng::Children>(crate))
    for (eng::Entity k : kids->list)
      if (const auto* l = y.w.get<eng::physics::CollisionLayers>(k)) {
        ++colliders;
        EXPECT_EQ(l->memberships, 2u);
        EXPECT_EQ(l->filters, 0u);
      }
  EXPECT_EQ(colliders, 1);
  // Unopened, it goes 90 s after landing.
  y.tick(89.0f);
  y.w.run_system(watch_crates);
  EXPECT_TRUE(y.w.is_alive(crate));
  y.tick(1.5f);
  y.w.run_system(watch_crates);
  EXPECT_FALSE(y.w.is_alive(crate));
}

TEST(CrateFall, ACrateThatNeverRestsLandsAfterSixSeconds) {
  Yard y;
  const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {10, 0, 0});
  CarePackage cp;
  cp.owner = owner;
  const eng::Entity crate = y.w.spawn(cp, eng::Transform::from_xyz(0, 100, 0), MovingCrate{}, clutter::Moving{});
  int frames = 0;
  while (!y.w.get<CarePackage>(crate)->settled && frames < 200) {
    y.w.get_mut<eng::Transform>(crate)->translation.y -= 0.5f;  // 10 m/s, never slow
    y.tick(0.05f);
    y.w.run_system(watch_crates);
    ++frames;
  }
  EXPECT_EQ(frames, 122);  // the first tracked frame, then 6 s and one more
}

// Use held `frames` frames of 0.125 s by the given pawns; answers the frames
// until the crate went (0 when it stayed).
int hold_use(Yard& y, eng::Entity crate, std::vector<eng::Entity> users, int frames) {
  for (eng::Entity u : users) y.w.insert(u, killstreaks::carepackage::UseCrate{true});
  for (int i = 1; i <= frames; ++i) {
    y.tick(0.125f);
    y.w.run_system(use_crates);
    if (!y.w.is_alive(crate)) return i;
  }
  return 0;
}

TEST(CrateOpening, OwnerTeamAndEnemyTimes) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    combat::Team opener_team;
    bool owner_opens;
    int frames;
  };
  const Case cases[] = {
      {"the owner: 0.5 s", 0, combat::Team::Allies, true, 4},
      {"a team mate: 2 s", 0, combat::Team::Allies, false, 16},
      {"an enemy: 3 s", 0, combat::Team::Axis, false, 24},
      {"free-for-all: everyone but the owner 3 s", combat::kModeFreeForAll, combat::Team::Allies, false, 24},
  };
  for (const Case& c : cases) {
    Yard y;
    y.w.insert_resource(combat::MatchRules{c.mode, false});
    const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {0, 0, 1.5f});
    const eng::Entity other = y.pawn("other", c.opener_team, {0, 0, -1.5f});
    const eng::Entity crate = y.crate(owner, {0, 0, 0}, K::Uav);
    EXPECT_EQ(hold_use(y, crate, {c.owner_opens ? owner : other}, 40), c.frames) << c.what;
  }
}

// The crate's hint names the use button of the player's own device: the
// pad's button on a pad, the bound key on the keyboard.
TEST(CrateOpening, TheHintNamesTheUseButtonOfThePlayersDevice) {
  struct Case {
    std::uint8_t device;
    const char* start;
  };
  for (const Case& c : {Case{0, "Hold [X] for "}, Case{1, "Hold [Square] for "},
                        Case{splitscreen::kKeyboardMouse, "Hold [F] for "}}) {
    Yard y;
    const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {0, 0, 1.5f});
    splitscreen::PlayerInput input;
    input.device = c.device;
    y.w.insert(owner, movement::LocalPlayer{}, splitscreen::LocalSlot{0}, input);
    y.crate(owner, {0, 0, 0}, K::Uav);
    y.tick(0.125f);
    y.w.run_system(use_crates);
    const auto hint = use_hints(y.w)[0];
    ASSERT_TRUE(hint) << c.start;
    EXPECT_TRUE(hint->text.starts_with(c.start)) << hint->text;
  }
}

TEST(CrateOpening, OneUserAtATimeAndWhatIsGiven) {
  Yard y;
  const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {0, 0, 1.5f}, {K::Uav, K::Sentry});
  const eng::Entity foe = y.pawn("foe", combat::Team::Axis, {0, 0, -1.5f}, {K::Uav});
  y.w.insert(foe, movement::LocalPlayer{}, splitscreen::LocalSlot{0});
  // The enemy starts first (query order) and keeps the crate: the owner
  // cannot take over while the enemy holds use.
  const eng::Entity crate = y.crate(owner, {0, 0, 0}, K::Sentry);
  y.w.insert(foe, killstreaks::carepackage::UseCrate{true});
  y.tick(0.125f);
  y.w.run_system(use_crates);
  EXPECT_EQ(y.w.get<CarePackage>(crate)->user, std::optional<eng::Entity>(foe));
  auto hint = use_hints(y.w)[0];
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text, "Hold [F] for Sentry Gun");
  EXPECT_FALSE(hint->opening);  // the hint shows the crate as the frame found it
  y.tick(0.125f);
  y.w.run_system(use_crates);
  hint = use_hints(y.w)[0];
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->opening);
  EXPECT_NEAR(hint->progress, 0.125f / 3.0f, 1e-5f);
  y.w.insert(owner, killstreaks::carepackage::UseCrate{true});
  for (int i = 0; i < 10; ++i) {
    y.tick(0.125f);
    y.w.run_system(use_crates);
  }
  EXPECT_EQ(y.w.get<CarePackage>(crate)->user, std::optional<eng::Entity>(foe));
  // The enemy lets go; after 0.35 s the owner may start.
  y.w.insert(foe, killstreaks::carepackage::UseCrate{false});
  for (int i = 0; i < 2; ++i) {
    y.tick(0.125f);
    y.w.run_system(use_crates);
    EXPECT_EQ(y.w.get<CarePackage>(crate)->user, std::optional<eng::Entity>(foe)) << i;
  }
  y.tick(0.125f);
  y.w.run_system(use_crates);
  EXPECT_FALSE(y.w.get<CarePackage>(crate)->user);
  EXPECT_GT(hold_use(y, crate, {owner}, 10), 0);
  EXPECT_TRUE(y.w.get<killstreaks::Killstreak>(owner)->holds(K::Sentry));

  // A kind the opener never chose gives ammunition, a notice for the local
  // player, and no voice line.
  const eng::Entity crate2 = y.crate(owner, {0, 0, 0}, K::Sentry);
  y.w.insert(owner, killstreaks::carepackage::UseCrate{false});
  EXPECT_EQ(hold_use(y, crate2, {foe}, 40), 24);
  EXPECT_EQ(y.w.get<killstreaks::Killstreak>(foe)->held, 0);
  EXPECT_EQ(y.w.get<weapons::WeaponState>(foe)->reserve, 180u);
  EXPECT_EQ(y.w.get<grenades::Grenades>(foe)->frags, 1u);
  std::vector<StreakNotice> notices;
  for (const auto& n : y.w.read<StreakNotice>()) notices.push_back(n);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], StreakNotice{StreakNotice::CrateOpened{CrateAmmo{}}});
  // A kind already held also gives ammunition.
  const eng::Entity crate3 = y.crate(owner, {0, 0, 0}, K::Sentry);
  y.w.get_mut<weapons::WeaponState>(owner)->reserve = 0;
  y.w.insert(foe, killstreaks::carepackage::UseCrate{false});
  y.w.get_mut<eng::Transform>(foe)->translation = {0, 0, -20};  // out of reach: no hint
  EXPECT_GT(hold_use(y, crate3, {owner}, 10), 0);
  EXPECT_EQ(y.w.get<weapons::WeaponState>(owner)->reserve, 180u);
  EXPECT_FALSE(use_hints(y.w)[0]);
}

// Split screen: each local player's crate tells that player's view what
// it gave and says its line in the player's team's voice. Slot 0 (the
// local player, Allies) and slot 1 stand 20 m apart, each by its own crate.
TEST(CrateOpening, EachSplitScreenPlayerHearsOfTheirOwnCrate) {
  struct Case {
    const char* what;
    combat::Team second;  // slot 1's team
    std::size_t opener;   // the slot that opens its crate
    const char* line;
  };
  const Case cases[] = {
      {"slot 0", combat::Team::Allies, 0, "US_1mc_uavrecon"},
      {"slot 1 on slot 0's team", combat::Team::Allies, 1, "US_1mc_uavrecon"},
      {"slot 1 on the other team", combat::Team::Axis, 1, "AB_1mc_uavrecon"},
  };
  for (const Case& c : cases) {
    Yard y;
    y.w.insert_resource(modes::AnnouncerPrefixes{"US", "AB"});
    const eng::Entity first = y.pawn("Player 1", combat::Team::Allies, {0, 0, 0});
    y.w.insert(first, movement::LocalPlayer{}, splitscreen::LocalSlot{0});
    const eng::Entity second = y.pawn("Player 2", c.second, {20, 0, 0});
    y.w.insert(second, splitscreen::LocalSlot{1});
    const eng::Entity opener = c.opener == 0 ? first : second;
    const eng::Entity crate =
        y.crate(opener, y.w.get<eng::Transform>(opener)->translation, K::Uav, static_cast<std::uint8_t>(c.second));
    EXPECT_GT(hold_use(y, crate, {opener}, 10), 0) << c.what;
    EXPECT_TRUE(y.w.get<killstreaks::Killstreak>(opener)->holds(K::Uav)) << c.what;
    std::vector<StreakNotice> notices;
    for (const auto& n : y.w.read<StreakNotice>()) notices.push_back(n);
    EXPECT_EQ(notices, (std::vector<StreakNotice>{{StreakNotice::CrateOpened{K::Uav}, c.opener}})) << c.what;
    std::vector<std::string> lines;
    for (const auto& d : y.w.resource<audio::Sfx>().delayed)
      if (d.request.name.find("_1mc_") != std::string::npos) lines.push_back(d.request.name);
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.what;
  }
}

TEST(CrateOpening, BotGoalsWaitEightSecondsForOthers) {
  Yard y;
  const eng::Entity owner = y.pawn("owner", combat::Team::Allies, {40, 0, 0});
  const eng::Entity bot = y.pawn("bot", combat::Team::Allies, {20, 0, 0});
  y.w.insert(owner, bots::Bot{});
  y.w.insert(bot, bots::Bot{});
  y.crate(owner, {0, 0, 0}, CrateAmmo{});
  y.tick(0.1f);
  y.w.run_system(use_crates);
  const auto goal_for = [&](eng::Entity e) { return y.w.resource<killstreaks::carepackage::CrateGoals>().for_bot(e); };
  EXPECT_TRUE(goal_for(owner));
  EXPECT_FALSE(goal_for(bot));
  y.tick(8.0f);
  y.w.run_system(use_crates);
  EXPECT_TRUE(goal_for(bot));
  // A match's start forgets the last match's goals.
  y.w.run_system(care_package_match_reset);
  EXPECT_FALSE(goal_for(owner));
}

}  // namespace
}  // namespace killstreaks::carepackage
