// The hub's staged scenes: spacing and start times, idles and walks over
// time with fixed random picks, and the scenes of the sample install's
// three campaign zones spawned one zone a frame in the order their reads end.
#include "game/hq/ambient/life.hpp"

#include <cmath>
#include <future>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "drelk/zone/reader.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "testing/drelk/xanim/decoded.hpp"
#include "tools/sample_install/bodies.hpp"

namespace hq::ambient {
namespace {

models::Clip clip(std::uint16_t frames, float travel = 0) { return testing::drelk::decoded_clip(frames, 10, travel); }

const LifeRandom kFirst{[](std::size_t) { return std::size_t{0}; }, [](float lo, float) { return lo; }};
const LifeRandom kHigh{[](std::size_t) { return std::size_t{0}; }, [](float, float hi) { return hi; }};

TEST(HubLife, SpacingStartsAndSpeeds) {
  EXPECT_EQ(std::string(sample_install::kLifeZones[0]), LIFE_ZONES[0]);
  EXPECT_EQ(std::string(sample_install::kLifeZones[1]), LIFE_ZONES[1]);
  EXPECT_EQ(std::string(sample_install::kLifeZones[2]), LIFE_ZONES[2]);
  // Row 0 (yaw 90): its two chess players 28 inches apart along the row's right.
  const glm::vec3 second = figure_offset(1, 90);
  EXPECT_NEAR(glm::length(second), 0.7112f, 1e-5f);
  EXPECT_NEAR(second.x, 0.7112f, 1e-5f);
  EXPECT_EQ(figure_offset(0, 90), glm::vec3(0));
  EXPECT_FLOAT_EQ(life_clip_start(0, 0, 5), 0);
  EXPECT_FLOAT_EQ(life_clip_start(0, 1, 5), 1.7f);
  EXPECT_NEAR(life_clip_start(1, 1, 5), std::fmod(6.8f, 5.0f), 1e-5f);
  EXPECT_NEAR(life_clip_start(2, 0, 4), 2.2f, 1e-4f);
  EXPECT_FLOAT_EQ(life_clip_start(0, 1, 0.05f), std::fmod(1.7f, 0.1f));  // wrapped into at least 0.1 s
  EXPECT_FLOAT_EQ(walker_speed(clip(20)), 1.27f);         // no root motion
  EXPECT_FLOAT_EQ(walker_speed(clip(20, 8)), 1.27f);      // 4 in/s
  EXPECT_NEAR(walker_speed(clip(20, 100)), 1.27f, 1e-5f);  // 50 in/s
  EXPECT_NEAR(walker_speed(clip(10, 100)), 2.54f, 1e-5f);
  EXPECT_FLOAT_EQ(walker_speed(nullptr), 1.27f);
}

TEST(HubLife, StandingFiguresChangeIdles) {
  Cycle c{{clip(30), clip(20), clip(5)}, 4};
  EXPECT_FALSE(cycle_tick(c, 3.9f, kFirst));
  // A draw under 0.4 picks one of the others, held its length (at least 1 s).
  auto p = cycle_tick(c, 4, kFirst);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->clip, 1u);
  EXPECT_FLOAT_EQ(p->fade, 0.4f);
  EXPECT_FLOAT_EQ(c.next, 6);
  // Otherwise the base idle, held twice its length.
  p = cycle_tick(c, 6, kHigh);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->clip, 0u);
  EXPECT_FLOAT_EQ(c.next, 12);
}

