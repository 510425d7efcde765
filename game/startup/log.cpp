/*
 * Builds the process's default spdlog logger from a stderr sink and an optional file sink. A file
 * that won't open yields null, which install_logging skips, so the one's result can be handed
 * straight to the other.
 */
#include "game/startup/log.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace startup {

std::shared_ptr<spdlog::sinks::sink> log_file_layer(const std::filesystem::path& path) {
  try {
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), /*truncate=*/true);
  } catch (const spdlog::spdlog_ex&) {
    return nullptr;
  }
}

void install_logging(std::shared_ptr<spdlog::sinks::sink> extra) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  if (extra) sinks.push_back(std::move(extra));
  auto logger = std::make_shared<spdlog::logger>("tarnwick", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  // Same level as the filter above, so no accepted line is left waiting in a buffer if the process
  // dies.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
}

}  // namespace startup
