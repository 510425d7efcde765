// The streak props: which maps lack them, and what collecting a finished
// loader leaves behind (models built or not, the loader forgotten, so a
// failed load is tried again at the next match).
#include "game/killstreaks/streak_props.hpp"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/task.hpp"
#include "game/content/content.hpp"
#include "game/state/load_delay.hpp"

namespace killstreaks::models {
namespace {

// Builds a zone holding empty models of the given names and, if asked, a raw file. Only names and
// asset types matter to the search, so nothing else is filled in.
drelk::Zone zone_with(std::initializer_list<std::string_view> models, std::string_view raw_file = "") {
  drelk::Zone z;
  for (std::string_view name : models) {
    drelk::XModelAsset m;
    m.name = std::string(name);
    z.assets.push_back({0, drelk::Boxed<drelk::XModelAsset>(std::move(m))});
  }
  if (!raw_file.empty()) {
    drelk::RawFileAsset f;
    f.name = std::string(raw_file);
    z.assets.push_back({0, std::move(f)});
  }
  return z;
}

TEST(StreakProps, WhichPropsAMapLacks) {
  struct Case {
    const char* what;
    std::vector<drelk::Zone> zones;
    // Names put into the props before the question is asked, as if an earlier match had built
    // them.
    std::vector<std::string> built;
    bool crate_missing, tripod_missing;
  };
  std::vector<Case> cases;
  cases.push_back({"no zones", {}, {}, true, true});
  cases.push_back({"both in the map zone", {}, {}, false, false});
  cases.back().zones.push_back(zone_with({"com_plasticcase_beige_big", "com_tripod"}));
  cases.push_back({"the crate only", {}, {}, false, true});
  cases.back().zones.push_back(zone_with({"com_plasticcase_beige_big"}));
  // The first zone is empty, so the search has to go on to the second one.
  cases.push_back({"the tripod in the second zone", {}, {}, true, false});
  cases.back().zones.push_back(zone_with({}));
  cases.back().zones.push_back(zone_with({"com_tripod"}));
  cases.push_back({"a raw file of the tripod's name is no model", {}, {}, true, true});
  cases.back().zones.push_back(zone_with({}, "com_tripod"));
  cases.push_back({"both built before", {}, {"com_plasticcase_beige_big", "com_tripod"}, false, false});
  for (const Case& c : cases) {
    content::Content content;
    content.zones = std::make_shared<const std::vector<drelk::Zone>>(c.zones);
    StreakProps props;
    // An empty model is enough, since only the presence of the name is tested.
    for (const std::string& name : c.built) props.models[name] = std::make_shared<::models::ZoneModel>();
    EXPECT_EQ(streak_prop_missing(&content, props, kStreakPropNames[0]), c.crate_missing) << c.what;
    EXPECT_EQ(streak_prop_missing(&content, props, kStreakPropNames[1]), c.tripod_missing) << c.what;
  }
  // Without any content there are no zones to search, so the answer depends on the built props
  // alone and the null pointer must not be followed.
  EXPECT_TRUE(streak_prop_missing(nullptr, StreakProps{}, "com_tripod"));
}

TEST(StreakProps, CollectingAFinishedLoaderForgetsIt) {
  struct Case {
    const char* what;
    // A function rather than a stored result, so that a case can also throw.
    std::function<base::Result<drelk::Zone>()> result;
  };
  const Case cases[] = {
      {"an error", [] { return base::Result<drelk::Zone>(std::unexpected(base::Error("no install"))); }},
      {"a zone without the props", [] { return base::Result<drelk::Zone>(zone_with({})); }},
      {"a thread that threw", []() -> base::Result<drelk::Zone> { throw std::runtime_error("boom"); }},
  };
  for (const Case& c : cases) {
    eng::App app;
    app.init_resource<StreakProps>();
    app.add_systems(eng::Update, collect_streak_props);
    std::promise<base::Result<drelk::Zone>> done;
    // Fills the promise the way the background read does: a value or an error goes in as the
    // result, a throw as an exception. It is done before the update, so a single run of the system
    // finds the loader ready.
    try {
      done.set_value(c.result());
    } catch (...) {
      done.set_exception(std::current_exception());
    }
    app.world().resource_mut<StreakProps>().loader = done.get_future();
    app.update();
    const auto& props = app.world().resource<StreakProps>();
    // The loader must be gone after each kind of failure, or check_streak_props would see it and
    // never start another read.
    EXPECT_FALSE(props.loader) << c.what;
    EXPECT_TRUE(props.models.empty()) << c.what;
  }

  // A loader still running is left alone.
  eng::App app;
  app.init_resource<StreakProps>();
  app.add_systems(eng::Update, collect_streak_props);
  std::promise<base::Result<drelk::Zone>> running;
  app.world().resource_mut<StreakProps>().loader = running.get_future();
  app.update();
  // The promise has no value yet, so the poll must return without taking the future or waiting for
  // it.
  EXPECT_TRUE(app.world().resource<StreakProps>().loader);
  running.set_value(zone_with({}));
}

// The props' read runs on the io pool: however late it finishes, it is done
// once the pools are, so a seeded run has the props in the same frame.
TEST(StreakProps, ALateReadIsDoneWhenThePoolsAre) {
  using namespace std::chrono_literals;
  eng::App app;
  app.insert_resource(eng::TaskPools(1, 1, 1));
  // The delay makes sure the read is still under way when update returns, so a ready future
  // further down is owed to the wait on the pool.
  app.insert_resource(state::LoadDelay{200ms});
  app.init_resource<StreakProps>();
  // Only the check is scheduled. With collect_streak_props running too, the loader could be taken
  // before the test looks at it.
  app.add_systems(eng::Update, check_streak_props);
  app.update();
  auto& props = app.world().resource_mut<StreakProps>();
  ASSERT_TRUE(props.loader) << "a map without the props reads them";
  // The world has no content, so both props are missing and a read has started. Once the io pool
  // is idle the future must be ready without further waiting. What it holds isn't checked: an
  // error or an exception makes it ready just as a zone does, so the test doesn't need the game's
  // files.
  app.world().resource_mut<eng::TaskPools>().io().wait_idle();
  EXPECT_EQ(props.loader->wait_for(0s), std::future_status::ready);
  props.loader->wait();
}

}  // namespace
}  // namespace killstreaks::models
