#pragma once
// Logging on spdlog. Lines are written as given, so they keep their
// "module: " prefixes; a target (a module path such as
// "gamepad::playstation") decides filtering and is shown before the text.
//
//   eng::log::info("load: {} zones", n);
//   eng::log::info_to("gamepad::playstation", "playstation pads: HID {}", state);
//
// The console layer colours the level; extra layers (the log file) get the
// same line without colour codes.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/error.hpp"
#include "engine/core/app.hpp"

namespace eng::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

// "info,render=warn,net::quic=debug": a default level and per-target levels
// (a target matches itself and its "::" children; the longest match wins).
struct Filter {
  Level default_level = Level::Info;
  std::vector<std::pair<std::string, Level>> targets;
  static Filter parse(std::string_view spec);
  Level level_for(std::string_view target) const;
  bool allows(Level level, std::string_view target) const;
};

// Sets up the console layer (idempotent) with the filter.
void init(const Filter& filter = Filter{}, bool console = true);
void set_filter(const Filter& filter);
const Filter& filter();

// An extra layer writing every line that passes the filter to a file,
// without colour codes. `truncate` empties an existing file first. A file
// that reaches `max_bytes` moves to "<name>.1.<ext>" (the one there to
// "<name>.2.<ext>", up to `kept` of them, the oldest dropped) and a new one
// starts, so that a program that runs for days keeps a bounded log.
inline constexpr std::size_t kLogFileMaxBytes = std::size_t{32} << 20;
inline constexpr std::size_t kLogFilesKept = 2;
base::Result<void> add_file_layer(const std::filesystem::path& path, bool truncate = true,
                                  std::size_t max_bytes = kLogFileMaxBytes, std::size_t kept = kLogFilesKept);
// Removes extra layers (tests).
void remove_extra_layers();

// Replaces the console and file layers with one function that receives every
// line passing the filter (a program mode with its own output form). False,
// and nothing changed, when one is installed already.
using LineSink = std::function<void(Level, std::string_view target, std::string_view text)>;
bool install_line_sink(LineSink sink);

// Warnings and errors that repeat: the lines of one kind (the same text once
// its digits are set aside, so that a warning for each bad message of a peer
// is one kind) are written `burst` times in each `window`; the rest are
// counted, and the first line of the kind after the window says how many
// were left out: "log: N more like "<the last one>" in the last S s". Every
// line reaching the console and the log file goes through it, whether
// written here or through spdlog.
struct RepeatRule {
  std::size_t burst = 10;
  std::chrono::steady_clock::duration window = std::chrono::seconds(60);
  // The clock the windows are measured on (tests step their own).
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};
void set_repeat_rule(RepeatRule rule);

void write(Level level, std::string_view target, std::string_view text);
bool enabled(Level level, std::string_view target = {});
void flush();

template <class... A>
void trace(fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Trace)) write(Level::Trace, {}, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Debug)) write(Level::Debug, {}, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Info)) write(Level::Info, {}, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Warn)) write(Level::Warn, {}, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Error)) write(Level::Error, {}, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void log_to(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(level, target)) write(level, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info_to(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_to(Level::Info, target, f, std::forward<A>(a)...);
}
template <class... A>
void warn_to(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_to(Level::Warn, target, f, std::forward<A>(a)...);
}

// Collects the text of every line that passes the filter while it lives
// (tests check the exact log lines a feature writes).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(std::string_view text) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace eng::log

namespace eng {

// Sets up logging when the app is built: the filter, the console layer and
// an optional extra layer made by `extra_layer` (the shell's log file).
struct LogPlugin : EnginePlugin {
  LogPlugin() = default;
  explicit LogPlugin(log::Filter f, std::function<void()> extra = {}) : filter(std::move(f)), extra_layer(std::move(extra)) {}
  log::Filter filter;
  bool console = true;
  std::function<void()> extra_layer;
  void build(App& app) override;
};

}  // namespace eng
