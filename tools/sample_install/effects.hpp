#pragma once
// The sample install's effects: two effect materials (an additive flash and
// an alpha-blended smoke, their images in the archive) and the effect
// definitions that the sample grenades, explosives, bomb and guns name.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

// The asset entries of the effects, in the order write_effect_assets writes them.
std::vector<testing::drelk::AssetEntry> effect_asset_entries();
// `slots` are the slot addresses of effect_asset_entries() in the zone's list.
void write_effect_assets(testing::drelk::ZoneWriter& w, std::span<const std::uint32_t> slots);
// The slot (within effect_asset_entries()) of an effect by name, for weapon definitions to refer to.
std::size_t effect_slot_index(std::string_view name);
std::vector<testing::QzdEntry> effect_archive_entries();

}  // namespace sample_install
