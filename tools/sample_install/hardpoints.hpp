#pragma once
// The sample install's call-in items in the shared zone: the weapon
// definitions "radar_mp", "helicopter_mp" (a phone) and "airstrike_mp" (a
// laptop), each with a small first-person model the hands hold while a
// kill streak is called in, their drop and raise times, and the phone
// and laptop world models the hands hold ("com_cellphone_on",
// "com_laptop_2_open").
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

std::vector<testing::drelk::AssetEntry> hardpoint_asset_entries();
// `slots` are the slot addresses of hardpoint_asset_entries(), `strings`
// the zone's script strings (holding the guns' bone names).
void write_hardpoint_assets(testing::drelk::ZoneWriter& w, std::span<const std::uint32_t> slots,
                            const std::vector<std::string>& strings);

}  // namespace sample_install
