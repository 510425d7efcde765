/*
 * Builds the per-user folders from environment variables and reads the program's own path from
 * /proc. The folder functions only put paths together: they neither create the folder nor check
 * that it exists.
 */
#include "base/paths.hpp"

#include <system_error>

#include "base/env.hpp"

namespace base {

std::optional<std::filesystem::path> user_data_dir() {
  if (auto v = env_text("LOCALAPPDATA"); v && !v->empty()) return std::filesystem::path(*v) / "tarnwick";
  if (auto v = env_text("XDG_DATA_HOME"); v && !v->empty()) return std::filesystem::path(*v) / "tarnwick";
  if (auto v = env_text("HOME"); v && !v->empty()) return std::filesystem::path(*v) / ".local" / "share" / "tarnwick";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_cache_dir() {
  auto d = user_data_dir();
  if (!d) return std::nullopt;
  return *d / "cache";
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  // The error_code overload reports a failed read through ec instead of throwing filesystem_error.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace base
