/*
 * Connects SDL to the engine's world: window entities become SDL windows, and SDL's events become
 * messages, Window fields and Gamepad entities. WindowPlugin::build starts SDL and registers the
 * systems. In First, create_windows opens windows for new entities and then pump_events drains
 * SDL's queue; in Last, close requests despawn entities, apply_window_changes sends changed fields
 * to SDL, and the exit check follows. They share SdlState, which keeps for each window the values
 * SDL was last given, so a change that came from SDL is not sent back to it. Without a display the
 * entities are still tracked, but with a null SDL window.
 */
#include "engine/window/window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"

namespace eng {

namespace detail {
// apply_level takes a false result to mean that the video driver cannot keep a window at the
// bottom.
bool keep_window_below(SDL_Window* window, bool below);
bool ask_no_initial_focus(SDL_Window* window);
}

namespace {

// The sdl pointer is null for a window remembered without a display, so code that reaches SDL
// through it has to check first.
struct NativeWindow {
  SDL_Window* sdl = nullptr;
  Window applied;  // the fields as last given to SDL
  // Set after the first look at the window's icon; from then on only a changed WindowIcon is
  // looked at again.
  bool icon_set = false;
};

// Ties an open controller to the entity that carries its Gamepad. The handle is closed on removal
// or by ~Impl.
struct NativePad {
  SDL_GameController* controller = nullptr;
  Entity entity;
};

}  // namespace

// Everything SDL: owned by one resource so it is closed with the world.
struct SdlState {
  struct Impl {
    // True only if start_video succeeded, so the destructor quits just the subsystems that were
    // started. It also gates window creation, monitor queries and waiting for events.
    bool video = false;
    bool controllers = false;
    std::unordered_map<std::uint64_t, NativeWindow> windows;  // by entity bits
    // Keyed by SDL's instance id, which stays with a pad while it is connected, unlike the device
    // index, which can shift when others come or go.
    std::unordered_map<SDL_JoystickID, NativePad> pads;
    // Set once a primary window entity has been seen and not cleared again, so its later absence
    // can be told from never having had one.
    bool had_primary = false;
    // Controllers and windows are released before their subsystems are quit, because SDL must
    // still be running when their handles are closed.
    ~Impl() {
      for (auto& [_, p] : pads)
        if (p.controller) SDL_GameControllerClose(p.controller);
      for (auto& [_, w] : windows)
        if (w.sdl) SDL_DestroyWindow(w.sdl);
      if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
  };
  // Copies of SdlState share one Impl, so the SDL handles are released once, when the last copy
  // goes.
  std::shared_ptr<Impl> impl = std::make_shared<Impl>();
};

namespace {

// Starts SDL's video; the offscreen and dummy drivers show nothing, so they
// count as no display.
bool start_video() {
  // SDL counts subsystem starts, so on success the caller owes one matching SDL_QuitSubSystem.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name == "offscreen" || name == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Set after the quit, so that the caller's SDL_GetError gives this reason.
    SDL_SetError("only the %s video driver is available", driver);
    return false;
  }
  return true;
}

// Packs an entity into one map key with the generation in the upper half: index 5, generation 2
// gives 0x0000000200000005. A reused index with a new generation therefore gets a different key.
// The unpacking in entity_of_sdl and apply_window_changes must mirror this layout.
std::uint64_t key_of(Entity e) { return (std::uint64_t{e.generation} << 32) | e.index; }

// Searches linearly through the open windows and skips those without an SDL window. A window id
// that matches none gives a default Entity, so callers check is_alive before using the result.
Entity entity_of_sdl(const SdlState::Impl& s, std::uint32_t window_id) {
  for (const auto& [k, w] : s.windows)
    if (w.sdl && SDL_GetWindowID(w.sdl) == window_id) return Entity{std::uint32_t(k), std::uint32_t(k >> 32)};
  return Entity{};
}

Uint32 mode_flags(const WindowMode& m) {
  switch (m.kind) {
    case WindowMode::Kind::Windowed: return 0;
    case WindowMode::Kind::BorderlessFullscreen: return SDL_WINDOW_FULLSCREEN_DESKTOP;
    case WindowMode::Kind::Fullscreen: return SDL_WINDOW_FULLSCREEN;
  }
  return 0;
}

// SDL's display index for a selection; the window's own display for Current.
int display_of(SDL_Window* sdl, const MonitorSelection& m) {
  // SDL returns a negative count on failure; the clamp to 0 below keeps it from turning into a
  // huge unsigned number that would accept any index.
  const int count = SDL_GetNumVideoDisplays();
  switch (m.kind) {
    case MonitorSelection::Kind::Primary: return 0;
    case MonitorSelection::Kind::Index:
      // An index past the last display falls through to the window's current one: with 2 displays,
      // index 1 is used and index 2 is not.
      if (m.index < std::size_t(std::max(count, 0))) return int(m.index);
      break;
    case MonitorSelection::Kind::Current: break;
  }
  // Without a window, as when a position is worked out before creation, or if SDL reports an
  // error, display 0 is used.
  const int current = sdl ? SDL_GetWindowDisplayIndex(sdl) : 0;
  return current < 0 ? 0 : current;
}

// Moves the window onto the selected monitor, picks the video mode, then
// switches SDL's full-screen state.
void apply_mode(SDL_Window* sdl, const WindowMode& m) {
  if (m.kind != WindowMode::Kind::Windowed) {
    const int display = display_of(sdl, m.monitor);
    SDL_Rect bounds;
    // Full screen takes the display the window is on, so the window is moved first, and only if it
    // is not already there.
    if (SDL_GetWindowDisplayIndex(sdl) != display && SDL_GetDisplayBounds(display, &bounds) == 0)
      SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
    if (m.kind == WindowMode::Kind::Fullscreen) {
      SDL_DisplayMode wanted{}, closest{};
      if (m.video_mode) {
        wanted.w = int(m.video_mode->size.x);
        wanted.h = int(m.video_mode->size.y);
        // SDL counts in whole hertz and the engine in thousandths, so 60000 becomes 60.
        wanted.refresh_rate = int(m.video_mode->refresh_rate_millihertz / 1000);
      } else {
        SDL_GetDesktopDisplayMode(display, &wanted);
      }
      // The mode is set before the switch to full screen, so the switch already uses it. If no
      // close mode is found, SDL keeps the one it had.
      if (SDL_GetClosestDisplayMode(display, &wanted, &closest)) SDL_SetWindowDisplayMode(sdl, &closest);
    }
  }
  // Also reached for Windowed, where the flags are 0 and SDL leaves full screen.
  SDL_SetWindowFullscreen(sdl, mode_flags(m));
}

// Automatic leaves the window where it is, so changing a position back to Automatic does not move
// it.
void apply_position(SDL_Window* sdl, const WindowPosition& p) {
  switch (p.kind) {
    case WindowPosition::Kind::Automatic: break;
    case WindowPosition::Kind::At: SDL_SetWindowPosition(sdl, p.at.x, p.at.y); break;
    case WindowPosition::Kind::Centered: {
      const int d = display_of(sdl, p.monitor);
      // The macro packs the display number into a special coordinate that tells SDL to centre, so
      // the same value goes to x and y.
      SDL_SetWindowPosition(sdl, int(SDL_WINDOWPOS_CENTERED_DISPLAY(d)), int(SDL_WINDOWPOS_CENTERED_DISPLAY(d)));
      break;
    }
  }
}

// Runs in each pump while there is video. It builds a fresh list, compares name, size and position
// with the stored one, and takes the resource mutably only when they differ, so an unchanged setup
// causes no write.
void refresh_monitors(World& world) {
  Monitors fresh;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    MonitorInfo m;
    const char* name = SDL_GetDisplayName(i);
    // SDL may return null for a name, and a std::string must not be built from null.
    m.name = name ? name : "";
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0) {
      m.position = {r.x, r.y};
      m.size = {std::max(r.w, 0), std::max(r.h, 0)};
    }
    SDL_DisplayMode dm;
    // SDL's whole hertz are stored as thousandths, 60 as 60000; an unknown rate stays 0.
    if (SDL_GetDesktopDisplayMode(i, &dm) == 0) m.refresh_rate_millihertz = std::uint32_t(std::max(dm.refresh_rate, 0)) * 1000;
    const int modes = SDL_GetNumDisplayModes(i);
    for (int j = 0; j < modes; ++j)
      if (SDL_GetDisplayMode(i, j, &dm) == 0)
        m.video_modes.push_back({{std::uint32_t(std::max(dm.w, 0)), std::uint32_t(std::max(dm.h, 0))},
                                 std::uint16_t(SDL_BITSPERPIXEL(dm.format)),
                                 std::uint32_t(std::max(dm.refresh_rate, 0)) * 1000});
    fresh.list.push_back(std::move(m));
  }
  const Monitors& old = world.resource<const Monitors>();
  bool same = old.list.size() == fresh.list.size();
  // The size check comes first in same, so old.list[i] is not read past its end when the number of
  // monitors changed.
  for (std::size_t i = 0; same && i < fresh.list.size(); ++i)
    same = old.list[i].name == fresh.list[i].name && old.list[i].size == fresh.list[i].size &&
           old.list[i].position == fresh.list[i].position;
  if (!same) world.resource_mut<Monitors>() = std::move(fresh);
}

