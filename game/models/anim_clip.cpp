/*
 * Finds animations by name, ignoring ASCII case, and decodes each on first request. load_anim_clip
 * scans the loaded zones and takes the first match, while the index is filled zone by zone and
 * keeps the last. Both remember null results, so a failure is not retried. Add zones before
 * looking names up, because a remembered result outlasts a later addition.
 */
#include "game/models/anim_clip.hpp"

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/xanim/generic.hpp"
#include "game/content/content.hpp"

namespace models {
namespace {

// Null covers both a different asset type and a value not held in generic form; otherwise the
// pointer refers into the asset itself.
const drelk::GenericAsset* as_anim(const drelk::ZoneAsset& a) {
  if (a.type != static_cast<std::uint32_t>(drelk::AssetType::XAnimParts)) return nullptr;
  return std::get_if<drelk::GenericAsset>(&a.value);
}

}  // namespace

Clip load_anim_clip(content::Content& content, std::string_view name) {
  const std::string key(name);
  if (auto it = content.clip_cache.find(key); it != content.clip_cache.end()) return it->second;
  Clip result;
  bool found = false;
  for (std::size_t zi = 0; zi < content.zone_count() && !found; ++zi) {
    const drelk::Zone& zone = content.zone(zi);
    for (const auto& a : zone.assets) {
      const auto* anim = as_anim(a);
      if (anim == nullptr || !base::iequals(anim->name, name)) continue;
      // Set before decoding, so a match that fails to decode ends the search instead of falling
      // through to a later zone.
      found = true;
      auto decoded = drelk::decode_xanim_parts(name, anim->value, zone.script_strings);
      if (decoded)
        result = std::make_shared<const drelk::DecodedAnim>(std::move(*decoded));
      else
        spdlog::warn("anim {}: {}", name, decoded.error().to_string());
      break;
    }
  }
  if (!found) spdlog::warn("anim {} not found", name);
  content.clip_cache.emplace(key, result);
  return result;
}

void anim_index_add_zone(AnimIndex& index, const drelk::Zone& zone) {
  index.zones.push_back(zone.script_strings);
  const std::size_t z = index.zones.size() - 1;
  for (const auto& a : zone.assets) {
    const auto* anim = as_anim(a);
    if (anim == nullptr || anim->name.starts_with(",")) continue;
    // The stored position ties the value to its own zone's strings, which decoding needs.
    index.by_name.insert_or_assign(base::to_ascii_lower(anim->name), std::make_pair(anim->value, z));
  }
}

Clip anim_index_lookup(AnimIndex& index, std::string_view name) {
  const std::string key = base::to_ascii_lower(name);
  if (auto it = index.decoded.find(key); it != index.decoded.end()) return it->second;
  Clip result;
  if (auto it = index.by_name.find(key); it != index.by_name.end()) {
    auto decoded = drelk::decode_xanim_parts(name, it->second.first, index.zones[it->second.second]);
    if (decoded) result = std::make_shared<const drelk::DecodedAnim>(std::move(*decoded));
  }
  index.decoded.emplace(key, result);
  return result;
}

}  // namespace models
