#include "game/campaign/loading.hpp"

#include <future>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/world/load_data.hpp"
#include "testing/log_capture.hpp"

namespace campaign::loading {
namespace {

TEST(LoadingBar, FillsBySixSecondsUpToNinetyFive) {
  struct Case {
    float t;
    bool done;
    float percent;
  };
  const Case cases[] = {{0, false, 0}, {3, false, 50}, {5.7f, false, 95}, {10, false, 95}, {-1, false, 0}, {1, true, 100}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(loading_bar_percent(c.t, c.done), c.percent) << c.t;
  EXPECT_EQ(loading_movie_name("sp_outpost"), "sp_outpost_load");
}

drelk::Zone zone_named(std::string name) {
  drelk::Zone z;
  drelk::ZoneAsset a;
  a.value = drelk::RawFileAsset{std::move(name), {}};
  z.assets.push_back(std::move(a));
  return z;
}

std::string first_name(const drelk::Zone& z) { return std::get<drelk::RawFileAsset>(z.assets.front().value).name; }

// Starts a read of `level` that ends only when the returned promise is kept.
std::shared_ptr<std::promise<void>> gated_read(const std::string& level, std::string zone) {
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  read_ahead_start(level, [opened, zone]() -> base::Result<drelk::Zone> {
    opened.wait();
    return zone_named(zone);
  });
  return gate;
}

// A read held back by the test: not done while it runs, taken only under its
// exact level name, and a later start replaces it.
TEST(ReadAhead, TakenOnceUnderItsOwnName) {
  const auto gate = gated_read("sp_outpost", "outpost");
  EXPECT_FALSE(read_ahead_done());
  EXPECT_FALSE(take_read_ahead_level("SP_Outpost"));  // letter case counts; the slot is kept
  EXPECT_FALSE(take_read_ahead_level("sp_other"));
  gate->set_value();
  const auto zone = take_read_ahead_level("sp_outpost");
  ASSERT_TRUE(zone);
  EXPECT_EQ(first_name(*zone), "outpost");
  EXPECT_FALSE(take_read_ahead_level("sp_outpost"));  // the slot was emptied
  EXPECT_FALSE(read_ahead_done());
}

// A failed read and a read that threw each give nothing and one warning.
TEST(ReadAhead, FailuresGiveNothing) {
  const testing::LogCapture log;
  read_ahead_start("sp_bad", []() -> base::Result<drelk::Zone> { return base::fail(base::Error("no such zone")); });
  EXPECT_FALSE(take_read_ahead_level("sp_bad"));
  read_ahead_start("sp_throws", []() -> base::Result<drelk::Zone> { throw std::runtime_error("broken"); });
  EXPECT_FALSE(take_read_ahead_level("sp_throws"));
  const auto lines = log.matching("campaign: reading the level ahead failed: ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("warning"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no such zone"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("warning"), std::string::npos) << lines[1];
}

TEST(ReadAhead, ASecondStartReplacesTheFirst) {
  const auto gate = gated_read("sp_first", "first");
  read_ahead_start("sp_second", [] { return base::Result<drelk::Zone>(zone_named("second")); });
  EXPECT_FALSE(take_read_ahead_level("sp_first"));
  const auto zone = take_read_ahead_level("sp_second");
  ASSERT_TRUE(zone);
  EXPECT_EQ(first_name(*zone), "second");
  gate->set_value();  // the first read ends on its own; its zone is never used
}

// Entering the match hands the level read ahead to the map load only when it
// is the map selected; another map's read stays in the slot.
TEST(ReadAhead, HandedToTheMapLoadUnderTheSelectedMapsName) {
  read_ahead_start("sp_outpost", [] { return base::Result<drelk::Zone>(zone_named("outpost")); });
  eng::World world;
  world.insert_resource(state::SelectedMap{"sp_other"});
  hand_read_ahead_level(world);
  EXPECT_FALSE(world.has_resource<world::ReadAheadLevel>());
  world.insert_resource(state::SelectedMap{"sp_outpost"});
  hand_read_ahead_level(world);
  const auto* handed = world.try_resource<world::ReadAheadLevel>();
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->level, "sp_outpost");
  EXPECT_EQ(first_name(handed->zone), "outpost");
  EXPECT_FALSE(take_read_ahead_level("sp_outpost"));  // the slot was emptied
}

// Leaving the loading state ends the loading movie, whether or not the
// player went on from its last frame.
TEST(LoadingScreen, LeavingLoadingEndsTheMovie) {
  eng::App app;
  app.init_state<state::GameState>(state::GameState::Frontend);
  campaign_loading_systems(app);
  app.update();
  app.world().resource_mut<eng::NextState<state::GameState>>().set(state::GameState::Loading);
  app.update();
  cinematic::Cinematic movie;
  movie.name = "sp_outpost_load";
  movie.entities.push_back(app.world().spawn(eng::Name{"movie screen"}));
  const eng::Entity screen = movie.entities.back();
  app.world().insert_resource(std::move(movie));
  app.update();
  ASSERT_TRUE(app.world().has_resource<cinematic::Cinematic>()) << "the movie plays while loading";
  app.world().resource_mut<eng::NextState<state::GameState>>().set(state::GameState::InGame);
  app.update();
  EXPECT_FALSE(app.world().has_resource<cinematic::Cinematic>());
  EXPECT_FALSE(app.world().is_alive(screen));
}

}  // namespace
}  // namespace campaign::loading