// Confined keeps the pointer inside this window, while Locked uses relative mode, where SDL
// reports movement without a moving cursor. Relative mode and visibility apply to SDL as a whole,
// so with several windows the last call decides.
void apply_cursor(SDL_Window* sdl, const CursorOptions& c) {
  SDL_SetWindowGrab(sdl, c.grab_mode == CursorGrabMode::Confined ? SDL_TRUE : SDL_FALSE);
  SDL_SetRelativeMouseMode(c.grab_mode == CursorGrabMode::Locked ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(c.visible ? SDL_ENABLE : SDL_DISABLE);
}

// Both settings are written for each level, so going from top to bottom, or back to normal, also
// clears the earlier one. The message appears only when the bottom was really asked for.
void apply_level(SDL_Window* sdl, WindowLevel level) {
  SDL_SetWindowAlwaysOnTop(sdl, level == WindowLevel::AlwaysOnTop ? SDL_TRUE : SDL_FALSE);
  const bool below = level == WindowLevel::AlwaysOnBottom;
  if (!detail::keep_window_below(sdl, below) && below)
    spdlog::info("window: keeping a window at the bottom is not supported by this video driver");
}

// Opens the SDL window for an entity and records it in s.windows. If SDL fails nothing is
// recorded, so create_windows meets the entity again on its next run.
void create_native(SdlState::Impl& s, Entity e, Window& w) {
  Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (w.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!w.decorations) flags |= SDL_WINDOW_BORDERLESS;
  // An unfocused window is shown only after the window manager was asked
  // not to activate it.
  const bool show_later = w.visible && !w.focused;
  // Both a window meant to stay hidden and one shown later start hidden; only the latter is shown
  // below.
  if (!w.visible || show_later) flags |= SDL_WINDOW_HIDDEN;
  if (w.level == WindowLevel::AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // The starting position goes in at creation. Automatic leaves both values undefined, which lets
  // the system choose.
  int x = int(SDL_WINDOWPOS_UNDEFINED), y = int(SDL_WINDOWPOS_UNDEFINED);
  if (w.position.kind == WindowPosition::Kind::At) {
    x = w.position.at.x;
    y = w.position.at.y;
  } else if (w.position.kind == WindowPosition::Kind::Centered) {
    x = y = int(SDL_WINDOWPOS_CENTERED_DISPLAY(display_of(nullptr, w.position.monitor)));
  }
  // SDL reads this hint when it shows the window, so it has to be set before creation and before
  // SDL_ShowWindow.
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, w.focused ? "0" : "1");
  SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), x, y, int(w.size.x), int(w.size.y), flags);
  if (sdl == nullptr) {
    spdlog::error("window: could not create a window: {}", SDL_GetError());
    return;
  }
  if (show_later) {
    detail::ask_no_initial_focus(sdl);
    SDL_ShowWindow(sdl);
  }
  if (w.level == WindowLevel::AlwaysOnBottom) apply_level(sdl, w.level);  // after the window exists
  if (w.mode.kind != WindowMode::Kind::Windowed) apply_mode(sdl, w.mode);
  apply_cursor(sdl, w.cursor);
  int dw = 0, dh = 0;
  SDL_Vulkan_GetDrawableSize(sdl, &dw, &dh);
  int lw = 0, lh = 0;
  SDL_GetWindowSize(sdl, &lw, &lh);
  // The scale is drawable pixels per window unit: 1600 pixels across 800 units gives 2.0. The
  // check for lw guards the division.
  if (lw > 0) w.scale_factor = float(dw) / float(lw);
  // The copy is taken after scale_factor is set and holds what SDL was just given, so the next
  // apply_window_changes finds no difference unless a field is changed in between.
  s.windows[key_of(e)] = NativeWindow{sdl, w, false};
  // SDL sends SDL_TEXTINPUT only while text input is on, and pump_events makes its TextInput
  // messages from those events.
  SDL_StartTextInput();
}

