// The timed setting changes: their entries, and in a match the store and
// the window changed when each entry's time has come.
#include "game/harness/perf/timed_settings.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/window/window.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::perf {
namespace {

TEST(TimedSettings, Items) {
  struct Case {
    const char* item;
    std::optional<std::tuple<float, std::string, std::string>> out;
  };
  const Case cases[] = {
      {" 12.5 : r_shadows = low ", std::tuple{12.5f, std::string("r_shadows"), std::string("low")}},
      {"5:a=b=c", std::tuple{5.0f, std::string("a"), std::string("b=c")}},
      {"3:a=", std::tuple{3.0f, std::string("a"), std::string("")}},
      {"x:a=1", std::nullopt},
      {"3:a", std::nullopt},
      {"3=a:b", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_timed_setting(c.item), c.out) << c.item;
  const auto list = parse_setat("5:a=1;2:b=2;x:c=3;0:window=1280x720");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].key, "a");
  EXPECT_EQ(list[1].key, "b");
  EXPECT_EQ(list[2].value, "1280x720");
  EXPECT_EQ(parse_window_size("1280x720"), glm::uvec2(1280, 720));
  EXPECT_FALSE(parse_window_size("1280 x 720"));
  EXPECT_FALSE(parse_window_size("1280"));
}

// In a match the changes whose time has come reach the setting store as set
// messages, in the frame they are due, and a window size reaches the window
// through the resolution setting; a later one waits, a malformed window size
// and a key no page has change nothing. (The menus take such sets into their
// own store: ui's settings hooks test.)
TEST(TimedSettings, ReachTheStoreAndTheWindowInAMatch) {
  ::testing::ScopedEnv setat("TARNWICK_SETAT",
                             "0:r_shadows=low;0:window=800x600;0:window=800 x 600;0:no_such_setting=1;100:r_ssao=0");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.insert_resource(settings::Settings{::perf::settings_defaults_map()});
  app.add_plugin<settings_engine::SettingsEnginePlugin>();
  app.add_plugin<TimedSettingsPlugin>();
  auto& w = app.world();
  const eng::Entity win = w.spawn(eng::Window{}, eng::PrimaryWindow{});
  app.update();
  app.update();
  const auto& store = w.resource<settings::Settings>();
  EXPECT_EQ(*store.find("r_shadows"), "low");
  EXPECT_EQ(*store.find("r_resolution"), "800x600");
  EXPECT_EQ(*store.find("r_ssao"), "1") << "its time has not come";
  EXPECT_EQ(store.find("no_such_setting"), nullptr);
  EXPECT_EQ(w.get<eng::Window>(win)->size, glm::uvec2(800, 600));
}

TEST(TimedSettings, NothingWithoutTheSwitch) {
  ::testing::ScopedEnv setat("TARNWICK_SETAT", nullptr);
  eng::App app;
  app.add_plugin(state::StatePlugin(GameState::InGame));
  const auto defaults = ::perf::settings_defaults_map();
  app.insert_resource(settings::Settings{defaults});
  app.add_plugin<TimedSettingsPlugin>();
  app.update();
  EXPECT_EQ(app.world().resource<settings::Settings>().values, defaults);
}

}  // namespace
}  // namespace harness::perf
