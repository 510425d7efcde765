#pragma once
// The primary window's settings from the environment, the build stamp in
// the title, the log file's path and the warm-up threads' priority.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.hpp"

#include "game/dev/dev.hpp"
#include "game/settings/settings.hpp"

namespace startup {

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop, AlwaysOnBottom };
enum class WindowMode : std::uint8_t { Windowed, BorderlessFullscreen };

struct WindowSettings {
  std::string title = "Tarnwick";
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;  // none: automatic placement
  bool focused = true;
  WindowLevel level = WindowLevel::Normal;
  WindowMode mode = WindowMode::Windowed;
};

// The environment values the window settings are built from.
struct WindowEnv {
  std::optional<std::string> res;     // TARNWICK_RES as text
  std::optional<std::string> winpos;  // TARNWICK_WINPOS as text
  bool sim = false;                   // TARNWICK_SIM present (dev::SimRun)
  bool ontop = false;                 // TARNWICK_ONTOP present
  bool borderless = false;            // TARNWICK_BORDERLESS present
};
// The window's switches; `sim` is the app's simulation switch.
WindowEnv read_window_env(const dev::SimRun& sim);

WindowSettings game_window_settings(const WindowEnv& env, std::string_view build_stamp);
WindowSettings gallery_window_settings();

// "WxH" split at the first lower-case 'x'; both sides unsigned 32-bit (the
// resolution setting's reading).
using settings::parse_resolution;
// "X,Y" split at the first comma; each side trimmed, signed 32-bit.
std::optional<std::pair<std::int32_t, std::int32_t>> parse_window_position(std::string_view text);

// " - build YYYY-MM-DD HH:MM UTC" for a modification time (seconds since 1970).
std::string build_stamp_for(std::int64_t unix_seconds);
// The stamp of the running executable; empty when it cannot be read.
std::string build_stamp();

// The running program's file (base's; the start-up paths below build on it).
using base::executable_path;
// The folder of the running executable joined with "tarnwick.log", else
// "tarnwick.log" in the working folder.
std::filesystem::path log_file_path();

// Lowers the calling thread's priority unless TARNWICK_BGPRIORITY is exactly "0".
void lower_background_priority();

}  // namespace startup
