// Runs with a display only (for example under Xvfb); skips cleanly without one.
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"

#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"

namespace eng {
namespace {

TEST(WindowPlugin, OpensAppliesAndClosesThePrimaryWindow) {
  if (!display_available()) {
    // Under the suite's virtual X server a missing display is a failure.
    if (base::env_present("TW_REQUIRE_DISPLAY")) FAIL() << "no display under the virtual X server";
    GTEST_SKIP() << "no display";
  }
  App app;
  WindowPlugin plugin;
  plugin.primary_window->title = "window test";
  plugin.primary_window->size = {320, 200};
  app.add_plugin(plugin);
  app.update();
  World& w = app.world();
  ASSERT_TRUE(window_system_available(w));
  ASSERT_TRUE(w.has_resource<ButtonInput<KeyCode>>());  // input comes along
  Entity primary{};
  for (auto [e, win] : w.query<const Window>(With<PrimaryWindow>{})) primary = e;
  ASSERT_TRUE(w.is_alive(primary));
  auto size = window_drawable_size(w, primary);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, glm::uvec2(320, 200));
  EXPECT_FALSE(vulkan_surface_extensions(w).empty());

  w.get<Window>(primary)->size = {400, 300};
  w.get<Window>(primary)->position = WindowPosition::centered(MonitorSelection::primary());
  w.get<Window>(primary)->title = "renamed";
  app.update();
  EXPECT_EQ(*window_drawable_size(w, primary), glm::uvec2(400, 300));
  ASSERT_FALSE(w.resource<const Monitors>().list.empty());
  EXPECT_GT(w.resource<const Monitors>().list[0].size.x, 0u);

  // The cursor can be placed; its position is read back from the events.
  w.get<Window>(primary)->set_cursor_position({100, 50});
  app.update();
  app.update();
  auto cursor = w.get<const Window>(primary)->cursor_position();
  ASSERT_TRUE(cursor);
  EXPECT_EQ(*cursor, glm::vec2(100, 50));
  w.get<Window>(primary)->cursor = CursorOptions{false, CursorGrabMode::Confined};
  w.insert(primary, WindowIcon{2, 2, std::vector<std::uint8_t>(16, 255)});
  w.get<Window>(primary)->level = WindowLevel::AlwaysOnBottom;
  app.update();
  w.get<Window>(primary)->level = WindowLevel::AlwaysOnTop;
  app.update();

  w.send(WindowCloseRequested{primary});
  app.update();
  EXPECT_FALSE(w.is_alive(primary));
  app.update();
  ASSERT_TRUE(app.exit_requested());
  EXPECT_EQ(app.exit_requested()->code, 0);
}

}  // namespace
}  // namespace eng
