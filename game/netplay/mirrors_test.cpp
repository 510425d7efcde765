/*
 * Tests both ends of the kill-streak mirrors and the pose arithmetic between them. The guest tests
 * run a small app with a fixed time step, put snapshots straight into GuestState and look at the
 * mirror entities, log lines and shots after an update. The host tests spawn the real components
 * and read the records built from them. No network connection is involved, and some checks rely on
 * queries returning entities in the order they were spawned.
 */
#include "game/netplay/mirrors.hpp"

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "engine/physics/plugin.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/netplay/netplay.hpp"
#include "game/weapons/shot.hpp"

namespace netplay::streaks {
namespace {

// Compares rotations, not angles, and takes the absolute dot product because q and -q are the same
// rotation. The steepest pitch here is 1.2, whose sine is about 0.93, so these cases stay out of
// the near-vertical branch of mirror_angles.
TEST(MirrorPose, AnglesSplitAndBuildBackTheRotation) {
  const float cases[][3] = {{0, 0, 0},      {1.2f, 0.3f, -0.4f}, {-3.0f, -1.0f, 2.5f},
                            {0.5f, 1.2f, 0}, {2.0f, -0.2f, 0.1f}, {-1.5f, 0, 3.0f}};
  for (const auto& c : cases) {
    const glm::quat q = mirror_rotation(c[0], c[1], c[2]);
    const glm::vec3 a = mirror_angles(q);
    const glm::quat back = mirror_rotation(a.x, a.y, a.z);
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-5f) << c[0] << " " << c[1] << " " << c[2];
  }
  // Yaw alone turns about y: the local x axis of a quarter turn points at -z.
  const glm::vec3 x = mirror_rotation(1.5707964f, 0, 0) * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.z, -1.0f, 1e-6f);
}

