#pragma once
// The zone walk of the optional games (Ostvald, Grenmark): an inflated zone
// image walked under a game's embedded schema into its script strings and
// assets of generic values. The games differ in their asset tables and a few
// rules, given as a `Game`.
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
#include "drelk/schema/schema.hpp"

namespace drelk::optional_zone {

inline constexpr std::uint32_t kBlockCount = 7;
inline constexpr std::uint8_t kNoStop = 255;
inline constexpr std::uint8_t kNotAnAsset = 255;

inline constexpr std::uint32_t zone_address(std::uint32_t block, std::uint32_t offset) {
  return (block << 29) | (offset & 0x1FFFFFFFu);
}

struct AssetTypeInfo {
  std::string_view name;           // printed in messages
  std::string_view schema_struct;  // empty: not read
};

struct Game {
  const zone::schema::Schema& (*schema)();
  std::span<const AssetTypeInfo> types;
  // A schema struct's asset type, kNotAnAsset when it is no asset root.
  std::uint8_t (*asset_type_of)(std::string_view type);
  // Entries of a type without a struct stop the walk (else they are skipped).
  bool unsupported_stops = false;
  // Data read behind a reusable pointer is found again by later references.
  bool keeps_reusable = false;
  const char* trace_variable = "";
  const char* trace_structs_variable = "";
};

struct Asset {
  std::string name;
  std::uint8_t type = 0;
  GenericStruct value;
};

struct Entry {
  std::uint32_t type = 0;
  std::optional<std::uint32_t> asset;  // index into assets
};

struct Zone {
  std::vector<std::string> script_strings;
  std::vector<Asset> assets;  // in completion order: nested assets first
  std::vector<Entry> entries;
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
base::Result<Zone> read_zone(const Game& game, std::span<const std::uint8_t> image, std::uint8_t stop_type = kNoStop);

// Block number of a block name; any other name is block 4.
std::uint32_t block_number(std::string_view name);

// The type's members in reading order: the reorder list taken as one group
// ("..." dropped, names without a member skipped), gathered where the first
// listed member stood less the listed members declared before it.
std::vector<const zone::schema::Member*> member_order(const zone::schema::Schema& schema, std::string_view type);

// A copy in which every asset reference is unresolved.
GenericValue copy_detached(const GenericValue& value);
GenericStruct copy_detached(const GenericStruct& s);

}  // namespace drelk::optional_zone
