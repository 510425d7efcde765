#pragma once
// The sample install's sniper rifle in the shared zone: a long gun with a
// scope tube whose rear lens surface the 3-D scope glazes, its overlay
// picture (a reticle in a round window, black outside) for the classic and
// lens styles, and a weapon definition naming both with a narrow zoom.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

inline constexpr const char* kSampleSniper = "sample_sniper";  // weapon "sample_sniper_mp"
inline constexpr const char* kSampleScopeOverlay = "scope_overlay_sample";

// The asset list entries of the sniper rifle (overlay material, view and
// world models, definition), to append to the shared zone's list.
std::vector<testing::drelk::AssetEntry> sniper_asset_entries();
// Writes them; `slots` are the slot addresses of those entries and
// `strings` the zone's script strings (holding the guns' bone names); `kill_icon`
// the pointer word of the icon material the guns share.
void write_sniper_assets(testing::drelk::ZoneWriter& w, std::span<const std::uint32_t> slots,
                         const std::vector<std::string>& strings, std::uint32_t kill_icon);
// The overlay picture and the scope's images.
std::vector<testing::QzdEntry> sniper_archive_entries();

}  // namespace sample_install
