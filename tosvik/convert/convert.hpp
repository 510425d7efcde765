#pragma once
// Sorrel zones turned into the base game's zone record, so that a Sorrel map
// or gun goes through the same world loader and model builder as a Harnak
// one. A map zone may lean on a second zone (the common zone) for assets it
// only names by reference.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "tosvik/zone/reader.hpp"

namespace tosvik {

// The map's sun, from its worldspawn keys or its first sun primary light.
struct SunSettings {
  bool present = false;
  std::array<float, 3> sun_colour{};
  float sunlight = 0;
  std::array<float, 3> sun_direction{};  // pitch, yaw, roll in degrees
  float ambient = 0;
  std::array<float, 3> light_colour{1, 1, 1};
};

// One initial glass piece of the map's glass system, in world space
// (Harnak inches).
struct GlassPiece {
  std::optional<std::uint32_t> material, shattered_material;  // positions in the converted asset list
  std::vector<std::array<float, 3>> positions;                // the outline
  std::vector<std::array<float, 2>> texture_coordinates;      // one per outline point
  std::array<float, 3> normal{};
  float half_thickness = 0;
};

struct ConvertedWorld {
  drelk::Zone zone;
  std::vector<GlassPiece> glass;
};

// Asset index of the zone being converted -> position in the output list.
using RefResolver = std::function<std::optional<std::uint32_t>(std::optional<std::uint32_t>)>;

ConvertedWorld tosvik_convert_world(const TosvikZone& map, const TosvikZone* common);
drelk::Zone tosvik_convert_zone(const TosvikZone& zone);

// The asset indices a struct references, in member order, depth first.
std::vector<std::uint32_t> tosvik_collect_asset_refs(const drelk::GenericStruct& s);
std::string tosvik_strip_ref_marks(std::string_view name);

SunSettings tosvik_sun_settings(const TosvikZone& map);
drelk::GfxWorldAsset tosvik_convert_gfx_world(const drelk::GenericStruct& s, const RefResolver& resolve,
                                              const SunSettings& sun);
drelk::MaterialAsset tosvik_convert_material(const drelk::GenericStruct& s, const RefResolver& resolve);
drelk::ImageAsset tosvik_convert_image(const drelk::GenericStruct& s);
drelk::RawFileAsset tosvik_convert_raw_file(const drelk::GenericStruct& s, std::string_view asset_name);
drelk::PhysPresetAsset tosvik_convert_phys_preset(const drelk::GenericStruct& s);
drelk::ComWorldAsset tosvik_convert_com_world(const drelk::GenericStruct& s);
// Models: the levels of detail's surfaces rebuilt into one list by their
// first surface index, bone data, materials and collision surfaces.
drelk::XModelAsset tosvik_convert_model(const drelk::GenericStruct& s, const TosvikZone& zone, const RefResolver& resolve);
drelk::ModelSurface tosvik_convert_surface(const drelk::GenericStruct& s);
std::vector<drelk::CollSurface> tosvik_coll_surfs(std::span<const drelk::GenericStruct> surfs);
std::vector<std::array<std::uint16_t, 3>> tosvik_surface_triangles(std::span<const std::uint16_t> values);
drelk::ClipMapAsset tosvik_convert_clip_map(const drelk::GenericStruct& s, const RefResolver& resolve);
// Bounds stored as midpoint and half size, as (mins, maxs).
std::pair<drelk::Vec3f, drelk::Vec3f> tosvik_bounds_at(std::span<const std::uint8_t> raw, std::size_t at);
// Brushes with their sides' planes found by the sides' and planes' array addresses.
std::vector<drelk::ClipBrush> tosvik_convert_brushes(std::span<const drelk::GenericStruct> brushes,
                                                     std::span<const drelk::GenericStruct> bounds,
                                                     std::span<const drelk::GenericStruct> sides,
                                                     std::optional<std::uint32_t> sides_start,
                                                     std::optional<std::uint32_t> planes_start,
                                                     std::span<const std::uint8_t> contents);

// The glass: outline points of one piece (elements past the bytes
// skipped), their world positions by the piece's frame, and the pieces.
std::vector<std::array<float, 2>> tosvik_glass_outline(std::span<const std::uint8_t> geo, std::uint64_t cursor,
                                                       std::uint32_t count);
std::vector<std::array<float, 3>> tosvik_glass_positions(std::span<const std::array<float, 2>> outline,
                                                         const std::array<float, 4>& frame,
                                                         const std::array<float, 3>& origin);
std::vector<GlassPiece> tosvik_glass_pieces(const TosvikZone& map, const RefResolver& resolve);

// Member reads shared by the converters: the byte content of a member (a
// blob, or the raw images of a struct list joined) and scalars at offsets.
std::vector<std::uint8_t> tosvik_member_bytes(const drelk::GenericStruct& s, std::string_view member);

}  // namespace tosvik
