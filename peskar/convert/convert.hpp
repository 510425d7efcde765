#pragma once
// Grenmark zones turned into the base game's zone record (the optional
// games' conversion with Grenmark's layouts): image pixels follow a 12-byte
// load header, materials carry 130 state-bits entries, levels of detail and
// bounds are read from the model header's bytes, animation headers are
// re-laid into the base game's 88-byte layout.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/optional_zone/convert.hpp"
#include "drelk/zone/zone.hpp"
#include "peskar/zone/reader.hpp"

namespace peskar {

using AssetRemap = drelk::optional_zone::AssetRemap;

drelk::Zone peskar_convert_zone(const GrenmarkZone& zone);

drelk::ImageAsset peskar_convert_image(const drelk::GenericStruct& image);
// The header (104 bytes) as the base game's "XAnimParts" structure: 88
// bytes, members carried over with every asset reference unresolved.
drelk::GenericStruct peskar_convert_anim(const drelk::GenericStruct& header);
drelk::XModelAsset peskar_convert_model(const GrenmarkZone& zone, const drelk::GenericStruct& model,
                                        const AssetRemap& remap);
drelk::ModelSurface peskar_convert_surface(const drelk::GenericStruct& surface);
drelk::MaterialAsset peskar_convert_material(const drelk::GenericStruct& material, const AssetRemap& remap);

// The base slot's state-bits entry: slots 0-6 take entries 0-6, 7-13 take
// 10-16, the rest none.
std::optional<std::size_t> peskar_entry_of_slot(std::size_t slot);

// The zone's fastfile read, walked to its end and converted; a walk that
// stopped early fails with "<zone>: parsing stopped at <message>".
base::Result<drelk::Zone> peskar_load_zone(const std::filesystem::path& install, std::string_view zone);

// The per-name step of a collecting loop: the converted zone, or none with
// the failure stored in `error` (replacing what was there). A walk that
// stopped early is no failure here: the partly walked zone is converted.
std::optional<drelk::Zone> peskar_load_zone_converted(std::optional<base::Error>& error,
                                                      const std::filesystem::path& install, std::string_view zone);

}  // namespace peskar
