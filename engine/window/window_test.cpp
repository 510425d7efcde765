// Runs with a display only (for example under Xvfb); skips cleanly without one.
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"

#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"

// After the engine headers: the X11 headers define macros such as None.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

  w.get_mut<Window>(primary)->size = {400, 300};
  w.get_mut<Window>(primary)->position = WindowPosition::centered(MonitorSelection::primary());
  w.get_mut<Window>(primary)->title = "renamed";
  app.update();
  EXPECT_EQ(*window_drawable_size(w, primary), glm::uvec2(400, 300));
  ASSERT_FALSE(w.resource<const Monitors>().list.empty());
  EXPECT_GT(w.resource<const Monitors>().list[0].size.x, 0u);

  // The cursor can be placed; its position is read back from the events.
  request_cursor_position(w, {100, 50});
  EXPECT_EQ(requested_cursor_position(w), glm::vec2(100, 50));
  app.update();
  EXPECT_FALSE(w.resource<CursorRequest>().position.has_value());
  app.update();
  auto cursor = w.get<Window>(primary)->cursor_position();
  ASSERT_TRUE(cursor);
  EXPECT_EQ(*cursor, glm::vec2(100, 50));
  w.get_mut<Window>(primary)->cursor = CursorOptions{false, CursorGrabMode::Confined};
  w.insert(primary, WindowIcon{2, 2, std::vector<std::uint8_t>(16, 255)});
  w.get_mut<Window>(primary)->level = WindowLevel::AlwaysOnBottom;
  app.update();
  w.get_mut<Window>(primary)->level = WindowLevel::AlwaysOnTop;
  app.update();

  w.send(WindowCloseRequested{primary});
  app.update();
  EXPECT_FALSE(w.is_alive(primary));
  app.update();
  ASSERT_TRUE(app.exit_requested());
  EXPECT_EQ(app.exit_requested()->code, 0);
}


// A cursor request reaches the primary window in the frame it is made, the
// latest of a frame winning; SDL's cursor follows, and the next frame starts
// with no request.
TEST(WindowPlugin, CursorRequestsSetThePrimaryWindowsCursor) {
  if (!display_available()) {
    if (base::env_present("TW_REQUIRE_DISPLAY")) FAIL() << "no display under the virtual X server";
    GTEST_SKIP() << "no display";
  }
  App app;
  WindowPlugin plugin;
  plugin.primary_window->title = "cursor requests";
  plugin.primary_window->size = {320, 200};
  app.add_plugin(plugin);
  app.update();
  World& w = app.world();
  Entity primary{};
  for (auto [e, win] : w.query<const Window>(With<PrimaryWindow>{})) primary = e;
  ASSERT_TRUE(w.is_alive(primary));
  request_cursor(w, {true, CursorGrabMode::Confined});
  EXPECT_EQ(requested_cursor(w), (CursorOptions{true, CursorGrabMode::Confined}));
  request_cursor(w, {false, CursorGrabMode::Locked});
  app.update();
  EXPECT_EQ(w.get<Window>(primary)->cursor, (CursorOptions{false, CursorGrabMode::Locked}));
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
  EXPECT_FALSE(w.resource<CursorRequest>().cursor.has_value());
  EXPECT_EQ(requested_cursor(w), (CursorOptions{false, CursorGrabMode::Locked}));
  // A frame without a request leaves what the window's own field says (the
  // default: shown and free; X11 names None a macro here).
  w.get_mut<Window>(primary)->cursor = CursorOptions{};
  app.update();
  EXPECT_EQ(w.get<Window>(primary)->cursor, CursorOptions{});
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}

// The SDL window with this title (window ids only grow within a process).
SDL_Window* sdl_window_titled(const char* title) {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string_view(SDL_GetWindowTitle(w)) == title) return w;
  return nullptr;
}

// The window's _NET_WM_USER_TIME, none when it has no such property.
std::optional<long> net_wm_user_time(SDL_Window* sdl) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Display* d = info.info.x11.display;
  XGetWindowProperty(d, info.info.x11.window, XInternAtom(d, "_NET_WM_USER_TIME", False), 0, 1, False, XA_CARDINAL,
                     &type, &format, &count, &after, &data);
  std::optional<long> out;
  if (data != nullptr && count == 1 && format == 32) out = *reinterpret_cast<long*>(data);
  if (data != nullptr) XFree(data);
  return out;
}

TEST(WindowPlugin, CreationFieldsAndLaterChangesReachTheNativeWindow) {
  if (!display_available()) {
    if (base::env_present("TW_REQUIRE_DISPLAY")) FAIL() << "no display under the virtual X server";
    GTEST_SKIP() << "no display";
  }
  App app;
  WindowPlugin plugin;
  plugin.primary_window->title = "unfocused at creation";
  plugin.primary_window->size = {320, 200};
  plugin.primary_window->position = WindowPosition::at_pixel({50, 60});
  plugin.primary_window->focused = false;
  plugin.primary_window->level = WindowLevel::AlwaysOnTop;
  app.add_plugin(plugin);
  app.update();
  World& w = app.world();
  SDL_Window* sdl = sdl_window_titled("unfocused at creation");
  ASSERT_NE(sdl, nullptr);
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(glm::ivec2(x, y), glm::ivec2(50, 60));
  const Uint32 flags = SDL_GetWindowFlags(sdl);
  EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  // The window manager is told not to activate it (user time 0).
  EXPECT_EQ(net_wm_user_time(sdl), std::optional<long>(0));

  Entity primary{};
  for (auto [e, win] : w.query<const Window>(With<PrimaryWindow>{})) primary = e;
  ASSERT_TRUE(w.is_alive(primary));
  w.get_mut<Window>(primary)->mode = WindowMode::borderless(MonitorSelection::primary());
  app.update();
  app.update();
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(w.get<const Window>(primary)->size, w.resource<const Monitors>().list.at(0).size);
  w.get_mut<Window>(primary)->mode = WindowMode::windowed();
  w.get_mut<Window>(primary)->size = {300, 100};
  app.update();
  app.update();
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(*window_drawable_size(w, primary), glm::uvec2(300, 100));

  // A window that takes the focus gets no such request.
  App focused_app;
  WindowPlugin focused;
  focused.primary_window->title = "focused at creation";
  focused_app.add_plugin(focused);
  focused_app.update();
  SDL_Window* other = sdl_window_titled("focused at creation");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(net_wm_user_time(other), std::optional<long>(0));
}

}  // namespace
}  // namespace eng
