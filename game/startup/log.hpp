#pragma once
// The program's log: the console, and the log file as an extra layer.
#include <filesystem>
#include <memory>

namespace spdlog::sinks {
class sink;
}

namespace startup {

// Creates (emptying) the log file; none when it cannot be created.
std::shared_ptr<spdlog::sinks::sink> log_file_layer(const std::filesystem::path& path);

// Console at info level plus the extra layer when given; lines in the
// console's format, the file without colour codes.
void install_logging(std::shared_ptr<spdlog::sinks::sink> extra);

}  // namespace startup
