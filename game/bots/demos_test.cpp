// The demo thread's folder scan and hand-over, and the habits learned from
// demos (the sample install's recorded match among them).
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>
#include <glm/geometric.hpp>

#include "base/fs.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/learned.hpp"
#include "testing/drelk/demo/recorded_demo.hpp"
#include "tools/sample_install/demo.hpp"

namespace bots {
namespace {

namespace fs = std::filesystem;

class TempInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tw_demos_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "main" / "demos");
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(base::atomic_write_file(dir / "main" / "demos" / name, bytes));
  }
  fs::path dir;
};

TEST(DemoFiles, ExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool demo;
  };
  for (Case c : {Case{"X.DM_1", true}, Case{"a.dm_1", true}, Case{"Y.dm_2", false}, Case{"dm_1", false},
                 Case{"z.dm_10", false}})
    EXPECT_EQ(demos::is_demo_file(c.name), c.demo) << c.name;
}

TEST_F(TempInstall, ReaderSkipsDamagedAndForeignFilesAndLearns) {
  put("good.DM_1", sample_install::sample_demo_bytes());
  put("other.dm_2", sample_install::sample_demo_bytes());
  std::vector<std::uint8_t> broken = sample_install::sample_demo_bytes();
  broken.resize(broken.size() / 3);
  put("cut.dm_1", broken);  // a cut demo still parses to its start
  put("junk.dm_1", std::vector<std::uint8_t>(300, 0xEE));
  put("empty.dm_1", {});
  // The protocol record alone: a demo that parses and holds no snapshot.
  put("header.dm_1", std::vector<std::uint8_t>(broken.begin(), broken.begin() + 5));
  eng::log::Capture log;
  const demos::DemoResult result = demos::demos_reader(dir);
  EXPECT_TRUE(log.contains("demos: skipping " + (dir / "main" / "demos" / "junk.dm_1").string() + ": "));
  EXPECT_FALSE(log.contains("other.dm_2"));
  EXPECT_TRUE(log.contains("demos: skipping " + (dir / "main" / "demos" / "empty.dm_1").string() + ": the file is empty"));
  EXPECT_TRUE(
      log.contains("demos: skipping " + (dir / "main" / "demos" / "header.dm_1").string() + ": it holds no snapshots"));
  // The cut demo is used, and the log says it is cut; the whole one says nothing.
  EXPECT_TRUE(log.contains("demos: " + (dir / "main" / "demos" / "cut.dm_1").string() + ": the records end early"));
  EXPECT_FALSE(log.contains("demos: " + (dir / "main" / "demos" / "good.DM_1").string() + ": "));
  EXPECT_TRUE(log.contains("motion matching: "));
  EXPECT_TRUE(log.contains(" clips from 2 demos ("));
  EXPECT_TRUE(log.contains("demos: mp_drillyard: 4 players, "));
  EXPECT_TRUE(log.contains("demos read in "));
  const MapHabits* h = result.habits.find("MP_Drillyard");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->players, (std::set<std::string>{"Ann", "Bram", "Cy", "Dee"}));
  EXPECT_FALSE(result.motion.empty());
  EXPECT_EQ(result.motion.clips.size(), result.motion.features.size());
  EXPECT_EQ(result.motion.clips.size(), result.motion.tree_order.size());
}

TEST_F(TempInstall, NoInstallOrNoDemosGiveEmptyResults) {
  eng::log::Capture log;
  const demos::DemoResult none = demos::demos_reader(std::nullopt);
  EXPECT_TRUE(none.habits.maps->empty());
  EXPECT_TRUE(none.motion.empty());
  EXPECT_TRUE(log.contains("motion matching: 0 clips from 0 demos (0 player tracks, 0 min)"));
  fs::remove_all(dir / "main" / "demos");
  EXPECT_TRUE(demos::demos_reader(dir).habits.maps->empty());
}