// The share of the way is dt x 15: a sixtieth of a second gives 0.25, so 8 becomes 2. A whole
// second would give 15 and land at 60 instead of 4 without the cap. The 20.5 case is just past the
// jump distance.
TEST(MirrorPose, EasesWithinTwentyMetresAndJumpsBeyond) {
  struct Case {
    const char* what;
    glm::vec3 from, to;
    float dt;
    glm::vec3 want;
  } cases[] = {
      {"a fifteenth of a second: all the way", {0, 0, 0}, {10, 0, 0}, 1.0f / 15.0f, {10, 0, 0}},
      {"a sixtieth: a quarter of the way", {0, 0, 0}, {8, 0, 0}, 1.0f / 60.0f, {2, 0, 0}},
      {"more than 20 m: a jump", {0, 0, 0}, {0, 0, 20.5f}, 1.0f / 60.0f, {0, 0, 20.5f}},
      {"a long frame is at most all the way", {0, 0, 0}, {4, 0, 0}, 1.0f, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    eng::Transform tf = eng::Transform::from_translation(c.from);
    Mirrored m;
    m.target_position = c.to;
    m.target_rotation = mirror_rotation(1.0f, 0, 0);
    ease_mirror(tf, m, c.dt);
    EXPECT_LT(glm::distance(tf.translation, c.want), 1e-4f) << c.what;
  }
}

// A guest with only the mirror system, fed snapshots by hand.
struct MirrorGuest {
  eng::App app;
  std::uint32_t tick = 0;
  // Gathers the shots of all frames, so a test can run many updates and count them at the end.
  struct Shots {
    std::vector<weapons::ShotFired> list;
  };
  // Runs in Last, after the mirror system in Update, and so sees the shots of the same frame. They
  // are copied to a local list first, so reading the messages is over before the resource is
  // borrowed for writing.
  static void collect(eng::World& w) {
    std::vector<weapons::ShotFired> got;
    for (const weapons::ShotFired& s : w.read<weapons::ShotFired>()) got.push_back(s);
    auto& l = w.resource_mut<Shots>().list;
    l.insert(l.end(), got.begin(), got.end());
  }
  MirrorGuest() {
    // A fixed step of 16.667 ms makes the easing share 0.25 a frame and the number of shots
    // predictable, however fast the test machine is.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_message<weapons::ShotFired>();
    app.init_resource<Shots>();
    app.insert_resource(GuestState{});
    // Needed as soon as a helicopter is listed, because its mirror asks for a rotor sound through
    // the audio::Sfx resource.
    app.add_plugin<audio::SfxPlugin>();
    app.add_systems(eng::Update, streak_mirror_apply);
    app.add_systems(eng::Last, collect);
  }
  eng::World& world() { return app.world(); }
  // A snapshot whose extra is an empty world-state block and `section`.
  void receive(std::vector<std::uint8_t> section) {
    Snapshot s;
    // A fresh tick each time: the mirror system skips a snapshot whose tick it has already
    // applied.
    s.tick = ++tick;
    s.extra = {0, 0};
    s.extra.insert(s.extra.end(), section.begin(), section.end());
    // Overwrites the snapshot before it, so run an update between two calls or the first is never
    // applied.
    world().resource_mut<GuestState>().latest = s;
  }
  void receive(const std::vector<MirrorRecord>& records) {
    std::vector<std::uint8_t> section;
    write_mirror_section(section, records, 400);
    receive(std::move(section));
  }
  // Returns copies in query order, which stay valid while the app goes on updating.
  std::vector<std::pair<std::string, Mirrored>> mirrors() {
    std::vector<std::pair<std::string, Mirrored>> out;
    for (auto [e, m, name] : world().query<const Mirrored, const eng::Name>()) out.emplace_back(name.value, m);
    return out;
  }
};

// The angles stay at zero, so the mirror is unturned and its forward direction is +x.
MirrorRecord record(std::uint16_t id, MirrorKind kind, glm::vec3 at, bool firing = false) {
  MirrorRecord r;
  r.id = id;
  r.kind = kind;
  r.position = at;
  r.firing = firing;
  return r;
}

TEST(GuestMirrors, FollowTheListedObjectsAndGoWithThem) {
  eng::log::Capture log;
  MirrorGuest g;
  // Two objects of different kinds with one id are two mirrors; the crate
  // and the sentry get colliders.
  g.receive({record(7, MirrorKind::Cobra, {0, 30, 0}), record(7, MirrorKind::CrateAxis, {5, 0, 5}),
             record(9, MirrorKind::Sentry, {-5, 0, 2})});
  g.app.update();
  auto mirrors = g.mirrors();
  // Three mirrors although two records share the id 7, because the kind is part of the match.
  ASSERT_EQ(mirrors.size(), 3u);
  EXPECT_EQ(mirrors[0].first, "mirrored Cobra");
  EXPECT_EQ(mirrors[1].first, "mirrored CrateAxis");
  EXPECT_EQ(mirrors[2].first, "mirrored Sentry");
  EXPECT_TRUE(log.contains("netplay: the host's Cobra (7)"));
  const std::size_t parented =
      g.world().query<const eng::physics::Collider, const eng::physics::CollisionLayers, const eng::ChildOf>().count();
  // One child collider for the crate and one for the sentry; the helicopter has none.
  EXPECT_EQ(parented, 2u);
  // A newly listed object starts at its pose; the next moves it smoothly.
  for (auto [e, m, tf] : g.world().query<const Mirrored, const eng::Transform>())
    if (m.kind == MirrorKind::Cobra) {
      // Exact equality holds although the mirror is already eased in this frame: its target is its
      // own position, so the step is zero.
      EXPECT_EQ(tf.translation, glm::vec3(0, 30, 0));
    }
  g.receive({record(7, MirrorKind::Cobra, {4, 30, 0}), record(7, MirrorKind::CrateAxis, {5, 0, 5})});
  g.app.update();
  mirrors = g.mirrors();
  ASSERT_EQ(mirrors.size(), 2u);  // the sentry is gone, with its collider
  for (auto [e, m, tf] : g.world().query<const Mirrored, const eng::Transform>())
    if (m.kind == MirrorKind::Cobra) {
      // One frame covers a quarter of the 4 units, which is 1.
      EXPECT_NEAR(tf.translation.x, 1.0f, 1e-3f);
    }
  // The collider left is the crate's; the sentry's was a child of its mirror and went with it.
  EXPECT_EQ(g.world().query<const eng::physics::Collider>().count(), 1u);
  // Far away: a jump.
  g.receive({record(7, MirrorKind::Cobra, {100, 30, 0})});
  g.app.update();
  // The crate is no longer listed, so the Cobra is the one mirror left and the loop needs no check
  // of the kind. It was near x = 1, about 99 from the new place and well past 20, so it lands
  // there exactly.
  for (auto [e, m, tf] : g.world().query<const Mirrored, const eng::Transform>())
    EXPECT_EQ(tf.translation, glm::vec3(100, 30, 0));
  // An extra that ends with the world state lists nothing.
  g.receive(std::vector<std::uint8_t>{});
  g.app.update();
  EXPECT_TRUE(g.mirrors().empty());
}

// Each case lists a valid Hind first, so that there is a mirror to lose, and then sends the
// damaged section. The mirror must go and the reader's own error text must show up in the log.
TEST(GuestMirrors, ADamagedSectionWarnsAndClearsEveryMirror) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> section;
    const char* error;
  };
  std::vector<std::uint8_t> kind0, kind8, short_record, trailing;
  write_mirror_section(kind0, std::vector<MirrorRecord>{record(1, MirrorKind::Cobra, {})}, 400);
  kind8 = kind0;
  // Offset 3 is the kind of the first record: the count takes one byte and the id two. Both
  // damaged copies start from a correctly written section, so the kind is the one thing wrong with
  // them.
  kind0[3] = 0;
  kind8[3] = 8;
  // The count still says one record, but the last two bytes of that record are missing.
  short_record = std::vector<std::uint8_t>(kind0.begin(), kind0.end() - 2);
  write_mirror_section(trailing, std::vector<MirrorRecord>{record(1, MirrorKind::Cobra, {})}, 400);
  // The mirror image of the short record: the count says one, and a byte is left over after it.
  trailing.push_back(0);
  // The first case is a count byte with nothing behind it. It must be refused for the count
  // itself; a reader that went on to the records first would report truncation instead.
  const Case cases[] = {
      {"a count of 33", {33}, "too many mirrors"},
      {"kind 0", kind0, "unknown mirror"},
      {"kind 8", kind8, "unknown mirror"},
      {"a record cut short", short_record, "truncated game message"},
      {"a byte after the records", trailing, "trailing game bytes"},
  };
  for (const Case& c : cases) {
    // A new log and a new guest for each case, so a warning left by an earlier row cannot satisfy
    // this one.
    eng::log::Capture log;
    MirrorGuest g;
    g.receive({record(3, MirrorKind::Hind, {0, 30, 0})});
    g.app.update();
    ASSERT_EQ(g.mirrors().size(), 1u) << c.what;
    g.receive(c.section);
    g.app.update();
    EXPECT_TRUE(g.mirrors().empty()) << c.what;
    EXPECT_TRUE(log.contains(std::string("netplay: bad mirrors: ") + c.error)) << c.what;
  }
}