TEST(HubLife, SentryWalksPausesAndWalksBack) {
  // A walk, a 0.5 s and a 20 s idle, then two walk transitions never used as idles.
  Beat b;
  b.clips = {clip(20), clip(5), clip(200), clip(3), clip(3)};
  b.points = {glm::vec3(0), glm::vec3(10, 0, 0)};
  b.speed = 1.27f;
  const Ground flat = [](glm::vec3) { return std::optional<float>(0.5f); };
  glm::vec3 pos(0);
  models::Clip current = b.clips[0];
  float now = 0;
  std::optional<ClipPlay> pause;
  for (int i = 0; i < 400 && !pause; ++i) {
    now += 0.05f;
    const BeatStep s = beat_tick(b, pos, current, 0.05f, now, flat, kHigh);
    if (s.translation) pos = *s.translation;
    if (s.play && s.play->clip != 0) pause = s.play;
  }
  ASSERT_TRUE(pause);
  EXPECT_NEAR(pos.x, 10, 0.31f);
  EXPECT_FLOAT_EQ(pos.y, 0.5f);  // on the ground
  EXPECT_EQ(b.target, 0u);
  EXPECT_EQ(pause->clip, 1u);                // among indices 1 to count - 3
  EXPECT_FLOAT_EQ(b.pause_until, now + 4);   // clamped up to 4 s
  EXPECT_NEAR(now, 10 / 1.27f, 0.3f);
  // Paused: nothing moves; then it turns before it walks back.
  EXPECT_FALSE(beat_tick(b, pos, current, 0.05f, now + 3.9f, flat, kHigh).translation);
  now += 4;
  bool turned_only = false;
  for (int i = 0; i < 100 && !turned_only; ++i) {
    now += 0.05f;
    const BeatStep s = beat_tick(b, pos, b.clips[1], 0.05f, now, flat, kHigh);
    turned_only = s.yaw && !s.translation;
  }
  EXPECT_TRUE(turned_only);
  // A talking walker never pauses at its ends.
  Beat talk;
  talk.clips = {clip(20), clip(5), clip(5)};
  talk.points = {glm::vec3(0), glm::vec3(0.1f, 0, 0)};
  talk.target = 1;
  talk.talking = true;
  const BeatStep s = beat_tick(talk, glm::vec3(0), talk.clips[0], 0.05f, 1, flat, kHigh);
  EXPECT_FALSE(s.play);
  EXPECT_EQ(talk.target, 0u);
  EXPECT_FLOAT_EQ(talk.pause_until, 0);
}

