#pragma once
// The Grenmark zone walk: the optional games' zone walk with Grenmark's
// asset table and rules (an entry of a type without a struct stops the
// walk; references to data other than texts and assets are not followed).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "drelk/optional_zone/walk.hpp"

namespace peskar {

using GrenmarkZone = drelk::optional_zone::Zone;
using WalkedAsset = drelk::optional_zone::Asset;

inline constexpr std::uint8_t kGrenmarkAssetTypes = 43;
std::string_view peskar_asset_type_name(std::uint32_t type);

const drelk::optional_zone::Game& peskar_game();
base::Result<GrenmarkZone> peskar_read_zone(std::span<const std::uint8_t> image,
                                            std::uint8_t stop_type = drelk::optional_zone::kNoStop);

}  // namespace peskar