// The crate listed beside the helicopter is not firing and must add nothing to the count.
TEST(GuestMirrors, AFiringHelicopterShootsAtMostTenTimesASecond) {
  MirrorGuest g;
  g.receive({record(2, MirrorKind::Hind, {0, 30, 0}, true), record(4, MirrorKind::CrateAllies, {0, 0, 0})});
  for (int i = 0; i < 60; ++i) g.app.update();  // one second
  const auto& shots = g.world().resource<MirrorGuest::Shots>().list;
  // Six steps come to almost exactly the 0.1 s pause, so float rounding decides whether the next
  // shot falls on the sixth or the seventh frame. Over 60 frames that gives ten shots or nine.
  EXPECT_GE(shots.size(), 9u);
  EXPECT_LE(shots.size(), 10u);
  ASSERT_FALSE(shots.empty());
  // From a metre ahead of the body, one below it, 40 m along its x axis.
  EXPECT_LT(glm::distance(shots[0].origin, glm::vec3(1, 29, 0)), 1e-4f);
  EXPECT_LT(glm::distance(shots[0].impact, glm::vec3(41, 29, 0)), 1e-4f);
}

TEST(HostMirrors, EveryHelicopterWithItsModelAndFiringState) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  killstreaks::helicopter::Helicopter cobra, hind;
  // The builder tells the types apart by this pointer, so the test has to use the addresses of the
  // shared models and not copies of them.
  cobra.model = &killstreaks::helicopter::heli_model(false);
  hind.model = &killstreaks::helicopter::heli_model(true);
  hind.cannon.kind = killstreaks::helicopter::Cannon::Kind::Firing;
  eng::Transform at = eng::Transform::from_xyz(10, 40, -3);
  // Three different angles, none of them zero, so a swapped axis or sign between the transform and
  // the record shows up below.
  at.rotation = mirror_rotation(0.7f, 0.1f, -0.2f);
  const eng::Entity a = app.world().spawn(cobra, eng::Transform::from_xyz(1, 2, 3));
  const eng::Entity b = app.world().spawn(hind, at);
  app.update();  // world transforms
  const auto records = streak_mirrors_build(app.world());
  ASSERT_EQ(records.size(), 2u);
  // The id is the low 16 bits of the entity's index.
  EXPECT_EQ(records[0].id, a.index & 0xFFFF);
  EXPECT_EQ(records[0].kind, MirrorKind::Cobra);
  EXPECT_FALSE(records[0].firing);
  EXPECT_EQ(records[1].id, b.index & 0xFFFF);
  EXPECT_EQ(records[1].kind, MirrorKind::Hind);
  EXPECT_TRUE(records[1].firing);
  EXPECT_LT(glm::distance(records[1].position, glm::vec3(10, 40, -3)), 1e-4f);
  EXPECT_NEAR(records[1].yaw, 0.7f, 1e-4f);
  EXPECT_NEAR(records[1].pitch, 0.1f, 1e-4f);
  EXPECT_NEAR(records[1].roll, -0.2f, 1e-4f);
}

