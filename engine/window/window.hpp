#pragma once
// Windows on SDL2. A window is an entity with a Window component (the
// primary one also has PrimaryWindow); the window plugin creates the native
// window, applies later changes of the fields and reports what the user did.
// Without the window plugin the app is headless.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"

namespace eng {

enum class WindowMode : std::uint8_t { Windowed, BorderlessFullscreen, Fullscreen };
// AlwaysOnBottom has no SDL2 call: such a window stays at the normal level.
enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop, AlwaysOnBottom };
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };
// Confined keeps the cursor inside the window; Locked hides it in place and
// reports relative motion only.
enum class CursorGrabMode : std::uint8_t { None, Confined, Locked };

struct CursorOptions {
  bool visible = true;
  CursorGrabMode grab_mode = CursorGrabMode::None;
  friend bool operator==(const CursorOptions&, const CursorOptions&) = default;
};

struct Window {
  std::string title = "Tarnwick";
  glm::uvec2 size{1280, 720};  // physical pixels; kept up to date on resize
  std::optional<glm::ivec2> position;  // none: the system places it
  // At creation: whether the window takes the focus; afterwards it follows
  // the real focus, and setting it true asks for the focus.
  bool focused = true;
  WindowLevel level = WindowLevel::Normal;
  WindowMode mode = WindowMode::Windowed;
  PresentMode present_mode = PresentMode::AutoVsync;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  CursorOptions cursor;
  float scale_factor = 1.0f;

  // Where the cursor is in window pixels (top-left origin), none when outside.
  std::optional<glm::vec2> cursor_position() const { return cursor_position_; }
  // Moves the cursor (applied by the window plugin this frame).
  void set_cursor_position(glm::vec2 p) {
    cursor_position_ = p;
    warp_ = p;
  }
  // Used by the window plugin.
  std::optional<glm::vec2> cursor_position_;
  std::optional<glm::vec2> warp_;
};

struct PrimaryWindow {};

// RGBA pixels (rows top to bottom) for the window's icon.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowCloseRequested {
  Entity window;
};
struct WindowResized {
  Entity window;
  glm::uvec2 size;
};
struct WindowFocused {
  Entity window;
  bool focused = false;
};
struct WindowMoved {
  Entity window;
  glm::ivec2 position;
};

enum class ExitCondition : std::uint8_t { OnPrimaryClosed, OnAllClosed, DontExit };

struct WindowPlugin : Plugin {
  std::optional<Window> primary_window = Window{};
  ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
  // A close request despawns the window (else the app decides).
  bool close_when_requested = true;
  void build(App& app) override;
};

// First-schedule set in which SDL's events are read.
enum class WindowSystems { Events, Apply };

// True when SDL's video subsystem started (a display exists).
bool window_system_available(const World& world);
// Vulkan surface support for the renderer, kept here so SDL stays out of it:
// the instance extensions a window surface needs, and a surface made for a
// window entity (0 when there is none).
std::vector<std::string> vulkan_surface_extensions(const World& world);
std::uint64_t create_vulkan_surface(const World& world, Entity window, void* vk_instance);
// The drawable size in pixels of a window's native surface.
std::optional<glm::uvec2> window_drawable_size(const World& world, Entity window);

// Whether a display can be opened at all (tries SDL's video start once).
bool display_available();

}  // namespace eng
