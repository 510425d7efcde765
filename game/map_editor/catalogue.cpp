/*
 * Turns an install's zone fastfiles into one text of zones and the models they hold, and keeps
 * that text in a cache file. catalogue_text_of_install lists the files and gets from
 * catalogue_install_line a line that depends on them; a cache that opens with this line is
 * returned as it is. Otherwise the zones are loaded in turn, reduced by zone_catalogue_models to
 * names, boxes and bone counts, and merged by model name in catalogue_text. A zone index in the
 * text is a position among the written "z" lines, not among the files.
 */
#include "game/map_editor/catalogue.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/hash.hpp"
#include "base/user_files.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/log.hpp"

namespace map_editor {
namespace {

constexpr const char* kLog = "tarnwick::map_editor";

// Fields are parted by spaces and records by line ends, so one such character inside a name would
// shift the fields after it.
bool carried_by_grammar(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  });
}

// A corner value in whole inches, rounded away from the box's inside; a
// value that is not finite counts as 0.
long long whole_inches(float v, bool low) {
  if (!std::isfinite(v)) return 0;
  const double r = low ? std::floor(v) : std::ceil(v);
  // Clamped before the cast, because converting a double outside the range of long long is
  // undefined.
  return static_cast<long long>(std::clamp(r, -1e12, 1e12));
}

}  // namespace

std::vector<CatalogueSource> zone_catalogue_models(const drelk::Zone& zone) {
  std::vector<CatalogueSource> out;
  for (const auto& a : zone.assets) {
    const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
    if (!m || m->lods.empty()) continue;
    out.push_back({m->name, m->mins, m->maxs, m->num_bones});
  }
  return out;
}

std::string catalogue_text(std::span<const CatalogueZoneSource> zones, std::string_view first_line) {
  struct Entry {
    std::vector<std::uint16_t> zones;
    const CatalogueSource* first = nullptr;
  };
  // The ordered map gives the sorted model lines, and its lower-cased keys merge spellings such as
  // Com_Crate and com_crate into one entry.
  std::map<std::string, Entry> models;
  std::string out;
  if (!first_line.empty()) out += fmt::format("{}\r\n", first_line);
  // Zone indices are 16 bits wide, so at most 65536 zones (0 to 65535) can be told apart.
  const std::size_t count = std::min<std::size_t>(zones.size(), 65536);
  for (std::size_t z = 0; z < count; ++z) {
    if (!carried_by_grammar(zones[z].name)) continue;
    out += fmt::format("z {} {}\r\n", zones[z].name, zones[z].size);
  }
  // Counts only the zones that got a "z" line, so this loop must skip the same names as the one
  // above: with the second of three zones skipped, the third has index 1.
  std::uint16_t index = 0;
  for (std::size_t z = 0; z < count; ++z) {
    if (!carried_by_grammar(zones[z].name)) continue;
    for (const CatalogueSource& m : zones[z].models) {
      if (!carried_by_grammar(m.name)) continue;
      Entry& e = models[base::to_ascii_lower(m.name)];
      if (!e.first) e.first = &m;
      // Zones are visited in ascending order, so comparing with the last index is enough to drop a
      // model listed twice in one zone.
      if (e.zones.empty() || e.zones.back() != index) e.zones.push_back(index);
    }
    ++index;
  }
  for (const auto& [name, e] : models) {
    std::string list;
    for (std::uint16_t z : e.zones) list += (list.empty() ? "" : ",") + std::to_string(z);
    const CatalogueSource& m = *e.first;
    out += fmt::format("{} {} {} {} {} {} {} {} {}\r\n", name, list, whole_inches(m.mins[0], true),
                       whole_inches(m.mins[1], true), whole_inches(m.mins[2], true), whole_inches(m.maxs[0], false),
                       whole_inches(m.maxs[1], false), whole_inches(m.maxs[2], false), m.bones);
  }
  return out;
}

std::string catalogue_install_line(std::span<const std::filesystem::path> files) {
  std::uint64_t h = base::kFnv64Offset;
  for (const auto& f : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(f, ec);
    const auto time = std::filesystem::last_write_time(f, ec);
    const auto ticks = ec ? 0 : static_cast<long long>(time.time_since_epoch().count());
    // Each hash seeds the next, so the order of the files counts too.
    h = base::fnv1a64(fmt::format("{}\n{}\n{}\n", f.filename().string(), ec ? 0 : size, ticks), h);
  }
  return fmt::format("install {:016x} {}", h, files.size());
}

std::string catalogue_text_of_install(const std::filesystem::path& install,
                                      const std::optional<std::filesystem::path>& cache, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  const drelk::PathList files = drelk::drelk_list_zone_fastfiles(install);
  const std::string line = catalogue_install_line(files);
  if (cache) {
    auto cached = base::read_text_file_if_present(*cache);
    // The line end is part of the comparison, or a line ending in the count 1 would also match one
    // ending in 12. What follows the first line is not checked.
    if (cached && *cached && (*cached)->starts_with(line + "\r\n")) return std::move(**cached);
  }
  std::vector<CatalogueZoneSource> zones;
  for (const auto& f : files) {
    // Tested before each load, so a zone already being read is finished first.
    if (stop.stop_requested()) return {};
    auto zone = drelk::drelk_load_zone(f);
    if (!zone) {
      eng::log::warn_to(kLog, "map editor: the model catalogue leaves out {}: {}", f.filename().string(),
                        zone.error().error.to_string());
      continue;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(f, ec);
    zones.push_back({f.stem().string(), ec ? 0 : size, zone_catalogue_models(*zone)});
  }
  std::string text = catalogue_text(zones, line);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  eng::log::info_to(kLog, "map editor: the model catalogue walked {} zones in {:.1f} s", zones.size(), seconds);
  if (cache) {
    std::error_code ec;
    std::filesystem::create_directories(cache->parent_path(), ec);
    if (auto w = base::atomic_write_file(*cache, text); !w)
      eng::log::warn_to(kLog, "map editor: the model catalogue was not kept: {}", w.error().to_string());
  }
  return text;
}

}  // namespace map_editor
