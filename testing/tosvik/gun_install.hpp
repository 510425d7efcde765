#pragma once
// Sorrel's gun side for tests and the sample install: the weapon
// definitions, gun models (first-person and world, box-built, their colour
// images in an archive), interface materials, sounds and alias lists that go
// into its shared zone, the code zone's five gun tables and the localised
// strings zone.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/tosvik/zone_writer.hpp"

namespace testing::tosvik {

// The offered guns, in stats-table order; the first has a "reflex" variant.
inline constexpr std::array<std::string_view, 2> kSampleSorrelGuns = {"kv9", "pz3"};
inline constexpr std::string_view kSampleSorrelFireAlias = "weap_kv9_fire";

// The shared zone's script strings the gun models' bones name (the zone's
// first strings), its gun assets' entries to put in the asset list, then the
// assets, given the pointer-field addresses `asset_list` returned for them.
const std::vector<std::string>& sorrel_gun_script_strings();
std::vector<AssetEntry> sorrel_gun_asset_entries();
void write_sorrel_gun_assets(SorrelZoneWriter& w, const std::vector<std::uint32_t>& fields);

std::vector<std::uint8_t> sorrel_gun_code_zone();
std::vector<std::uint8_t> sorrel_gun_strings_zone();

// The archive in main/ with the gun models' images.
bool write_sorrel_gun_archive(const std::filesystem::path& install);
// A Sorrel install holding only the gun side: its shared zone, code zone and
// strings zone, and the gun archive.
bool write_sorrel_gun_install(const std::filesystem::path& install);

}  // namespace testing::tosvik
