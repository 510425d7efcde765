#pragma once
// The Ostvald zone reader: an inflated zone image walked under the embedded
// schema into its script strings and assets of generic values.
//
// Seven blocks: 0 temporary (saved and restored around its use), 1-3 filled
// at run time (no file bytes), 4 virtual (current at the start, holds the
// insert slots), 5 large, 6 physical. Zone addresses are block << 29 |
// offset; only blocks 4 to 6 register addresses that references name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/generic/value.hpp"

namespace ulkor {

using drelk::GenericStruct;
using drelk::GenericValue;
namespace gv = drelk::gv;

inline constexpr std::uint32_t kBlockCount = 7;
inline constexpr std::uint8_t kNoStop = 255;
inline constexpr std::uint8_t kAssetTypeCount = 35;

// The printed name of an asset type (0-34), "unknown" past the table.
std::string_view ulkor_asset_type_name(std::uint32_t type);
// The schema struct of a readable asset type; empty for the others.
std::string_view ulkor_asset_struct(std::uint32_t type);

inline constexpr std::uint32_t ulkor_zone_address(std::uint32_t block, std::uint32_t offset) {
  return (block << 29) | (offset & 0x1FFFFFFFu);
}

struct UlkorAsset {
  std::string name;
  std::uint8_t type = 0;
  GenericStruct value;
};

struct UlkorEntry {
  std::uint32_t type = 0;
  std::optional<std::uint32_t> asset;  // index into assets
};

struct UlkorZone {
  std::vector<std::string> script_strings;
  std::vector<UlkorAsset> assets;
  std::vector<UlkorEntry> entries;
  std::optional<std::string> error;  // why the asset walk stopped early
  std::uint32_t asset_count = 0;
  std::uint64_t unresolved_aliases = 0;
  std::uint64_t unresolved_strings = 0;
  std::uint32_t block_positions[kBlockCount] = {};
  std::uint32_t block_sizes[kBlockCount] = {};
};

// Errors fail the call only before the asset walk (image too small, the
// script strings or the asset list not fitting); an asset that fails ends
// the walk and is stored in `error`, with the assets read so far kept.
base::Result<UlkorZone> ulkor_read_zone(std::span<const std::uint8_t> image, std::uint8_t stop_type = kNoStop);

// A copy in which every asset reference is unresolved.
GenericValue ulkor_copy_detached(const GenericValue& value);
GenericStruct ulkor_copy_detached(const GenericStruct& s);

}  // namespace ulkor
