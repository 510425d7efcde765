/*
 * Averages pane outlines into centres and copies raw files under their Sorrel names.
 */
#include "game/world/sorrel_records.hpp"

#include <string>

namespace world {

std::vector<std::array<float, 3>> glass_pane_centres(const std::vector<GlassPane>& panes) {
  std::vector<std::array<float, 3>> out;
  out.reserve(panes.size());
  for (const GlassPane& p : panes) {
    std::array<float, 3> c{0, 0, 0};
    for (const auto& q : p.outline)
      for (int k = 0; k < 3; ++k) c[k] += q[k];
    // An outline without points divides by 1, so its centre stays (0, 0, 0) instead of becoming
    // NaN.
    const float n = p.outline.empty() ? 1.0f : static_cast<float>(p.outline.size());
    for (float& v : c) v /= n;
    out.push_back(c);
  }
  return out;
}

std::optional<drelk::ZoneAsset> sorrel_rawfile_alias(std::string_view key, const drelk::ZoneAsset& asset) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  if (raw == nullptr) return std::nullopt;
  // The slash ties the match to the start of a path part: key "ab" turns "x/ab.txt" into
  // "x/sorrel_ab.txt" but leaves "x/cab.txt" unmatched.
  const std::string from = "/" + std::string(key);
  const std::size_t at = raw->name.find(from);
  if (at == std::string::npos) return std::nullopt;
  drelk::RawFileAsset copy = *raw;
  copy.name.replace(at, from.size(), "/sorrel_" + std::string(key));
  return drelk::ZoneAsset{asset.type, std::move(copy)};
}

}  // namespace world