TEST(DemoHandOver, PollPublishesOnceOrGivesUp) {
  // A result waiting: habits and motion are inserted, Loading goes.
  {
    eng::App app;
    demos::Loading loading;
    loading.reader.start([]() -> base::Result<demos::DemoResult> {
      demos::DemoResult r;
      r.motion.clips.resize(1);
      r.motion.features.resize(1);
      r.motion.track_ids = {1};
      r.motion.tree_order = {0};
      return r;
    }, {.owner = "test"});
    loading.reader.wait();
    app.insert_resource(std::move(loading));
    app.add_systems(eng::Update, {demos::demos_poll});
    app.update();
    EXPECT_FALSE(app.world().has_resource<demos::Loading>());
    EXPECT_TRUE(app.world().has_resource<LearnedHabits>());
    EXPECT_TRUE(app.world().has_resource<demos::MotionData>());
  }
  // No result yet while the reader runs; then the reader stops without one.
  {
    eng::log::Capture log;
    eng::App app;
    std::promise<void> open;
    demos::Loading loading;
    loading.reader.start([opened = open.get_future().share()]() -> base::Result<demos::DemoResult> {
      opened.wait();
      throw std::runtime_error("broken demo");
    }, {.owner = "test", .thrown = "the demo reader failed"});
    app.insert_resource(std::move(loading));
    app.add_systems(eng::Update, {demos::demos_poll});
    app.update();
    EXPECT_TRUE(app.world().has_resource<demos::Loading>());
    open.set_value();
    app.world().resource_mut<demos::Loading>().reader.wait();
    app.update();
    EXPECT_FALSE(app.world().has_resource<demos::Loading>());
    ASSERT_TRUE(app.world().has_resource<LearnedHabits>());
    EXPECT_TRUE(app.world().resource<LearnedHabits>().maps->empty());
    EXPECT_FALSE(app.world().has_resource<demos::MotionData>());
    EXPECT_TRUE(log.contains("demos: the demo reader failed"));
  }
}

TEST(Habits, ConfigValues) {
  drelk::demo::ParsedDemo d;
  d.config_strings = {{0, "\\sv_hostname\\Host\\mapname\\MP_Example"}, {1, "\\g_gametype\\war\\last"}};
  EXPECT_EQ(demo_config_value(d, "mapname"), "MP_Example");
  EXPECT_EQ(demo_config_value(d, "MAPNAME"), "MP_Example");
  EXPECT_EQ(demo_config_value(d, "last"), std::nullopt);  // a key at the very end
  EXPECT_EQ(demo_config_value(d, "nothing"), std::nullopt);
  auto learned = map_habits_learn({d});
  EXPECT_NE(learned.find("mp_example"), nullptr);
}

TEST(Habits, StandsOfATrack) {
  struct Case {
    float from;
    float stand;
    bool candidate;
  };
  for (Case c : {Case{2.5f, 1.5f, true}, Case{1.9f, 1.5f, false}, Case{2.5f, 1.3f, false}}) {
    std::vector<std::array<float, 7>> samples;
    for (int f = 0; f < 200; ++f) {
      const float t = float(f) * 0.05f;
      // 1,000 units a second while moving: every moving sample is a run of its own.
      float x = t * 1000.0f;
      if (t >= c.from) x = c.from * 1000.0f;
      if (t > c.from + c.stand + 0.01f) x = c.from * 1000.0f + (t - c.from - c.stand) * 1000.0f;
      samples.push_back({t, x, 0, 0, 0, 0, 0});
    }
    MapHabits h;
    std::vector<HoldCandidate> cands;
    track_habits("Ed", samples, h, cands);
    EXPECT_EQ(!cands.empty(), c.candidate) << c.from << " " << c.stand;
    EXPECT_FLOAT_EQ(h.seconds_of_play, 10.0f);
    EXPECT_FALSE(h.traffic_points.empty());  // faster than 60 units a second
  }
}

