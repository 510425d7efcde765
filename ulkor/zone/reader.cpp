/*
 * Supplies the shared optional_zone walk with this game's asset table, schema and rules.
 * ulkor_read_zone hands the Game record from ulkor_game to that walk, and the two lookup functions
 * answer from the same table.
 */
#include "ulkor/zone/reader.hpp"

#include "ulkor/zone/schema.hpp"

namespace ulkor {
namespace {

using drelk::optional_zone::AssetTypeInfo;

// Indexed by the type number stored in a zone, so the order is part of the format: StringTable
// must stay at 33. The numbers in ulkor_asset_type_of_kind have to agree with these positions. An
// empty second string marks a type without a schema struct.
constexpr AssetTypeInfo kAssetTypes[kAssetTypeCount] = {
    {"XModelPieces", ""},         {"PhysPreset", "PhysPreset"},
    {"PhysConstraints", "PhysConstraints"}, {"DestructibleDef", "DestructibleDef"},
    {"XAnimParts", "XAnimParts"}, {"XModel", "XModel"},
    {"Material", "Material"},     {"TechniqueSet", "MaterialTechniqueSet"},
    {"Image", "GfxImage"},        {"Sound", "snd_alias_list_t"},
    {"LoadedSound", "LoadedSound"}, {"ClipMap", "clipMap_t"},
    {"ClipMapPvs", "clipMap_t"},  {"ComWorld", "ComWorld"},
    {"GameWorldSp", "GameWorldSp"}, {"GameWorldMp", "GameWorldMp"},
    {"MapEnts", "MapEnts"},       {"GfxWorld", "GfxWorld"},
    {"LightDef", "GfxLightDef"},  {"UiMap", ""},
    {"Font", "Font_s"},           {"MenuList", "MenuList"},
    {"Menu", "menuDef_t"},        {"LocalizeEntry", "LocalizeEntry"},
    {"Weapon", "WeaponDef"},      {"SndDriverGlobals", "SndDriverGlobals"},
    {"Fx", "FxEffectDef"},        {"ImpactFx", "FxImpactTable"},
    {"AiType", ""},               {"MpType", ""},
    {"Character", ""},            {"XModelAlias", ""},
    {"RawFile", "RawFile"},       {"StringTable", "StringTable"},
    {"PackIndex", "PackIndex"},
};

}  // namespace

std::string_view ulkor_asset_type_name(std::uint32_t type) {
  return type < kAssetTypeCount ? kAssetTypes[type].name : std::string_view("unknown");
}
std::string_view ulkor_asset_struct(std::uint32_t type) {
  // An empty result can mean a number past the table or a known type without a struct, such as 19.
  return type < kAssetTypeCount ? kAssetTypes[type].schema_struct : std::string_view();
}

const drelk::optional_zone::Game& ulkor_game() {
  // Built once, on the first call, so the returned reference stays valid until the program ends.
  static const drelk::optional_zone::Game game{
      .schema = ulkor_schema,
      .types = kAssetTypes,
      .asset_type_of = ulkor_asset_type_of,
      .unsupported_stops = false,
      .keeps_reusable = true,
      .trace_variable = "ULKOR_TRACE",
      .trace_structs_variable = "ULKOR_TRACE_STRUCTS",
  };
  return game;
}

base::Result<UlkorZone> ulkor_read_zone(std::span<const std::uint8_t> image, std::uint8_t stop_type) {
  return drelk::optional_zone::read_zone(ulkor_game(), image, stop_type);
}

}  // namespace ulkor
