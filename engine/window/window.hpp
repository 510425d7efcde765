#pragma once
// Windows on SDL2. A window is an entity with a Window component (the
// primary one also has PrimaryWindow); the window plugin creates the native
// window, applies later changes of the fields and reports what the user did.
// Without the window plugin the app is headless.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"

namespace eng {

// Which monitor: the one the window is on, the primary one, or by index
// into Monitors::list.
struct MonitorSelection {
  enum class Kind : std::uint8_t { Current, Primary, Index };
  Kind kind = Kind::Current;
  std::size_t index = 0;
  static MonitorSelection current() { return {}; }
  static MonitorSelection primary() { return {Kind::Primary, 0}; }
  static MonitorSelection at(std::size_t i) { return {Kind::Index, i}; }
  friend bool operator==(const MonitorSelection&, const MonitorSelection&) = default;
};

// An exclusive full-screen mode; refresh 0 takes any rate.
struct VideoMode {
  glm::uvec2 size{0, 0};
  std::uint16_t bit_depth = 32;
  std::uint32_t refresh_rate_millihertz = 0;
  friend bool operator==(const VideoMode&, const VideoMode&) = default;
};

struct WindowMode {
  enum class Kind : std::uint8_t { Windowed, BorderlessFullscreen, Fullscreen };
  Kind kind = Kind::Windowed;
  MonitorSelection monitor;             // full-screen kinds
  std::optional<VideoMode> video_mode;  // Fullscreen: none keeps the monitor's current mode
  static WindowMode windowed() { return {}; }
  static WindowMode borderless(MonitorSelection m) { return {Kind::BorderlessFullscreen, m, std::nullopt}; }
  static WindowMode fullscreen(MonitorSelection m, std::optional<VideoMode> v = std::nullopt) {
    return {Kind::Fullscreen, m, v};
  }
  friend bool operator==(const WindowMode&, const WindowMode&) = default;
};

struct WindowPosition {
  enum class Kind : std::uint8_t { Automatic, Centered, At };
  Kind kind = Kind::Automatic;
  MonitorSelection monitor;  // Centered
  glm::ivec2 at{0, 0};       // At: the top-left corner in desktop pixels
  static WindowPosition automatic() { return {}; }
  static WindowPosition centered(MonitorSelection m) { return {Kind::Centered, m, {0, 0}}; }
  static WindowPosition at_pixel(glm::ivec2 p) { return {Kind::At, {}, p}; }
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// The monitors SDL reports, refreshed every frame.
struct MonitorInfo {
  std::string name;
  glm::ivec2 position{0, 0};
  glm::uvec2 size{0, 0};
  std::uint32_t refresh_rate_millihertz = 0;
  std::vector<VideoMode> video_modes;
};
struct Monitors {
  std::vector<MonitorInfo> list;  // index 0 is the primary monitor
};

// When the app updates: every frame, or only on input or after a wait.
struct UpdateMode {
  enum class Kind : std::uint8_t { Continuous, Reactive };
  Kind kind = Kind::Continuous;
  std::uint32_t wait_ms = 0;  // Reactive: at most this long without events
  static UpdateMode continuous() { return {}; }
  static UpdateMode reactive(std::uint32_t ms) { return {Kind::Reactive, ms}; }
  friend bool operator==(const UpdateMode&, const UpdateMode&) = default;
};
struct WindowUpdatePolicy {
  UpdateMode focused;
  UpdateMode unfocused;
};
// AlwaysOnBottom asks the X11 window manager to keep the window below the
// others; other video drivers keep it at the normal level.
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
  WindowPosition position;  // kept up to date when the window moves
  // At creation: whether the window takes the focus; afterwards it follows
  // the real focus, and setting it true asks for the focus.
  bool focused = true;
  WindowLevel level = WindowLevel::Normal;
  WindowMode mode;
  PresentMode present_mode = PresentMode::AutoVsync;
  // Frames the GPU may queue ahead; none is the renderer's default (2).
  std::optional<std::uint32_t> desired_maximum_frame_latency;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  CursorOptions cursor;
  float scale_factor = 1.0f;

  // Where the cursor is in window pixels (top-left origin), none when outside.
  // A system moving it asks through request_cursor_position.
  std::optional<glm::vec2> cursor_position() const { return cursor_position_; }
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

// The primary window's cursor options the frame asks for, applied (and
// cleared) when the window plugin applies the frame's window changes. A
// system asking for the cursor sets it through request_cursor instead of
// writing the Window, so the systems reading the window need no order with
// it. The requesters write this resource, so they run in a declared order,
// and one that decides from the cursor (grab it if it is free) decides from
// requested_cursor: what the requesters before it asked for. The last
// request of a frame is then what the frame's requesters, in their order,
// made of the cursor.
// A move of the cursor (window pixels) goes the same way: the last one asked
// for in a frame is where the cursor is put when the frame's changes are
// applied, and requested_cursor_position reads it back before that.
struct CursorRequest {
  std::optional<CursorOptions> cursor;
  std::optional<glm::vec2> position;
};

// The cursor as the frame has asked for it so far: the frame's request, else
// the primary window's cursor; none without a primary window.
std::optional<CursorOptions> requested_cursor(const World& world);
// Asks for `cursor` this frame (over any request before it).
void request_cursor(World& world, CursorOptions cursor);
// Where the cursor is as the frame has asked for it so far: the frame's move,
// else the primary window's cursor position; none without a primary window
// or with the cursor outside it.
std::optional<glm::vec2> requested_cursor_position(const World& world);
// Moves the primary window's cursor to `p` (window pixels) this frame.
void request_cursor_position(World& world, glm::vec2 p);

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

struct WindowPlugin : EnginePlugin {
  std::optional<Window> primary_window = Window{};
  ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
  // A close request despawns the window (else the app decides).
  bool close_when_requested = true;
  void build(App& app) override;
};

// First-schedule set in which SDL's events are read.
enum class WindowSystems { Events, Apply };

// The window plugin's own resource (SDL's windows and pads): the functions
// below read it, so a system calling them declares it as a read.
struct SdlState;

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