TEST(Habits, MergingAndKeeping) {
  auto cand = [](const char* who, float x, float z, float seconds) {
    return HoldCandidate{who, {x, 0, z}, seconds, {{0.0f, 0.0f}}};
  };
  struct Case {
    std::vector<HoldCandidate> in;
    std::size_t spots;
    std::size_t players_first;
  };
  const Case cases[] = {
      {{cand("A", 0, 0, 2.0f), cand("B", 100, 40, 2.5f)}, 1, 2},  // merged at the longer one
      {{cand("A", 0, 0, 3.0f), cand("B", 100, 50, 3.5f)}, 2, 1},  // 50 units apart in height
      {{cand("A", 0, 0, 2.9f)}, 0, 0},
      {{cand("A", 0, 0, 3.0f)}, 1, 1},
      {{cand("A", 0, 0, 2.0f), cand("A", 10, 0, 2.0f)}, 1, 1},  // one player twice
  };
  for (const Case& c : cases) {
    auto spots = held_spots_merge(c.in);
    ASSERT_EQ(spots.size(), c.spots);
    if (spots.empty()) continue;
    EXPECT_EQ(spots[0].players, c.players_first);
  }
  auto merged = held_spots_merge({cand("A", 0, 0, 2.0f), cand("B", 100, 40, 2.5f)});
  EXPECT_NEAR(merged[0].position.x, 100 * 0.0254f, 1e-5f);  // the longer one's position
  EXPECT_NEAR(merged[0].position.y, 40 * 0.0254f, 1e-5f);   // base-game z is engine y
  EXPECT_FLOAT_EQ(merged[0].seconds, 4.5f);
}

TEST(Habits, LookDirections) {
  auto repeat = [](std::vector<std::array<float, 2>> v, int n) {
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), v.begin(), v.end());
    return out;
  };
  auto one = look_directions(repeat({{0, 0}}, 10));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].dir.x, 1.0f, 1e-6f);
  EXPECT_NEAR(one[0].dir.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(one[0].weight, 1.0f);
  auto two = look_directions(repeat({{0, 0}, {180, 0}}, 5));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FLOAT_EQ(two[0].weight, 0.5f);
  EXPECT_NEAR(two[0].dir.x, -1.0f, 1e-5f);  // the higher sector first on a tie
  // Three groups far apart, the largest first; a group under a tenth of the
  // samples is left out.
  std::vector<std::array<float, 2>> groups;
  for (int i = 0; i < 50; ++i) groups.push_back({120.0f, 0.0f});
  for (int i = 0; i < 30; ++i) groups.push_back({240.0f, 0.0f});
  for (int i = 0; i < 12; ++i) groups.push_back({0.0f, 0.0f});
  for (int i = 0; i < 8; ++i) groups.push_back({60.0f, 0.0f});
  auto three = look_directions(groups);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_FLOAT_EQ(three[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(three[1].weight, 0.3f);
  EXPECT_FLOAT_EQ(three[2].weight, 0.12f);
  // Within one 45-degree window: one direction, its mean yaw, pitch down as -y.
  auto window = look_directions({{80, 10}, {95, 10}, {100, 10}});
  ASSERT_EQ(window.size(), 1u);
  EXPECT_LT(window[0].dir.y, 0.0f);
  EXPECT_LT(window[0].dir.z, 0.0f);  // base-game yaw 90 (+y) is engine -z
  EXPECT_NEAR(glm::length(window[0].dir), 1.0f, 1e-5f);
}

TEST(Habits, LearnedFromTheSampleDemo) {
  auto parsed = drelk::demo::demo_parse(sample_install::sample_demo_bytes());
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  auto learned = map_habits_learn({*parsed});
  const MapHabits* h = learned.find("mp_drillyard");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->players.size(), 4u);
  EXPECT_FALSE(h->traffic_points.empty());
  // The north-west corner (Bram, then Cy) and the south-east one (Bram).
  ASSERT_EQ(h->held_spots.size(), 2u);
  const HeldSpot& nw = h->held_spots[0];
  EXPECT_EQ(nw.players, 2u);
  EXPECT_NEAR(nw.position.x, -300 * 0.0254f, 0.3f);
  EXPECT_NEAR(nw.position.z, -300 * 0.0254f, 0.3f);
  ASSERT_FALSE(nw.looks.empty());
  // Mostly looking across the yard: base-game yaw -45 is engine (+x, +z).
  EXPECT_GT(nw.looks[0].dir.x, 0.5f);
  EXPECT_GT(nw.looks[0].dir.z, 0.5f);
  const HeldSpot& se = h->held_spots[1];
  EXPECT_EQ(se.players, 1u);
  EXPECT_NEAR(se.position.x, 300 * 0.0254f, 0.3f);
  EXPECT_GE(se.seconds, 3.0f);
}

}  // namespace
}  // namespace bots
