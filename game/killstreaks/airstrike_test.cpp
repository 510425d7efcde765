// The airstrike: queueing and its log line, the bomblets' damage rules, and
// a whole strike over a small world with pawns inside and outside its area.
#include <chrono>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/content/content.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/state/state.hpp"

namespace killstreaks::airstrike {
namespace {

// Gives one value for every draw. At 0.5 the heading is half a turn round, (-1, 0, 0), the jets
// come 2 s apart, and the sideways shifts and the bomblets' swing are zero, so the tests can name
// exact places and times.
struct FixedDraws : Draws {
  float value;
  explicit FixedDraws(float v) : value(v) {}
  float next() override { return value; }
};

TEST(AirstrikeQueue, StrikesWaitTheirTurn) {
  eng::log::Capture log;
  Airstrikes strikes;
  FixedDraws half(0.5f);
  // The height is 89 inches, while 1 m and 2 m are 39.37 and 78.74 inches. The log line checked
  // below rounds them to whole inches and puts them in the order x, minus z, height.
  queue_airstrike(strikes, eng::Entity{1, 0}, glm::vec3(1.0f, 0.0254f * 89.0f, -2.0f), 5.0f, half);
  queue_airstrike(strikes, eng::Entity{1, 0}, glm::vec3(0.0f), 5.0f, half);
  // The second strike starts at 15.5 s, so the earliest free turn is at 26 s. A call at 30 s comes
  // after that and starts without a wait.
  queue_airstrike(strikes, eng::Entity{1, 0}, glm::vec3(0.0f), 30.0f, half);
  ASSERT_EQ(strikes.strikes.size(), 3u);
  EXPECT_FLOAT_EQ(strikes.strikes[0].start, 5.0f);
  EXPECT_FLOAT_EQ(strikes.strikes[1].start, 15.5f);
  EXPECT_FLOAT_EQ(strikes.strikes[2].start, 30.0f);
  // The first jet comes at 5 + 2 = 7 s, and the next two follow in steps of 1.5 + 0.5 s.
  EXPECT_FLOAT_EQ(strikes.strikes[0].jet_times[0], 7.0f);
  EXPECT_FLOAT_EQ(strikes.strikes[0].jet_times[1], 9.0f);
  EXPECT_FLOAT_EQ(strikes.strikes[0].jet_times[2], 11.0f);
  EXPECT_NEAR(strikes.strikes[0].heading.x, -1.0f, 1e-6f);
  EXPECT_TRUE(log.contains("airstrike: called at Wrenfall [39.0, 79.0, 89.0], starting in 0.0 s"));
  EXPECT_TRUE(log.contains("airstrike: called at Wrenfall [0.0, 0.0, 0.0], starting in 10.5 s"));
}

TEST(AirstrikeDanger, TheRespawnAvoidsTheLandingArea) {
  Airstrikes strikes;
  FixedDraws half(0.5f);  // heading (-1, 0, 0)
  queue_airstrike(strikes, eng::Entity{1, 0}, glm::vec3(10.0f, 0.0f, 0.0f), 0.0f, half);
  const auto runs = strike_runs(strikes);
  ASSERT_EQ(runs.size(), 1u);
  // Ahead of the target along the run, while the jets come.
  const glm::vec3 centre(10.0f - 17.145f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(combat::airstrike_threat_at(runs, centre, 3.0f), 1.0f);
  // 40 m further along the run the threat is still full, while 20 m to the side it is none: the
  // area is long and narrow and lies along the heading.
  EXPECT_FLOAT_EQ(combat::airstrike_threat_at(runs, centre + glm::vec3(-40, 0, 0), 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(combat::airstrike_threat_at(runs, centre + glm::vec3(0, 0, 20), 3.0f), 0.0f);
  // Not before 2 s into the strike, not from 10.5 s on.
  EXPECT_FLOAT_EQ(combat::airstrike_threat_at(runs, centre, 1.9f), 0.0f);
  // The end is exclusive: 10.5 s is kStrikeSpacing, the earliest moment at which the next strike
  // can start.
  EXPECT_FLOAT_EQ(combat::airstrike_threat_at(runs, centre, 10.5f), 0.0f);
}

// A small world: a floor, and boxes for roofs and walls, on the sight layer.
struct Range {
  struct Hits {
    std::vector<combat::Damage> damage;
    std::vector<camera_shake::Quake> quakes;
  };
  // Runs in Last and copies the frame's messages into a resource, so that a test can still sum
  // them after many updates.
  static void collect(eng::World& w) {
    auto& h = w.resource_mut<Hits>();
    for (const combat::Damage& d : w.read<combat::Damage>()) h.damage.push_back(d);
    for (const camera_shake::Quake& q : w.read<camera_shake::Quake>()) h.quakes.push_back(q);
  }
  static FixedDraws& draws() {
    static FixedDraws d(0.5f);
    return d;
  }
  // Does the work of airstrike_update with the fixed draws in place of the match's random source:
  // the strikes are moved out for the step and put back after it.
  static void run_strikes(eng::World& w) {
    Airstrikes strikes = std::move(w.resource_mut<Airstrikes>());
    airstrike_step(w, strikes, w.resource<eng::Time>().elapsed_secs(), draws());
    w.resource_mut<Airstrikes>() = std::move(strikes);
  }
  eng::App app;
  Range() {
    // An update is 20 ms of game time however long it really takes, so the loops of 1,000 updates
    // below cover 20 s.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_message<combat::Damage>();
    app.add_message<camera_shake::Quake>();
    app.init_resource<Airstrikes>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<Hits>();
    app.add_systems(eng::Update, run_strikes);
    app.add_systems(eng::Last, collect);
    // The centre is half a metre down and the half height is 0.5 m, so the floor's top is at y =
    // 0, where the pawns' feet are.
    box({0, -0.5f, 0}, {400, 0.5f, 400});
    app.update();
  }
  eng::World& world() { return app.world(); }
  void box(glm::vec3 at, glm::vec3 half) {
    world().spawn(eng::Transform::from_translation(at), eng::physics::Collider{eng::physics::Shape::box(half)},
                  eng::physics::CollisionLayers{0x2, 0});
  }
  eng::Entity pawn(glm::vec3 feet) {
    static std::uint32_t id = 5000;
    return world().spawn(combat::Pawn{"p", 0, 0, 0, id++, combat::Team::Axis}, eng::Transform::from_translation(feet));
  }
  float damage_to(eng::Entity e) {
    float sum = 0.0f;
    for (const combat::Damage& d : world().resource<Hits>().damage)
      if (d.victim == e) sum += d.amount;
    return sum;
  }
};

TEST(BombletDamage, DistanceSightRoofAndOpenSky) {
  Range r;
  // 0.4064 m is the lift that airstrike_step gives to a landing on the floor. The pawns 3 m away
  // share a distance of about 120.5 inches, so what they take differs by their cover alone.
  const glm::vec3 p(0.0f, 0.4064f, 0.0f);
  const eng::Entity open = r.pawn({3, 0, 0});
  const eng::Entity roofed = r.pawn({-3, 0, 0});
  r.box({-3, 2.6f, 0}, {1, 0.1f, 1});  // a roof 100 inches up
  const eng::Entity high_wall = r.pawn({0, 0, 3});
  // The high line is level here at 3.302 m, because 0.4064 + 2.8956 equals the 130 inches above
  // the feet. The box spans 2.7 to 3.5 m and cuts that line, while the line to the chest passes
  // underneath.
  r.box({0, 3.1f, 1.5f}, {1, 0.4f, 0.1f});  // blocks only the line at 130 inches
  const eng::Entity shielded = r.pawn({0, 0, -3});
  r.box({0, 1, -1.5f}, {1, 1, 0.1f});  // a wall between the burst and the chest
  // 14 m is about 551 inches, past the reach of 512.
  const eng::Entity far = r.pawn({14, 0, 0});
  const eng::Entity dead = r.pawn({1, 0, 0});
  r.world().insert(dead, movement::Dead{});
  r.app.update();

  const PawnAt pawns[] = {{open, {3, 0, 0}}, {roofed, {-3, 0, 0}}, {high_wall, {0, 0, 3}},
                          {shielded, {0, 0, -3}}, {far, {14, 0, 0}}};
  const auto hits = bomblet_damage(r.world().resource<eng::physics::SpatialQuery>(), p, pawns);
  const auto amount = [&](eng::Entity e) -> std::optional<float> {
    for (const BombletHit& h : hits)
      if (h.pawn == e) return h.amount;
    return std::nullopt;
  };
  const float d = glm::distance(p, glm::vec3(3, 1.016f, 0)) / 0.0254f;
  ASSERT_TRUE(amount(open));
  EXPECT_NEAR(*amount(open), 200.0f - 170.0f * d / 512.0f, 0.01f);
  ASSERT_TRUE(amount(roofed));
  EXPECT_NEAR(*amount(roofed), *amount(open), 0.01f);
  ASSERT_TRUE(amount(high_wall));
  // Four times 120.5 is about 482 inches, still within reach, so about 40 is left of the open
  // pawn's 160.
  EXPECT_NEAR(*amount(high_wall), 200.0f - 170.0f * 4.0f * d / 512.0f, 0.01f);
  EXPECT_FALSE(amount(shielded));
  EXPECT_FALSE(amount(far));

  // At the burst point itself 200; at (nearly) 512 inches 30.
  const eng::Entity at = r.pawn({20, 0, 20});
  const PawnAt centre[] = {{at, glm::vec3(20, 0, 20)}};
  // The burst is at chest height, so the distance is zero. The sight test treats a zero length as
  // clear, and the full 200 stays.
  const auto full = bomblet_damage(r.world().resource<eng::physics::SpatialQuery>(), glm::vec3(20, 1.016f, 20), centre);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_FLOAT_EQ(full[0].amount, 200.0f);
  const auto edge = bomblet_damage(r.world().resource<eng::physics::SpatialQuery>(),
                                   glm::vec3(20, 1.016f, 20 + 511.9f * 0.0254f), centre);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NEAR(edge[0].amount, 30.0f, 0.05f);
}

// The bursts are at x = 15.24, and the bomblets land along z = 0 from about x = 6 down to about x
// = -88. With a reach of 13 m that covers the pawns at 0 and -40. The one at 60 is some 54 m
// behind the nearest landing, and those at z = -40 and 60 are too far off the line.
TEST(AirstrikeRun, HitsPawnsInItsAreaOnly) {
  Range r;
  const eng::Entity owner = r.pawn({0, 0, 60});
  const eng::Entity target = r.pawn({0, 0, 0});
  const eng::Entity ahead = r.pawn({-40, 0, 0});     // under the bomblets' line
  const eng::Entity behind = r.pawn({60, 0, 0});     // behind the bursts
  const eng::Entity aside = r.pawn({0, 0, -40});     // off the line
  r.app.update();
  // Heading (-1, 0, 0): the jets come from +x and fly towards -x.
  queue_airstrike(r.world().resource_mut<Airstrikes>(), owner, glm::vec3(0.0f), 0.0f, Range::draws());
  // The third jet comes 6 s into the strike and is gone at about 12.9 s, well inside the 20 s of
  // this loop. The count keeps a strike that never ends from hanging the test.
  for (int i = 0; i < 1000 && !r.world().resource<Airstrikes>().strikes.empty(); ++i) r.app.update();
  EXPECT_TRUE(r.world().resource<Airstrikes>().strikes.empty());
  EXPECT_EQ(r.world().resource<Range::Hits>().quakes.size(), 3u);
  EXPECT_GT(r.damage_to(target), 0.0f);
  EXPECT_GT(r.damage_to(ahead), 0.0f);
  EXPECT_EQ(r.damage_to(behind), 0.0f);
  EXPECT_EQ(r.damage_to(aside), 0.0f);
  EXPECT_EQ(r.damage_to(owner), 0.0f);
  for (const combat::Damage& d : r.world().resource<Range::Hits>().damage) {
    EXPECT_EQ(d.weapon, "artillery_mp");
    EXPECT_EQ(d.attacker, std::optional(owner));
    EXPECT_EQ(d.location, combat::HitLocation::Torso);
  }
}

// The strike's models from the loaded zones: each jet flies its pass facing
// along the strike and is gone at its end; each bomb falls from the drop
// until its burst. A missing model leaves that entity out and the strike
// still runs in full.
TEST(AirstrikeRun, JetsAndBombsFromTheZones) {
  struct Case {
    bool jet_model, bomb_model;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << "jet " << c.jet_model << " bomb " << c.bomb_model);
    Range r;
    drelk::Zone zone;
    auto add = [&](const char* name) {
      drelk::XModelAsset m;
      m.name = name;
      m.lods.push_back({0.0f, 0, 0});
      zone.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::XModel), std::move(m)});
    };
    if (c.jet_model) add("vehicle_mig29_desert");
    if (c.bomb_model) add("projectile_cbu97_clusterbomb");
    content::Content content;
    content.zones = std::make_shared<const std::vector<drelk::Zone>>(std::vector<drelk::Zone>{std::move(zone)});
    r.world().insert_resource(std::move(content));
    r.world().init_resource<eng::Assets<eng::Mesh>>();
    r.world().init_resource<eng::Assets<eng::StandardMaterial>>();
    r.world().init_resource<eng::Assets<eng::Image>>();
    r.world().init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    const eng::Entity owner = r.pawn({0, 0, 60});
    queue_airstrike(r.world().resource_mut<Airstrikes>(), owner, glm::vec3(0.0f), 0.0f, Range::draws());
    const glm::vec3 heading = r.world().resource<Airstrikes>().strikes[0].heading;
    // The sets gather entity ids during the run, because the strike and its jets' records are gone
    // by the time the counts are checked.
    std::set<eng::Entity> jets, bombs;
    std::size_t most_jets = 0;
    for (int i = 0; i < 1000 && !r.world().resource<Airstrikes>().strikes.empty(); ++i) {
      r.app.update();
      const float now = r.world().resource<eng::Time>().elapsed_secs();
      for (const Strike& s : r.world().resource<Airstrikes>().strikes)
        for (const StrikeJet& j : s.jets) {
          const float d = now - j.spawned_at - kDropDelay;
          if (const auto* bomb = std::get_if<eng::Entity>(&j.bomb)) {
            bombs.insert(*bomb);
            // The record holds a bomb entity just from the drop to the burst. Before that it is
            // NotDropped, and afterwards DroppedWithoutModel.
            EXPECT_TRUE(d >= 0.0f && d < kBurstDelay);
          }
          if (!j.jet) continue;
          jets.insert(*j.jet);
          const auto* tf = r.world().get<eng::Transform>(*j.jet);
          ASSERT_TRUE(tf);
          EXPECT_EQ(r.world().get<eng::Name>(*j.jet)->value, "vehicle_mig29_desert");
          const glm::vec3 want = glm::mix(j.from, j.to, std::min((now - j.spawned_at) / kPassSeconds, 1.0f));
          EXPECT_LT(glm::distance(tf->translation, want), 1e-3f);
          EXPECT_LT(glm::distance(tf->rotation * glm::vec3(1, 0, 0), heading), 1e-4f);
        }
      // Counts the jets by name in the world itself rather than through the strike's records.
      // Passes of 6.857 s that start 2 s apart must show at least two at once.
      std::size_t named = 0;
      for (auto [e, name] : r.world().query<const eng::Name>()) named += name.value == "vehicle_mig29_desert";
      most_jets = std::max(most_jets, named);
    }
    ASSERT_TRUE(r.world().resource<Airstrikes>().strikes.empty());
    EXPECT_EQ(jets.size(), c.jet_model ? 3u : 0u);
    EXPECT_EQ(bombs.size(), c.bomb_model ? 3u : 0u);
    EXPECT_GE(most_jets, c.jet_model ? 2u : 0u);  // the passes overlap
    for (eng::Entity e : jets) EXPECT_FALSE(r.world().is_alive(e));
    for (eng::Entity e : bombs) EXPECT_FALSE(r.world().is_alive(e));
    EXPECT_EQ(r.world().resource<Range::Hits>().quakes.size(), 3u);
  }
}

TEST(AirstrikeModels, HeadingRotationTurnsXOntoTheHeading) {
  // The value near pi gives the heading opposite to +X, where a shortest arc has no single axis to
  // turn about. The second check in the loop keeps up pointing up, so that no model rolls.
  for (const float a : {0.0f, 1.0f, 2.5f, 3.14159265f, -2.0f}) {
    const glm::vec3 h{std::cos(a), 0.0f, -std::sin(a)};
    EXPECT_LT(glm::distance(heading_rotation(h) * glm::vec3(1, 0, 0), h), 1e-5f) << a;
    EXPECT_LT(glm::distance(heading_rotation(h) * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 1e-5f) << a;
  }
}

}  // namespace
}  // namespace killstreaks::airstrike
