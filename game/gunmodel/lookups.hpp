#pragma once
// Name lookups over the loaded zones (load order, each zone's assets in
// order, first match wins): models as the zones spell them, a weapon
// definition's model and hidden tags, the Sorrel guns' variants, weapon
// sound fields, and the bookkeeping of the
// custom camo materials and the lens disc mesh.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/mesh.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/models/asset_records.hpp"

namespace tosvik {
struct SorrelTables;
}

namespace gunmodel {

using ZoneList = std::span<const drelk::Zone>;
// Sorted, unique, lower-cased tag names.
using HideTags = std::set<std::string>;

struct ModelChoice {
  std::string model;
  HideTags hide_tags;
  friend bool operator==(const ModelChoice&, const ModelChoice&) = default;
};

// The name as a zone holds it: an exact hit in any zone first, then a model
// whose name matches ignoring ASCII case.
std::optional<std::string> zone_model_name_canonical(ZoneList zones, std::string_view name);

// The base game's weapon definition (asset type 23, exact name): the model
// at `index` (entry 0 past the list's end) of its `member` list and its
// hidden tags ("hideTags[0]".."hideTags[7]" into the tag-name table).
std::optional<ModelChoice> weapon_model_name(ZoneList zones, std::string_view weapon, std::size_t index,
                                             std::string_view member);
// The definition itself and its zone.
std::optional<std::pair<std::size_t, std::size_t>> find_weapon_def(ZoneList zones, std::string_view weapon);

// One Sorrel gun variant's model lists and hidden tags, as the Sorrel
// catalogue gives them.
struct SorrelVariant {
  std::vector<std::string> attachments;  // as the variant's weapon name lists them
  std::vector<std::string> gun_models, world_models, hide_tags;
};
struct SorrelGun {
  std::string name;
  std::vector<SorrelVariant> variants;  // variant 0: no attachment
  std::vector<std::string> allowed;     // the gun's attachments; empty: those of its variants
};
using SorrelCatalog = std::vector<SorrelGun>;
// The catalogue of the Sorrel gun tables: per gun its plain definition
// (name + "_mp"), one variant per attachment with a definition of its own
// (name + "_" + attachment + "_mp") and one per pair of them that has one
// (the two sorted, joined by "_").
SorrelCatalog sorrel_catalog_from_tables(const tosvik::SorrelTables& tables);
// The variant of up to two of the given attachments the gun allows (the
// first two, sorted); missing, the first of them alone; then the plain gun.
const SorrelVariant* sorrel_gun_for_attachments(const SorrelGun& gun, std::span<const std::string_view> attachments);
std::optional<ModelChoice> sorrel_gun_model_name(const SorrelCatalog& catalog, std::string_view weapon,
                                                 std::span<const std::string_view> attachments, bool world,
                                                 std::size_t index);

// The definition's member `field`, its member "name", its text "soundName"; empty when any is missing.
std::string weapdef_sound_field(const drelk::GenericStruct& def, std::string_view field);

void zone_asset_names_into(std::unordered_set<std::string>& set, const drelk::Zone& zone,
                           std::span<const std::size_t> assets);
void zone_asset_names_lower_into(std::unordered_set<std::string>& set, const drelk::Zone& zone,
                                 std::span<const std::size_t> assets);
std::optional<std::string> first_asset_name_not_in(const std::unordered_set<std::string>& set,
                                                   const drelk::Zone& zone, std::span<const std::size_t> assets);

// A regular 32-sided disc of `radius` in the xy plane, facing +z.
eng::Mesh lens_disc(float radius);
eng::Handle<eng::Mesh> lens_disc_mesh(eng::Assets<eng::Mesh>& meshes, mesh_bounds::MeshBoxes* boxes, float radius);

// "tarnwick/custom/" + a whole unsigned 64-bit hexadecimal segment.
inline constexpr std::string_view kCustomCamoKeyPrefix = "tarnwick/custom/";
std::optional<std::uint64_t> custom_camo_key_fingerprint(std::string_view key);
template <class Cache>
std::size_t custom_camo_cache_count(const Cache& cache) {
  std::size_t n = 0;
  for (const auto& [key, value] : cache)
    if (custom_camo_key_fingerprint(key.second)) ++n;
  return n;
}
// A custom camo design's image fingerprint (pattern and colours: what its
// image is drawn from) and its material fingerprint (the image's, the scale
// index, the rotation and the finish).
std::uint64_t custom_camo_image_fingerprint(const CustomCamo& camo);
std::uint64_t custom_camo_material_fingerprint(const CustomCamo& camo);
// The material fingerprints of the custom camos in the table's slots, in
// slot order.
std::vector<std::uint64_t> custom_camo_fingerprints(const CamoTable& table);

}  // namespace gunmodel