TEST(HostMirrors, CouriersCratesAndSentriesByTeamWithTheTurretsYaw) {
  namespace cp = killstreaks::carepackage;
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  auto& w = app.world();
  // Only the team is set, as it is the one field of a crate the builder looks at.
  auto crate_of = [](std::uint8_t team) {
    cp::CarePackage c;
    c.team = team;
    return c;
  };
  const eng::Entity allies_courier = w.spawn(cp::Courier{}, eng::Transform::from_xyz(0, 30, 0));
  // The crate has to be a child of the courier: its team decides the courier's kind, and its own
  // record takes its place from the parent's transform.
  w.spawn(crate_of(0), eng::Transform::from_xyz(0, -2, 0), eng::ChildOf{allies_courier});
  const eng::Entity axis_courier = w.spawn(cp::Courier{}, eng::Transform::from_xyz(5, 30, 0));
  w.spawn(crate_of(1), eng::Transform::from_xyz(0, -2, 0), eng::ChildOf{axis_courier});
  w.spawn(cp::Courier{}, eng::Transform::from_xyz(9, 30, 0));  // its crate let go
  killstreaks::sentry::Sentry idle, firing;
  idle.yaw = 0.5f;
  firing.yaw = -0.25f;
  // The builder looks only at whether a firing point is set, so a bare entity will do.
  firing.firing_point = w.spawn(eng::Transform{});
  eng::Transform planted = eng::Transform::from_xyz(1, 0, 2);
  // Base and turret both turn about y, so the planted sentry's yaw of 1.0 and its turret's 0.5 add
  // up to the 1.5 expected below. The second sentry has an unturned base and shows the turret's
  // yaw alone.
  planted.rotation = mirror_rotation(1.0f, 0, 0);
  w.spawn(idle, planted);
  w.spawn(firing, eng::Transform::from_xyz(3, 0, 2));
  app.update();
  struct Want {
    MirrorKind kind;
    float yaw;
    bool firing;
  };
  // Couriers come first, then crates, then sentries, whatever order they were spawned in. Within a
  // group the order is that of spawning: the third courier has no crate and is therefore a plain
  // Courier.
  const Want want[] = {{MirrorKind::Courier, 0, false},     {MirrorKind::CourierAxis, 0, false},
                       {MirrorKind::Courier, 0, false},     {MirrorKind::CrateAllies, 0, false},
                       {MirrorKind::CrateAxis, 0, false},   {MirrorKind::Sentry, 1.5f, false},
                       {MirrorKind::Sentry, -0.25f, true}};
  const auto records = streak_mirrors_build(w);
  // Stops here on a wrong count, since the loop below indexes `want` by the number of records.
  ASSERT_EQ(records.size(), std::size(want));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, want[i].kind) << i;
    EXPECT_NEAR(records[i].yaw, want[i].yaw, 1e-4f) << i;
    EXPECT_EQ(records[i].firing, want[i].firing) << i;
  }
  EXPECT_LT(glm::distance(records[4].position, glm::vec3(5, 28, 0)), 1e-4f);  // the hanging crate's world place
}

}  // namespace
}  // namespace netplay::streaks