// The three sample zones read by loaders the test releases in the order C, A, B.
class HubLifeScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.init_resource<eng::physics::SpatialQuery>();
    w_.init_resource<gunmodel::WorldCamos>();
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    eng::Time time;
    time.advance_virtual(eng::from_secs(7));
    time.view_virtual();
    w_.insert_resource(time);
    Loading loading;
    for (std::string_view zone : LIFE_ZONES) {
      auto& gate = gates_[std::string(zone)];
      PendingZone p{std::string(zone), std::make_unique<content::ZoneLoader<drelk::Zone>>(), 2};
      p.loader->start([f = gate.get_future().share(), key = p.key]() -> base::Result<drelk::Zone> {
        f.wait();
        return drelk::drelk_read_zone(sample_install::life_zone_image(key));
      }, "");
      loading.pending.push_back(std::move(p));
    }
    w_.insert_resource(std::move(loading));
  }
  void TearDown() override {
    for (auto& [zone, gate] : gates_)
      if (!released_.contains(zone)) gate.set_value();
  }
  // Releases a zone's read and runs frames until a frame has set it out.
  std::vector<std::string> release(std::string_view zone) {
    released_.insert(std::string(zone));
    gates_[std::string(zone)].set_value();
    const std::size_t before = names().size();
    for (int i = 0; i < 20000 && names().size() == before; ++i) {
      spawn_hub_life_scenes(w_);
      w_.apply_commands();
      if (names().size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::string> out;
    for (const auto& [n, e] : names())
      if (n.find(std::string(zone)) != std::string::npos || n.starts_with("hq prop")) out.push_back(n);
    return out;
  }
  std::map<std::string, eng::Entity> names() {
    std::map<std::string, eng::Entity> out;
    for (auto [e, n] : w_.query<eng::Name>())
      if (n.value.starts_with("hq ")) out[n.value] = e;
    return out;
  }
  bool worn_under(eng::Entity e) {
    if (const auto* kids = w_.get<eng::Children>(e))
      for (eng::Entity k : kids->list)
        if (w_.has<character_look::Worn>(k)) return true;
    return false;
  }
  eng::World w_;
  std::map<std::string, std::promise<void>> gates_;
  std::set<std::string> released_;
};

TEST_F(HubLifeScenes, EachZoneBringsItsScenesInTheFrameAfterItsRead) {
  // C first: the talking pair, walking without pauses.
  release(kZoneC);
  auto n = names();
  ASSERT_TRUE(n.contains("hq life thornbury 5.0") && n.contains("hq life thornbury 5.1"));
  EXPECT_EQ(n.size(), 2u);
  const Beat* talk = w_.get<Beat>(n["hq life thornbury 5.0"]);
  ASSERT_TRUE(talk);
  EXPECT_TRUE(talk->talking);
  EXPECT_EQ(talk->target, 1u);
  EXPECT_TRUE(worn_under(n["hq life thornbury 5.0"]));
  EXPECT_TRUE(w_.has_resource<Loading>());
  // Then A: chess players, sleeper, smoker and the props.
  release(kZoneA);
  n = names();
  for (const char* name : {"hq life gallowmoor 0.0", "hq life gallowmoor 0.1", "hq life gallowmoor 1.0",
                           "hq life gallowmoor 2.0", "hq prop bc_militarytent_wood_table", "hq prop com_chess",
                           "hq prop com_cafe_chair"})
    EXPECT_TRUE(n.contains(name)) << name;
  const auto* a = w_.get<eng::Transform>(n["hq life gallowmoor 0.0"]);
  const auto* b = w_.get<eng::Transform>(n["hq life gallowmoor 0.1"]);
  EXPECT_NEAR(glm::length(b->translation - a->translation), 0.7112f, 1e-4f);
  const auto* second = w_.get<models::AnimPlayer>(n["hq life gallowmoor 0.1"]);
  ASSERT_TRUE(second && second->clip);
  EXPECT_NEAR(second->time, std::fmod(1.7f, std::max(float(second->clip->numframes) / second->clip->framerate, 0.1f)), 1e-4f);
  EXPECT_FALSE(w_.has<Cycle>(n["hq life gallowmoor 1.0"]));  // one idle: it just plays
  EXPECT_TRUE(w_.has<Cycle>(n["hq life gallowmoor 2.0"]));
  // Last B: the dog (no soldier's look) and the sentry; the reads are all taken.
  release(kZoneB);
  n = names();
  ASSERT_TRUE(n.contains("hq life duskwell 3.0") && n.contains("hq life duskwell 4.0"));
  EXPECT_TRUE(w_.has<Cycle>(n["hq life duskwell 3.0"]));
  EXPECT_FALSE(worn_under(n["hq life duskwell 3.0"]));
  const Beat* sentry = w_.get<Beat>(n["hq life duskwell 4.0"]);
  ASSERT_TRUE(sentry);
  EXPECT_FALSE(sentry->talking);
  EXPECT_EQ(sentry->clips.size(), 8u);
  EXPECT_FALSE(w_.has_resource<Loading>());
}

TEST(HubLife, AFailedReadIsTakenAndDropped) {
  eng::World w;
  Loading loading;
  PendingZone p{"nowhere", std::make_unique<content::ZoneLoader<drelk::Zone>>(), 0};
  p.loader->start([]() -> base::Result<drelk::Zone> { return base::fail("no such zone"); }, "");
  loading.pending.push_back(std::move(p));
  w.insert_resource(std::move(loading));
  for (int i = 0; i < 20000 && w.has_resource<Loading>(); ++i) {
    spawn_hub_life_scenes(w);
    w.apply_commands();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(w.has_resource<Loading>());
}

}  // namespace
}  // namespace hq::ambient
