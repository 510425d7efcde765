/*
 * Describes Grenmark to the shared zone walk and starts that walk on an unpacked image. The asset
 * table gives a type number its name and schema struct, and peskar_game joins the table to the
 * schema and the walk's settings. peskar_read_zone only passes these on, so what is particular to
 * this game is kept here as data.
 */
#include "peskar/zone/reader.hpp"

#include "peskar/zone/schema.hpp"

namespace peskar {
namespace {

using drelk::optional_zone::AssetTypeInfo;

// The position is the type number used in the zone, so entries can't be reordered or dropped:
// UiMap is 19 and StringTable 37. An empty second text marks a type without a struct. Types 11 and
// 12 share clipMap_t.
constexpr AssetTypeInfo kAssetTypes[kGrenmarkAssetTypes] = {
    {"XModelPieces", ""},          {"PhysPreset", "PhysPreset"},   {"PhysConstraints", "PhysConstraints"},
    {"DestructibleDef", "DestructibleDef"}, {"XAnimParts", "XAnimParts"}, {"XModel", "XModel"},
    {"Material", "Material"},      {"TechniqueSet", "MaterialTechniqueSet"}, {"Image", "GfxImage"},
    {"Sound", "SndBank"},          {"SoundPatch", "SndPatch"},     {"ClipMap", "clipMap_t"},
    {"ClipMapPvs", "clipMap_t"},   {"ComWorld", "ComWorld"},       {"GameWorldSp", "GameWorldSp"},
    {"GameWorldMp", "GameWorldMp"}, {"MapEnts", "MapEnts"},        {"GfxWorld", "GfxWorld"},
    {"LightDef", "GfxLightDef"},   {"UiMap", ""},                  {"Font", "Font_s"},
    {"MenuList", "MenuList"},      {"Menu", "menuDef_t"},          {"LocalizeEntry", "LocalizeEntry"},
    {"Weapon", "WeaponVariantDef"}, {"WeaponDef", ""},             {"WeaponVariant", ""},
    {"SndDriverGlobals", "SndDriverGlobals"}, {"Fx", "FxEffectDef"}, {"ImpactFx", "FxImpactTable"},
    {"AiType", ""},                {"MpType", ""},                 {"MpBody", ""},
    {"MpHead", ""},                {"Character", ""},              {"XModelAlias", ""},
    {"RawFile", "RawFile"},        {"StringTable", "StringTable"}, {"PackIndex", "PackIndex"},
    {"XGlobals", "XGlobals"},      {"Ddl", "ddlRoot_t"},           {"Glasses", "Glasses"},
    {"EmblemSet", "EmblemSet"},
};

}  // namespace

std::string_view peskar_asset_type_name(std::uint32_t type) {
  // Numbers from 43 up give "unknown" instead of reading past the table.
  return type < kGrenmarkAssetTypes ? kAssetTypes[type].name : std::string_view("unknown");
}

const drelk::optional_zone::Game& peskar_game() {
  static const drelk::optional_zone::Game game{
      .schema = peskar_schema,
      .types = kAssetTypes,
      .asset_type_of = peskar_asset_type_of,
      .unsupported_stops = true,
      .keeps_reusable = false,
      .trace_variable = "PESKAR_TRACE",
      .trace_structs_variable = "PESKAR_TRACE_STRUCTS",
  };
  return game;
}

// With stop_type 23, a zone of two localize entries yields one asset and no error.
base::Result<GrenmarkZone> peskar_read_zone(std::span<const std::uint8_t> image, std::uint8_t stop_type) {
  return drelk::optional_zone::read_zone(peskar_game(), image, stop_type);
}

}  // namespace peskar
