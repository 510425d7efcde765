/*
 * Looks up raw files by name in the loaded zones and returns their bytes as UTF-8 text. The search
 * over all zones applies the single-asset test to each asset and stops at the first hit.
 */
#include "game/content/raw_files.hpp"

#include <span>
#include <variant>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "game/content/content.hpp"

namespace content {

std::optional<std::string> zone_raw_file_text(const drelk::ZoneAsset& asset, std::string_view name) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  if (raw == nullptr || !base::iequals(raw->name, name)) return std::nullopt;
  return base::utf8_lossy(std::span<const std::uint8_t>(raw->bytes));
}

std::optional<std::string> find_raw_file_text(const Content& content, std::string_view name) {
  for (std::size_t z = 0; z < content.zone_count(); ++z)
    for (const auto& a : content.zone(z).assets)
      if (auto text = zone_raw_file_text(a, name)) return text;
  return std::nullopt;
}

}  // namespace content
