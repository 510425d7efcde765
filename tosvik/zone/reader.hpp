#pragma once
// The Sorrel zone reader: an inflated Sorrel zone image (its eight memory
// blocks, read front to back) turned into script strings and assets whose
// values are generic structs, walked through the embedded Sorrel schema.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/generic/value.hpp"

namespace tosvik {

// The asset types of the zone's list, numbered as the list has them.
enum class TosvikAssetType : std::uint32_t {
  PhysPreset = 0, PhysCollmap, XAnimParts, XModelSurfs, XModel, Material, PixelShader, VertexShader, VertexDecl,
  TechniqueSet, Image, Sound, SoundCurve, LoadedSound, ClipMapSp, ClipMapMp, ComWorld, GameWorldSp, GameWorldMp,
  MapEnts, FxWorld, GfxWorld, LightDef, UiMap, Font, MenuList, Menu, LocalizeEntry, Weapon, SndDriverGlobals, Fx,
  ImpactFx, AiType, MpType, Character, XModelAlias, RawFile, StringTable, Leaderboard, StructuredDataDef, Tracer,
  Vehicle, AddonMapEnts,
};
inline constexpr std::uint32_t kTosvikAssetTypeCount = 43;
// The type's printed name; "unknown" past the table.
std::string_view tosvik_asset_type_name(std::uint32_t type);
// The schema struct an asset of the type is read as; empty for types the walk skips.
std::string_view tosvik_asset_struct(std::uint32_t type);

struct TosvikAsset {
  std::string name;
  std::uint32_t type = 0;
  drelk::GenericStruct value;
};

struct TosvikEntry {
  std::uint32_t type = 0;
  bool resolved = false;
  std::uint64_t index = 0;
};

// A parsed zone. The per-thread records the walk kept are cleared when the
// walk ends, so a later zone read on the same thread starts afresh.
struct TosvikZone {
  std::vector<std::string> script_strings;
  std::vector<TosvikAsset> assets;
  std::vector<TosvikEntry> entries;
  std::optional<std::string> error;  // what stopped the asset walk
  std::uint64_t asset_count = 0;
  std::uint64_t processed = 0;
  std::uint64_t unresolved_aliases = 0;
  std::uint64_t unresolved_strings = 0;
  std::array<std::uint32_t, 8> block_positions{};
  std::array<std::uint32_t, 8> block_sizes{};
};

inline constexpr std::uint32_t kNoStopType = 255;
// Reads a whole zone image; a failure inside the asset walk comes back as
// the zone's error with the assets read before it.
base::Result<TosvikZone> tosvik_read_zone(std::span<const std::uint8_t> bytes, std::uint32_t stop_type = kNoStopType);

// One line describing an image's first 56 bytes, for messages.
std::string tosvik_zone_summary(std::span<const std::uint8_t> bytes);

// The TOSVIK_WATCH offset (read once per process).
std::optional<std::uint32_t> tosvik_watch_offset();
// The parse of a TOSVIK_WATCH value ("0x" prefixes stripped, hexadecimal).
std::optional<std::uint32_t> parse_watch_offset(std::string_view text);

}  // namespace tosvik
