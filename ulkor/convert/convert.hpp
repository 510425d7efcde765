#pragma once
// Ostvald zones turned into the base game's zone record: animations, models,
// materials, technique sets and images (every other asset is dropped), so
// the base game's model, material and texture code takes them unchanged.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/optional_zone/convert.hpp"
#include "drelk/zone/zone.hpp"
#include "ulkor/zone/reader.hpp"

namespace ulkor {

// One (resolved, index) reference turned into a position in the converted zone.
using AssetRemap = drelk::optional_zone::AssetRemap;

drelk::Zone ulkor_convert_zone(const UlkorZone& zone);

drelk::ImageAsset ulkor_convert_image(const GenericStruct& image);
drelk::MaterialAsset ulkor_convert_material(const GenericStruct& material, const AssetRemap& remap);
drelk::XModelAsset ulkor_convert_model(const GenericStruct& model, const std::vector<std::string>& script_strings,
                                       const AssetRemap& remap);
drelk::ModelSurface ulkor_convert_surface(const GenericStruct& surface);
drelk::TechniqueSetAsset ulkor_convert_technique_set(const std::string& name, const GenericStruct& set);

// Base slot s (0-33) takes this Ostvald technique's state-bits entry.
std::size_t ulkor_technique_entry_of_slot(std::size_t slot);
std::array<float, 3> ulkor_member_vec3(const GenericStruct& s, std::string_view member);
// An array member's bytes: Bytes as they are, a StructList's raw images joined.
std::vector<std::uint8_t> ulkor_array_bytes(const GenericStruct& s, std::string_view member);

}  // namespace ulkor
