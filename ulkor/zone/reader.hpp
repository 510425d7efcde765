#pragma once
// The Ostvald zone reader: the optional games' zone walk with Ostvald's
// asset table and rules (entries without a struct are skipped; data behind
// reusable pointers is found again by later references).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "drelk/optional_zone/walk.hpp"

namespace ulkor {

using drelk::GenericStruct;
using drelk::GenericValue;
namespace gv = drelk::gv;

using UlkorAsset = drelk::optional_zone::Asset;
using UlkorEntry = drelk::optional_zone::Entry;
using UlkorZone = drelk::optional_zone::Zone;

inline constexpr std::uint32_t kBlockCount = drelk::optional_zone::kBlockCount;
inline constexpr std::uint8_t kNoStop = drelk::optional_zone::kNoStop;
inline constexpr std::uint8_t kAssetTypeCount = 35;

// The printed name of an asset type (0-34), "unknown" past the table.
std::string_view ulkor_asset_type_name(std::uint32_t type);
// The schema struct of a readable asset type; empty for the others.
std::string_view ulkor_asset_struct(std::uint32_t type);

inline constexpr std::uint32_t ulkor_zone_address(std::uint32_t block, std::uint32_t offset) {
  return drelk::optional_zone::zone_address(block, offset);
}

const drelk::optional_zone::Game& ulkor_game();
base::Result<UlkorZone> ulkor_read_zone(std::span<const std::uint8_t> image, std::uint8_t stop_type = kNoStop);

inline GenericValue ulkor_copy_detached(const GenericValue& v) { return drelk::optional_zone::copy_detached(v); }
inline GenericStruct ulkor_copy_detached(const GenericStruct& s) { return drelk::optional_zone::copy_detached(s); }

}  // namespace ulkor
