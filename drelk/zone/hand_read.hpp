#pragma once
// Shared pieces of the hand-written asset walks.
#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"
#include "drelk/zone/hand_layout.hpp"
#include "drelk/zone/reader.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk::hand {

// Reads a header struct in the current block (block 0 for the walks). A
// header in a runtime block holds no bytes; the walk then sees zeros.
base::Result<std::span<const std::uint8_t>> read_header(ZoneReader& r, std::uint32_t size);
base::Result<std::string> string_at(ZoneReader& r, std::span<const std::uint8_t> rec, std::size_t at);

// Read-or-resolve: an inline array is read here, a reference gives the
// registered bytes (charged to the reader's copy budget, since one array may
// be referenced many times), anything else an empty span.
base::Result<std::span<const std::uint8_t>> array_at(ZoneReader& r, ZonePointer p, std::uint32_t alignment,
                                                     std::uint64_t size, std::uint64_t count);
// Reads n x size (align) when the pointer is inline; otherwise nothing.
base::Result<ZoneArray> inline_array(ZoneReader& r, ZonePointer p, std::uint32_t alignment, std::uint64_t size,
                                     std::uint64_t count);
Vec3f vec3_at(std::span<const std::uint8_t> rec, std::size_t at);

// The asset a pointer names, with no slot.
base::Result<AssetLink> read_asset(ZoneReader& r, ZonePointer p, AssetType type);
// The asset named by the pointer at byte `at` of record i of an array of
// `size`-byte records; the pointer's slot is registered where the array's
// block is addressable.
base::Result<AssetLink> record_asset(ZoneReader& r, const ZoneArray& records, std::size_t size, std::size_t i,
                                     std::size_t at, AssetType type);

base::Result<AssetValue> walk_material(ZoneReader& r);
base::Result<AssetValue> walk_technique_set(ZoneReader& r);
base::Result<AssetValue> walk_image(ZoneReader& r);
base::Result<AssetValue> walk_xmodel(ZoneReader& r);
base::Result<AssetValue> walk_clip_map(ZoneReader& r);
base::Result<AssetValue> walk_gfx_world(ZoneReader& r);

}  // namespace drelk::hand
