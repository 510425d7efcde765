/*
 * Moves the last run's log aside, then opens this run's as an extra layer of the engine log.
 * keep_previous_log has to run before the open, which would otherwise empty the old log or add to
 * it; its result serves as the append flag.
 */
#include "game/startup/log_file.hpp"

#include <cstdio>
#include <system_error>

#include "engine/core/log.hpp"

namespace startup {

std::filesystem::path previous_log_path(const std::filesystem::path& log_path) {
  return log_path.has_parent_path() ? log_path.parent_path() / "tarnwick.old.log" : std::filesystem::path("tarnwick.old.log");
}

bool keep_previous_log(const std::filesystem::path& log_path) {
  std::error_code ec;
  // Looks at a link itself, so a dangling symlink counts as present and is renamed too. A missing
  // file is no error here: nothing needs moving and the answer is true.
  const auto status = std::filesystem::symlink_status(log_path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return false;
  if (!std::filesystem::exists(status)) return true;
  std::filesystem::rename(log_path, previous_log_path(log_path), ec);
  return !ec;
}

void open_log_file_layer(const std::filesystem::path& log_path, bool append) {
  if (auto opened = eng::log::add_file_layer(log_path, !append); !opened) {
    const auto* why = opened.error().cause();
    std::fprintf(stderr, "tarnwick: can't open the log file %s (%s); logging to the console only\n", log_path.c_str(),
                 why ? why->message().c_str() : opened.error().message().c_str());
  }
}

void log_refused_start(const std::filesystem::path& log_path, bool append, std::string_view message) {
  eng::log::init(eng::log::Filter{}, /*console=*/false);
  open_log_file_layer(log_path, append);
  eng::log::error("{}", message);
  // Pushes the line out now, since a refused start may exit right after.
  eng::log::flush();
}

}  // namespace startup
