/*
 * Turns environment text into the settings of the primary window, and the executable's own path
 * into a title stamp and a log path. The environment is read into a plain struct first, so the
 * choice of size, place, focus and level depends on its arguments alone. Unreadable text or a
 * failed file query falls back to a default or an empty result instead of stopping the start.
 */
#include "game/startup/window_settings.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "base/env.hpp"
#include "base/paths.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"

namespace startup {

WindowEnv read_window_env(const dev::SimRun& sim) {
  WindowEnv env;
  env.res = base::env_text("TARNWICK_RES");
  env.winpos = base::env_text("TARNWICK_WINPOS");
  env.sim = sim.on;
  env.ontop = base::env_present("TARNWICK_ONTOP");
  env.borderless = base::env_present("TARNWICK_BORDERLESS");
  return env;
}

std::optional<std::pair<std::int32_t, std::int32_t>> parse_window_position(std::string_view text) {
  auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto x = base::parse_i32(base::trim_unicode(text.substr(0, comma)));
  auto y = base::parse_i32(base::trim_unicode(text.substr(comma + 1)));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

WindowSettings game_window_settings(const WindowEnv& env, std::string_view stamp) {
  WindowSettings w;
  w.title = env.sim ? std::string("Tarnwick (sim)") : "Tarnwick" + std::string(stamp);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> res;
  if (env.res) res = parse_resolution(*env.res);
  if (res) {
    w.width = res->first;
    w.height = res->second;
  } else if (env.sim) {
    w.width = 640;
    w.height = 360;
  }
  if (env.winpos) w.position = parse_window_position(*env.winpos);
  // Tests the parsed position, not the text: a TARNWICK_WINPOS that does not parse leaves an
  // ordinary run focused.
  w.focused = !env.sim && !w.position;
  // In an ordinary run ontop and borderless have no effect here; level and mode keep their
  // defaults.
  if (env.sim) {
    if (env.ontop) {
      w.level = WindowLevel::AlwaysOnTop;
    } else {
      // An unreadable TARNWICK_RES counts as not given: the defaults apply.
      w.level = res ? WindowLevel::Normal : WindowLevel::AlwaysOnBottom;
    }
    if (env.borderless) w.mode = WindowMode::BorderlessFullscreen;
  }
  return w;
}

WindowSettings gallery_window_settings() {
  WindowSettings w;
  w.title = "Tarnwick (character gallery)";
  w.width = 1920;
  w.height = 1080;
  return w;
}

std::string build_stamp_for(std::int64_t unix_seconds) {
  if (unix_seconds < 0) unix_seconds = 0;
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  return fmt::format(" - build {:04}-{:02}-{:02} {:02}:{:02} UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min);
}

std::string build_stamp() {
  auto exe = executable_path();
  if (!exe) return {};
  std::error_code ec;
  auto ft = std::filesystem::last_write_time(*exe, ec);
  if (ec) return {};
  // The file clock's epoch is not fixed by the standard, so the time moves to the system clock,
  // which counts from 1970, before it becomes seconds.
  auto sys = std::chrono::file_clock::to_sys(ft);
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  return build_stamp_for(secs);
}

std::filesystem::path log_file_path() {
  auto exe = executable_path();
  if (!exe || !exe->has_parent_path()) return "tarnwick.log";
  return exe->parent_path() / "tarnwick.log";
}

void lower_background_priority() {
  auto v = base::env_text("TARNWICK_BGPRIORITY");
  if (v && *v == "0") return;
  // Below normal: one step nicer than the process, on this thread alone.
  const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
  // getpriority may return -1 as a real nice value, so only errno, cleared beforehand, tells a
  // failure apart.
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) ::setpriority(PRIO_PROCESS, tid, current + 1);
}

}  // namespace startup