void create_windows(World& world) {
  auto& s = *world.resource_mut<SdlState>().impl;
  for (auto [e, w] : world.query<Mut<Window>>()) {
    // An entity already recorded is skipped, so running this each frame opens a window once.
    if (s.windows.count(key_of(e))) continue;
    // Noted before the video check, so the exit condition works without a display too.
    if (world.has<PrimaryWindow>(e)) s.had_primary = true;
    if (!s.video) {
      s.windows[key_of(e)] = NativeWindow{nullptr, w, false};  // headless: remembered, not shown
      continue;
    }
    create_native(s, e, w);
  }
}

// Maps SDL's button numbers to the engine's. SDL names 1 to 5; higher ones count from zero, so 6
// becomes other button 0 and 7 becomes 1.
MouseButton mouse_button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::left();
    case SDL_BUTTON_RIGHT: return MouseButton::right();
    case SDL_BUTTON_MIDDLE: return MouseButton::middle();
    case SDL_BUTTON_X1: return MouseButton::back();
    case SDL_BUTTON_X2: return MouseButton::forward();
    default: return MouseButton::other_button(static_cast<std::uint16_t>(b - 6));
  }
}

// The analogue triggers are missing here because SDL reports them as axes: pad_axis makes
// LeftTrigger2 and RightTrigger2, while the shoulder buttons are LeftTrigger and RightTrigger. A
// button without a match gives nullopt, and pump_events ignores it.
std::optional<GamepadButton> pad_button_of(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Select;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Mode;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftThumb;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightThumb;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftTrigger;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightTrigger;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    case SDL_CONTROLLER_BUTTON_MISC1: return GamepadButton::Misc1;
    case SDL_CONTROLLER_BUTTON_PADDLE1: return GamepadButton::Paddle1;
    case SDL_CONTROLLER_BUTTON_PADDLE2: return GamepadButton::Paddle2;
    case SDL_CONTROLLER_BUTTON_PADDLE3: return GamepadButton::Paddle3;
    case SDL_CONTROLLER_BUTTON_PADDLE4: return GamepadButton::Paddle4;
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: return GamepadButton::Touchpad;
    default: return std::nullopt;
  }
}

