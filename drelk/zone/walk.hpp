#pragma once
// The per-type asset walk and the schema-driven reading it uses for the
// types that are not walked by hand.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/schema/types.hpp"
#include "drelk/zone/reader.hpp"

namespace drelk {

// Reads the asset a pointer names (or finds the one read earlier), appends
// it and every asset read inside it, and registers its slot.
base::Result<AssetLink> drelk_read_asset(ZoneReader& r, ZonePointer p, std::uint32_t type, bool slot_flag,
                                         std::uint32_t slot);
inline base::Result<AssetLink> drelk_read_asset(ZoneReader& r, ZonePointer p, AssetType type, bool slot_flag,
                                                std::uint32_t slot) {
  return drelk_read_asset(r, p, static_cast<std::uint32_t>(type), slot_flag, slot);
}

namespace detail {
// Schema type per asset type 2 to 32; empty for hand-read and unreadable ones.
inline constexpr std::string_view kSchemaTypes[31] = {
    "XAnimParts",        // 2
    "",                  // 3 XModel (hand)
    "",                  // 4 Material (hand)
    "",                  // 5 TechniqueSet (hand)
    "",                  // 6 Image (hand)
    "snd_alias_list_t",  // 7
    "SndCurve",          // 8
    "LoadedSound",       // 9
    "",                  // 10 ClipMap (hand)
    "",                  // 11 ClipMapPvs (hand)
    "",                  // 12 ComWorld (hand)
    "GameWorldSp",       // 13
    "",                  // 14 GameWorldMp (hand)
    "",                  // 15 MapEnts (hand)
    "",                  // 16 GfxWorld (hand)
    "",                  // 17 LightDef (hand)
    "",                  // 18 UiMap
    "Font_s",            // 19
    "MenuList",          // 20
    "menuDef_t",         // 21
    "LocalizeEntry",     // 22
    "WeaponDef",         // 23
    "SndDriverGlobals",  // 24
    "FxEffectDef",       // 25
    "FxImpactTable",     // 26
    "",                  // 27 AiType
    "",                  // 28 MpType
    "",                  // 29 Character
    "",                  // 30 XModelAlias
    "",                  // 31 RawFile (hand)
    "StringTable",       // 32
};

constexpr std::uint64_t asset_bit(AssetType t) { return 1ull << static_cast<std::uint32_t>(t); }
inline constexpr std::uint64_t kHandMask =
    asset_bit(AssetType::XModelPieces) | asset_bit(AssetType::PhysPreset) | asset_bit(AssetType::XModel) |
    asset_bit(AssetType::Material) | asset_bit(AssetType::TechniqueSet) | asset_bit(AssetType::Image) |
    asset_bit(AssetType::ClipMap) | asset_bit(AssetType::ClipMapPvs) | asset_bit(AssetType::ComWorld) |
    asset_bit(AssetType::GameWorldMp) | asset_bit(AssetType::MapEnts) | asset_bit(AssetType::GfxWorld) |
    asset_bit(AssetType::LightDef) | asset_bit(AssetType::RawFile);
}  // namespace detail

// The schema type of an asset type read through the schema; empty for the
// hand-read and unreadable types. Inline: asked once or twice per asset.
inline std::string_view schema_type_of_asset(std::uint32_t type) {
  if (type < 2 || type > 32) return {};
  return detail::kSchemaTypes[type - 2];
}
inline bool is_hand_read_asset(std::uint32_t type) { return type < 64 && ((detail::kHandMask >> type) & 1); }

// Where a struct lies in the zone; used for pointer slots and reusable data.
struct ZoneLocation {
  bool has_address = false;
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  ZoneLocation plus(std::uint64_t d) const {
    return {has_address, block, position + d, static_cast<std::uint32_t>(offset + d)};
  }
  std::uint32_t address() const { return zone_address(block, offset); }
};
ZoneLocation location_of(std::uint32_t block, std::uint64_t position, std::uint32_t offset);

// The structs being read, outermost first.
using ReadContext = std::vector<ContextEntry>;

struct InlineStruct {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> raw;
};
base::Result<InlineStruct> generic_read_inline_struct(ZoneReader& r, std::string_view type, std::uint32_t alignment,
                                                      ReadContext& ctx);
// Walks one struct whose bytes are already read, as behind a pointer (its
// own rules only), following the schema's read plan.
base::Result<GenericStruct> generic_read_members(ZoneReader& r, std::string_view type, std::vector<std::uint8_t> raw,
                                                 const ZoneLocation& loc, ReadContext& ctx);

// Reads one asset struct of a schema type: its header, then its members.
base::Result<GenericStruct> generic_read_asset_struct(ZoneReader& r, std::string_view type);
// An asset's name as a read finds it: a view of a text the struct holds,
// or, where the name had to be made, that text.
struct ReadAssetName {
  std::string_view view;
  std::optional<std::string> made;
  std::string text() && { return made ? std::move(*made) : std::string(view); }
};
// The same read into `out` (a fresh struct), which the read leaves in place;
// `name`, when given, is set to the asset's name (generic_asset_name's).
base::Result<void> generic_read_asset_struct_into(ZoneReader& r, std::string_view type, GenericStruct& out,
                                                  ReadAssetName* name = nullptr);
// The same for an asset of a schema-read asset type, by its number.
base::Result<void> generic_read_asset_into(ZoneReader& r, std::uint32_t asset_type, GenericStruct& out,
                                           ReadAssetName* name = nullptr);

// The name of a schema-read asset: "name", "aliasName", "szInternalName",
// "fontName", "filename", then the "name" of the first "window" struct.
std::string generic_asset_name(const GenericStruct& s);

}  // namespace drelk
