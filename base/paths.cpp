#include "base/paths.hpp"

#include "base/env.hpp"

namespace base {

std::optional<std::filesystem::path> user_data_dir() {
  if (auto v = env_text("LOCALAPPDATA"); v && !v->empty()) return std::filesystem::path(*v) / "tarnwick";
  if (auto v = env_text("XDG_DATA_HOME"); v && !v->empty()) return std::filesystem::path(*v) / "tarnwick";
  if (auto v = env_text("HOME"); v && !v->empty()) return std::filesystem::path(*v) / ".local" / "share" / "tarnwick";
  return std::nullopt;
}

}  // namespace base