void pad_axis(Gamepad& pad, Uint8 axis, Sint16 raw) {
  // A signed 16-bit value reaches one step further down than up, so each side has its own divisor:
  // -32768 gives exactly -1 and 32767 exactly 1.
  const float v = raw < 0 ? float(raw) / 32768.0f : float(raw) / 32767.0f;
  auto set = [&](GamepadAxis a, float value) { pad.axes[static_cast<std::size_t>(a)] = value; };
  // A trigger is stored as an axis with negative values cut to 0, and also as a button that is
  // down above 0.5. Raw 16384 gives about 0.50002 and presses it; 16383 gives about 0.49998 and
  // releases it.
  auto trigger = [&](GamepadAxis a, GamepadButton b) {
    set(a, std::max(v, 0.0f));
    if (v > 0.5f)
      pad.buttons.press(b);
    else
      pad.buttons.release(b);
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: set(GamepadAxis::LeftStickX, v); break;
    case SDL_CONTROLLER_AXIS_LEFTY: set(GamepadAxis::LeftStickY, -v); break;  // SDL's y points down
    case SDL_CONTROLLER_AXIS_RIGHTX: set(GamepadAxis::RightStickX, v); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: set(GamepadAxis::RightStickY, -v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: trigger(GamepadAxis::LeftZ, GamepadButton::LeftTrigger2); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: trigger(GamepadAxis::RightZ, GamepadButton::RightTrigger2); break;
    default: break;
  }
}

// Sends rumble requests out, refreshes the monitors, may wait for an event, and then handles SDL's
// queue until it is empty. Messages and component changes are thus in place for the systems that
// run later in the frame.
void pump_events(World& world) {
  auto& s = *world.resource<SdlState>().impl;
  if (world.has_resource<Messages<GamepadRumbleRequest>>())
    for (const GamepadRumbleRequest& r : world.read<GamepadRumbleRequest>())
      for (auto& [id, native] : s.pads)
        if (native.entity == r.gamepad) {
          // A strength that is not finite counts as 0 and the rest is clamped to 0..1 before the
          // cast, since converting an out-of-range float to Uint16 is undefined. 0.5 becomes
          // 32767.
          auto motor = [](float v) { return static_cast<Uint16>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 65535.0f); };
          // The duration is clamped to 0..60 seconds and turned into milliseconds: 0.25 gives 250
          // and 100 gives 60000.
          const float ms = std::clamp(std::isfinite(r.duration_secs) ? r.duration_secs : 0.0f, 0.0f, 60.0f) * 1000.0f;
          SDL_GameControllerRumble(native.controller, motor(r.strong), motor(r.weak), static_cast<Uint32>(ms));
        }
  // Applies a change that came from SDL to both the component and the applied copy. If only the
  // component changed, apply_window_changes would see a difference and send SDL's own value back
  // to it.
  auto set_window = [&](Entity e, auto&& fn) {
    if (Window* w = world.get_mut<Window>(e)) {
      fn(*w);
      if (auto it = s.windows.find(key_of(e)); it != s.windows.end()) fn(it->second.applied);
    }
  };
  if (s.video) refresh_monitors(world);
  // A reactive policy sleeps until an event comes or the wait runs out.
  bool any_focused = false;
  for (auto [e, w] : world.query<const Window>()) any_focused |= w.focused;
  const WindowUpdatePolicy& policy = world.resource<const WindowUpdatePolicy>();
  const UpdateMode& mode = any_focused ? policy.focused : policy.unfocused;
  SDL_Event ev;
  bool have = false;
  // The wait may already take one event out of the queue. It is kept in ev and have is set, so the
  // loop handles it first instead of losing it to the next poll. Without video there is no
  // waiting.
  if (mode.kind == UpdateMode::Kind::Reactive && s.video) have = SDL_WaitEventTimeout(&ev, int(mode.wait_ms)) == 1;
  while (have || SDL_PollEvent(&ev)) {
    have = false;
    switch (ev.type) {
      case SDL_QUIT:
        // Quitting asks each window to close rather than ending the app here; the close and exit
        // systems decide what follows.
        for (auto [e, w] : world.query<const Window>()) world.send(WindowCloseRequested{e});
        break;
      case SDL_WINDOWEVENT: {
        Entity e = entity_of_sdl(s, ev.window.windowID);
        // Late events can name a window that is already closed, and the lookup then finds no
        // living entity.
        if (!world.is_alive(e)) break;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            world.send(WindowCloseRequested{e});
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The event gives window units, while Window::size is in pixels, so the drawable size
            // replaces them when the SDL window is known.
            int dw = ev.window.data1, dh = ev.window.data2;
            if (auto it = s.windows.find(key_of(e)); it != s.windows.end() && it->second.sdl)
              SDL_Vulkan_GetDrawableSize(it->second.sdl, &dw, &dh);
            const glm::uvec2 size(std::max(dw, 0), std::max(dh, 0));
            set_window(e, [&](Window& w) { w.size = size; });
            world.send(WindowResized{e, size});
            break;
          }
          case SDL_WINDOWEVENT_MOVED: {
            const glm::ivec2 p(ev.window.data1, ev.window.data2);
            set_window(e, [&](Window& w) {
              // An automatic position stays automatic, so a move by the system or user does not
              // turn it into a fixed one. A centred window becomes At with the new place.
              if (w.position.kind != WindowPosition::Kind::Automatic) w.position = WindowPosition::at_pixel(p);
            });
            world.send(WindowMoved{e, p});
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST: {
            const bool focused = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            set_window(e, [&](Window& w) { w.focused = focused; });
            world.send(WindowFocused{e, focused});
            // Sent besides WindowFocused, because a key released while another window has the
            // focus may never be reported here.
            if (!focused) world.send(KeyboardFocusLost{});
            break;
          }
          case SDL_WINDOWEVENT_LEAVE:
            // Only the component is changed, as the cursor position is not among the fields
            // compared with the applied copy.
            if (Window* w = world.get_mut<Window>(e)) w->cursor_position_.reset();
            break;
          default:
            break;
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        world.send(KeyboardInput{key_code_from_sdl_scancode(ev.key.keysym.scancode),
                                 static_cast<std::uint32_t>(ev.key.keysym.scancode),
                                 ev.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released,
                                 ev.key.repeat != 0});
        break;
      case SDL_TEXTINPUT:
        world.send(TextInput{ev.text.text});
        break;
      case SDL_MOUSEMOTION: {
        // Relative motion is sent even when no window matches; the cursor position below needs
        // one.
        world.send(MouseMotion{{float(ev.motion.xrel), float(ev.motion.yrel)}});
        Entity e = entity_of_sdl(s, ev.motion.windowID);
        if (Window* w = world.is_alive(e) ? world.get_mut<Window>(e) : nullptr) {
          // SDL gives window units, and the scale makes them pixels: (100, 50) at scale 2 becomes
          // (200, 100).
          const glm::vec2 p = glm::vec2(float(ev.motion.x), float(ev.motion.y)) * w->scale_factor;
          w->cursor_position_ = p;
          world.send(CursorMoved{p});
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        world.send(MouseButtonInput{mouse_button_of(ev.button.button),
                                    ev.type == SDL_MOUSEBUTTONDOWN ? ButtonState::Pressed : ButtonState::Released});
        break;
      case SDL_MOUSEWHEEL: {
        float x = ev.wheel.preciseX, y = ev.wheel.preciseY;
        // A flipped wheel reports the opposite sign, so negating both axes gives one direction to
        // the readers.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
          x = -x;
          y = -y;
        }
        world.send(MouseWheel{MouseScrollUnit::Line, x, y});
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        // For an added device, which is a device index; the removal, button and axis events carry
        // the instance id instead. That is why the id is fetched before the map is used.
        SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
        if (c == nullptr) break;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // A pad can be announced twice. Opening it again adds a reference in SDL, so the extra one
        // is closed and the first entry stays.
        if (s.pads.count(id)) {
          SDL_GameControllerClose(c);
          break;
        }
        Gamepad pad;
        const char* name = SDL_GameControllerName(c);
        pad.name = name ? name : "";
        pad.vendor_id = SDL_GameControllerGetVendor(c);
        pad.product_id = SDL_GameControllerGetProduct(c);
        pad.instance_id = id;
        Entity e = world.spawn(std::move(pad));
        s.pads[id] = NativePad{c, e};
        world.send(GamepadConnection{e, true});
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = s.pads.find(ev.cdevice.which);
        if (it == s.pads.end()) break;
        SDL_GameControllerClose(it->second.controller);
        // Sent before the entity is despawned and the entry erased, because both the message and
        // the despawn take the entity from that entry.
        world.send(GamepadConnection{it->second.entity, false});
        world.despawn(it->second.entity);
        s.pads.erase(it);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        auto it = s.pads.find(ev.cbutton.which);
        auto button = pad_button_of(ev.cbutton.button);
        if (it == s.pads.end() || !button) break;
        if (Gamepad* pad = world.get_mut<Gamepad>(it->second.entity)) {
          if (ev.type == SDL_CONTROLLERBUTTONDOWN)
            pad->buttons.press(*button);
          else
            pad->buttons.release(*button);
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        auto it = s.pads.find(ev.caxis.which);
        if (it == s.pads.end()) break;
        if (Gamepad* pad = world.get_mut<Gamepad>(it->second.entity)) pad_axis(*pad, ev.caxis.axis, ev.caxis.value);
        break;
      }
      default:
        break;
    }
  }
}

// Takes pending cursor requests, closes windows whose entities are gone, and then compares each
// Window with its applied copy, calling SDL only for fields that differ.
void apply_window_changes(World& world) {
  auto& s = *world.resource<SdlState>().impl;
  std::optional<CursorOptions> cursor;
  if (auto* request = world.try_resource_mut<CursorRequest>(); request && request->cursor)
    cursor = std::exchange(request->cursor, std::nullopt);
  std::optional<glm::vec2> position;
  if (auto* request = world.try_resource_mut<CursorRequest>(); request && request->position)
    position = std::exchange(request->position, std::nullopt);
  if (cursor || position)
    for (auto [e, w] : world.query<eng::Mut<Window>>(eng::With<PrimaryWindow>{})) {
      if (cursor && w.cursor != *cursor) w.cursor = *cursor;
      // The stored position changes at once, and warp_ marks that the real pointer still has to be
      // moved below.
      if (position) w.cursor_position_ = w.warp_ = *position;
    }
  // Windows whose entity went away are closed.
  for (auto it = s.windows.begin(); it != s.windows.end();) {
    Entity e{std::uint32_t(it->first), std::uint32_t(it->first >> 32)};
    // An entity that lives on without its Window component loses its SDL window as well.
    if (!world.is_alive(e) || !world.has<Window>(e)) {
      if (it->second.sdl) SDL_DestroyWindow(it->second.sdl);
      // erase returns the next valid iterator, which is why the loop header does not advance.
      it = s.windows.erase(it);
    } else {
      ++it;
    }
  }
  for (auto [e, w] : world.query<eng::Mut<Window>>()) {
    auto it = s.windows.find(key_of(e));
    if (it == s.windows.end() || it->second.sdl == nullptr) continue;
    NativeWindow& n = it->second;
    SDL_Window* sdl = n.sdl;
    Window& old = n.applied;
    if (w.title != old.title) SDL_SetWindowTitle(sdl, w.title.c_str());
    if (w.mode != old.mode) apply_mode(sdl, w.mode);
    if (w.size != old.size && w.mode.kind == WindowMode::Kind::Windowed) {
      const float scale = w.scale_factor > 0 ? w.scale_factor : 1.0f;
      // The size is in pixels and SDL wants window units, so 1600 at scale 2 is sent as 800. In
      // full screen the display mode decides the size instead.
      SDL_SetWindowSize(sdl, int(float(w.size.x) / scale), int(float(w.size.y) / scale));
    }
    if (w.position != old.position) apply_position(sdl, w.position);
    if (w.level != old.level) apply_level(sdl, w.level);
    if (w.resizable != old.resizable) SDL_SetWindowResizable(sdl, w.resizable ? SDL_TRUE : SDL_FALSE);
    if (w.decorations != old.decorations) SDL_SetWindowBordered(sdl, w.decorations ? SDL_TRUE : SDL_FALSE);
    if (w.visible != old.visible) (w.visible ? SDL_ShowWindow : SDL_HideWindow)(sdl);
    if (w.cursor != old.cursor) apply_cursor(sdl, w.cursor);
    // Only a change to focused raises the window; clearing the field asks nothing of SDL.
    if (w.focused && !old.focused) SDL_RaiseWindow(sdl);
    if (w.warp_) {
      const float scale = w.scale_factor > 0 ? w.scale_factor : 1.0f;
      SDL_WarpMouseInWindow(sdl, int(w.warp_->x / scale), int(w.warp_->y / scale));
      // Cleared so that the pointer is moved once per request and is free again in the next frame.
      w.warp_.reset();
    }
    // Must come after the comparisons above, which need the old values.
    old = w;
    if (const WindowIcon* icon = world.get<const WindowIcon>(e); icon && (!n.icon_set || world.is_changed<WindowIcon>(e))) {
      // Four bytes per pixel are needed: a 32 by 32 icon takes 4096. The size_t cast keeps the
      // product from overflowing 32 bits, and a shorter buffer is refused because SDL would read
      // past its end.
      if (icon->width > 0 && icon->height > 0 && icon->rgba.size() >= std::size_t(icon->width) * icon->height * 4) {
        // The surface borrows the icon's pixels, so freeing it leaves rgba alone. SDL does not
        // write to them here, which is why const can be cast away.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(icon->rgba.data()), int(icon->width), int(icon->height), 32,
            int(icon->width * 4), SDL_PIXELFORMAT_ABGR8888);
        if (surface) {
          SDL_SetWindowIcon(sdl, surface);
          SDL_FreeSurface(surface);
        }
      }
      // Also set for an icon that was refused, so it is not tried again until WindowIcon changes.
      n.icon_set = true;
    }
  }
}

// Removes only the entity; the SDL window goes when apply_window_changes finds the entity gone. A
// request for a window that is already dead is ignored.
void close_requested(World& world) {
  for (const WindowCloseRequested& r : world.read<WindowCloseRequested>())
    if (world.is_alive(r.window)) world.commands().despawn(r.window);
}

template <ExitCondition C>
void exit_on_close(World& world) {
  const auto& s = *world.resource<const SdlState>().impl;
  if constexpr (C == ExitCondition::OnPrimaryClosed) {
    // Without had_primary, an app that runs with no primary window from the start would exit on
    // its first frame.
    if (s.had_primary && world.count<PrimaryWindow>() == 0) world.send(AppExit::success());
  } else {
    if (!s.windows.empty() || s.had_primary) {
      if (world.count<Window>() == 0) world.send(AppExit::success());
    }
  }
}

}  // namespace

// Starts and stops SDL's video once and keeps the answer for the whole process, so a display that
// appears later is not noticed. The quit balances the start made by start_video.
bool display_available() {
  static const bool ok = [] {
    if (!start_video()) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
  }();
  return ok;
}

// The order matters: SDL is started and SdlState inserted before the systems that read it are
// registered. A failure of either subsystem does not stop the build, and the app runs on without
// windows or pads.
void WindowPlugin::build(App& app) {
  SdlState state;
  state.impl->video = start_video();
  // Logged before the controllers are started, since that call could replace SDL's error text.
  if (!state.impl->video) spdlog::warn("window: no display ({}); running without a window", SDL_GetError());
  state.impl->controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  app.insert_resource(std::move(state));
  app.init_resource<Monitors>();
  app.init_resource<WindowUpdatePolicy>();
  app.add_message<WindowCloseRequested>();
  app.add_message<WindowResized>();
  app.add_message<WindowFocused>();
  app.add_message<WindowMoved>();
  app.init_resource<CursorRequest>();
  // The input messages are sent from here; their plugin keeps the button state.
  if (!app.has_plugin<InputPlugin>()) app.add_plugin<InputPlugin>();
  // Only the entity is made here; its SDL window opens when create_windows first runs.
  if (primary_window) app.world().spawn(Window(*primary_window), PrimaryWindow{});
  app.add_systems(First, create_windows).in_set(WindowSystems::Events).writes<SdlState, Window>();
  app.add_systems(First, pump_events)
      .in_set(WindowSystems::Events)
      .after(create_windows)
      .reads<SdlState, WindowUpdatePolicy>()
      .writes<Gamepad, Monitors, Window>()
      // Every queue the window's and the devices' events go into (a focus
      // loss, a resize or a key shows up only when it happens).
      .sends<eng::CursorMoved, eng::MouseMotion, eng::WindowFocused, eng::KeyboardFocusLost, eng::WindowCloseRequested,
             eng::WindowResized, eng::WindowMoved, eng::KeyboardInput, eng::TextInput, eng::MouseButtonInput,
             eng::MouseWheel, eng::GamepadConnection>()
      .reads<eng::Messages<eng::GamepadRumbleRequest>>();
  // Runs in Last, so window changes made by systems earlier in the frame reach SDL in that same
  // frame.
  app.add_systems(Last, apply_window_changes)
      .in_set(WindowSystems::Apply)
      .reads<SdlState, WindowIcon>()
      .writes<CursorRequest, Window>();
  if (close_when_requested)
    app.add_systems(Last, close_requested)
        .before(WindowSystems::Apply)
        .reads<eng::Messages<eng::WindowCloseRequested>>();
  // The exit check comes after Apply, when the windows of despawned entities have already been
  // closed.
  switch (exit_condition) {
    case ExitCondition::OnPrimaryClosed:
      app.add_systems(Last, exit_on_close<ExitCondition::OnPrimaryClosed>)
          .after(WindowSystems::Apply)
          .reads<SdlState>();
      break;
    case ExitCondition::OnAllClosed:
      app.add_systems(Last, exit_on_close<ExitCondition::OnAllClosed>)
          .after(WindowSystems::Apply)
          .reads<SdlState>();
      break;
    case ExitCondition::DontExit:
      break;
  }
}

// Gives the waiting request if there is one, otherwise the primary window's cursor, so a caller
// sees its own request before it is applied. Without a primary window the result is nullopt.
std::optional<CursorOptions> requested_cursor(const World& world) {
  for (auto [e, w] : world.query<const Window>(With<PrimaryWindow>{})) {
    const auto* request = world.try_resource<CursorRequest>();
    return request && request->cursor ? *request->cursor : w.cursor;
  }
  return std::nullopt;
}

// Only stores the wish; apply_window_changes carries it out in Last. A second request before then
// replaces the first.
void request_cursor(World& world, CursorOptions cursor) { world.init_resource<CursorRequest>().cursor = cursor; }

std::optional<glm::vec2> requested_cursor_position(const World& world) {
  for (auto [e, w] : world.query<const Window>(With<PrimaryWindow>{})) {
    const auto* request = world.try_resource<CursorRequest>();
    return request && request->position ? request->position : w.cursor_position();
  }
  return std::nullopt;
}

// Takes pixels, like the stored cursor position; the scale is divided out when the pointer is
// moved.
void request_cursor_position(World& world, glm::vec2 p) { world.init_resource<CursorRequest>().position = p; }

bool window_system_available(const World& world) {
  const SdlState* s = world.try_resource<SdlState>();
  return s && s->impl->video;
}

// Asks SDL twice, first for the count and then for the names, and copies the names into strings so
// the caller does not depend on SDL's pointers. The list is empty without video or if the first
// query fails. An instance that is to be used with create_vulkan_surface needs these extensions
// enabled.
std::vector<std::string> vulkan_surface_extensions(const World& world) {
  std::vector<std::string> out;
  const SdlState* s = world.try_resource<SdlState>();
  if (!s || !s->impl->video) return out;
  SDL_Window* any = nullptr;
  for (const auto& [_, w] : s->impl->windows)
    if (w.sdl) any = w.sdl;
  unsigned count = 0;
  if (!SDL_Vulkan_GetInstanceExtensions(any, &count, nullptr)) return out;
  std::vector<const char*> names(count);
  SDL_Vulkan_GetInstanceExtensions(any, &count, names.data());
  for (const char* n : names) out.emplace_back(n);
  return out;
}

// Returns the surface handle as an integer, with 0 for an unknown window, one without an SDL
// window, or a failure in SDL. No copy is kept here, so the caller owns the surface and has to
// destroy it before the instance.
std::uint64_t create_vulkan_surface(const World& world, Entity window, void* vk_instance) {
  const SdlState* s = world.try_resource<SdlState>();
  if (!s) return 0;
  auto it = s->impl->windows.find(key_of(window));
  if (it == s->impl->windows.end() || !it->second.sdl) return 0;
  VkSurfaceKHR surface{};
  if (!SDL_Vulkan_CreateSurface(it->second.sdl, static_cast<VkInstance>(vk_instance), &surface)) {
    spdlog::error("window: no Vulkan surface: {}", SDL_GetError());
    return 0;
  }
  return reinterpret_cast<std::uint64_t>(surface);
}

// Asks SDL at the time of the call instead of reading Window::size, so it is current even before a
// resize event has been handled. A minimised window may give zero, which callers must expect;
// nullopt means there is no SDL window.
std::optional<glm::uvec2> window_drawable_size(const World& world, Entity window) {
  const SdlState* s = world.try_resource<SdlState>();
  if (!s) return std::nullopt;
  auto it = s->impl->windows.find(key_of(window));
  if (it == s->impl->windows.end() || !it->second.sdl) return std::nullopt;
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(it->second.sdl, &w, &h);
  return glm::uvec2(std::max(w, 0), std::max(h, 0));
}

}  // namespace eng
