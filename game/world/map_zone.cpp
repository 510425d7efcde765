/*
 * Works out which install a map key belongs to and reads Harnak map zones. lookup_sorrel_map finds
 * the installs and leaves the decision to lookup_sorrel_map_in, which only tests for files.
 * load_map_zone reads and parses in one call, and its log line measures from the caller's start
 * time.
 */
#include "game/world/map_zone.hpp"

#include <system_error>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/log.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;

bool path_exists(const fs::path& p) {
  // With an error code, a failed file query gives false here instead of throwing.
  std::error_code ec;
  return fs::exists(p, ec);
}

std::optional<fs::path> found(base::Result<fs::path> r) {
  if (!r) return std::nullopt;
  return std::move(*r);
}

}  // namespace

std::string elapsed_text(LoadClock::time_point t0) {
  return base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(LoadClock::now() - t0));
}

std::optional<std::string> lookup_sorrel_map_in(std::string_view key, const std::optional<fs::path>& harnak,
                                                const std::optional<fs::path>& sorrel) {
  if (!sorrel) return std::nullopt;
  constexpr std::string_view kPrefix = "sorrel_";
  // The prefix forces the Sorrel map: "sorrel_docks" looks for "docks" without checking Harnak, so
  // it can reach a map whose name both installs have.
  if (key.starts_with(kPrefix)) {
    std::string s(key.substr(kPrefix.size()));
    if (path_exists(drelk::tosvik_zone_path(*sorrel, s))) return s;
    return std::nullopt;
  }
  if (!harnak) return std::nullopt;
  // Harnak wins a shared plain name. Without a Harnak install the line above has already given
  // none, so plain keys then need the prefix.
  if (path_exists(drelk::drelk_map_fastfile_path(*harnak, key))) return std::nullopt;
  if (path_exists(drelk::tosvik_zone_path(*sorrel, key))) return std::string(key);
  return std::nullopt;
}

std::optional<std::string> lookup_sorrel_map(std::string_view key) {
  auto sorrel = found(drelk::tosvik_install_dir());
  if (!sorrel) return std::nullopt;
  return lookup_sorrel_map_in(key, found(drelk::drelk_install_dir()), sorrel);
}

base::Result<drelk::Zone> load_map_zone(const fs::path& install, LoadClock::time_point t0, std::string_view name) {
  const fs::path path = drelk::drelk_map_fastfile_path(install, name);
  auto zone = drelk::drelk_load_zone(path);
  if (!zone)
    return base::fail(fmt::format("{} {}: {}", zone.error().decoding ? "loading" : "parsing", name,
                                  zone.error().error.to_string()));
  eng::log::info_to("tarnwick::world", "parsed {}: {} assets, {} unresolved refs ({})", name, zone->assets_read, zone->unresolved_pointers,
               elapsed_text(t0));
  return std::move(*zone);
}

}  // namespace world
