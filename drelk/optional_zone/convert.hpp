#pragma once
// The optional games' zones turned into the base game's zone record: their
// animations, models, materials, technique sets and images (types 4 to 8 of
// both games' numbering; every other asset is dropped), so the base game's
// model, material and texture code takes them unchanged. Values keep the
// outside game's units and axes. The games differ in their layouts; what
// differs is given as a `Converter`, the rest is read by member name.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/access.hpp"
#include "drelk/optional_zone/walk.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk::optional_zone {

// One (resolved, index) reference turned into a position in the converted zone.
using AssetRemap = std::function<AssetLink(const AssetLink&)>;

// Reads members of a game's structs by path through its schema. Missing
// members read as 0; floats become integers by truncation (saturating, NaN
// 0), then keep the low bits of the field's width.
struct MemberReader {
  MemberValue (*value)(std::string_view type, std::span<const std::uint8_t> bytes, std::string_view path);

  std::int64_t integer(const GenericStruct& s, std::string_view path) const;
  float real(const GenericStruct& s, std::string_view path) const;
  template <class T>
  T narrow(const GenericStruct& s, std::string_view path) const {
    return static_cast<T>(static_cast<std::uint64_t>(integer(s, path)));
  }
};

struct Converter {
  MemberReader reader;
  // Bytes of an image's load definition before its pixel data.
  std::size_t load_def_header = 16;
  // The state-bits entries read from a material, and the entry that base
  // slot s (0-33) takes (none: the slot holds 255).
  std::size_t state_bits_entries = 0;
  std::optional<std::size_t> (*entry_of_slot)(std::size_t slot) = nullptr;
  // A surface's deformed flag comes from its "deformed" member (else 0).
  bool reads_deformed = true;
  // The game's own parts of a model: its levels of detail and bounds.
  void (*model_extra)(const MemberReader& r, const GenericStruct& model, XModelAsset& out) = nullptr;
  // An animation header as the base game's generic structure.
  GenericStruct (*animation)(const GenericStruct& header) = nullptr;
};

::drelk::Zone convert_zone(const Converter& c, const Zone& zone);

ImageAsset convert_image(const Converter& c, const GenericStruct& image);
MaterialAsset convert_material(const Converter& c, const GenericStruct& material, const AssetRemap& remap);
XModelAsset convert_model(const Converter& c, const GenericStruct& model, const std::vector<std::string>& script_strings,
                          const AssetRemap& remap);
ModelSurface convert_surface(const Converter& c, const GenericStruct& surface);
TechniqueSetAsset convert_technique_set(const Converter& c, const std::string& name, const GenericStruct& set);

// An array member's bytes: Bytes as they are, a Structs list's raw bytes joined.
std::vector<std::uint8_t> member_bytes(const GenericStruct& s, std::string_view member);
// Little-endian floats of a byte run (a trailing partial value dropped).
std::vector<float> bytes_to_floats(std::span<const std::uint8_t> bytes);

}  // namespace drelk::optional_zone
