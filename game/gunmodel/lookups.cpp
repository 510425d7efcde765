/*
 * Answers name questions over loaded zones and gun tables, and builds the keys and the small mesh
 * that go with them. Weapon lookups run in stages: a definition or a gun variant is found first,
 * then a model is picked from its list by index, and its hidden tags are gathered in lower case.
 * The Sorrel path needs its catalogue built from the tables beforehand, since later calls read
 * that catalogue and not the tables. Custom camos get two chained hashes, the material one
 * starting from the image one.
 */
#include "game/gunmodel/lookups.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/hash.hpp"
#include "drelk/generic/access.hpp"
#include "game/sorrel/weapon_record.hpp"
#include "tosvik/guns/tables.hpp"
#include "game/content/zone_routines.hpp"
#include "game/gunmodel/custom_camo_image.hpp"
#include "game/models/model_mesh.hpp"

namespace gunmodel {

namespace {

constexpr std::uint32_t kWeaponAssetType = static_cast<std::uint32_t>(drelk::AssetType::Weapon);
constexpr std::uint32_t kModelAssetType = static_cast<std::uint32_t>(drelk::AssetType::XModel);

// One FNV-1a step for each of the eight bytes, lowest byte first, so the result does not depend on
// the machine's byte order.
void hash_u64(std::uint64_t& h, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xff;
    h *= 0x100000001b3ull;
  }
}

}  // namespace

std::optional<std::string> zone_model_name_canonical(ZoneList zones, std::string_view name) {
  // All zones are tried for the exact spelling before the second pass compares without case, so an
  // exact name in a late zone wins over a differently spelled one in an early zone.
  for (const drelk::Zone& zone : zones)
    if (drelk::zone_find_asset(zone, name)) return std::string(name);
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& a : zone.assets)
      if (a.type == kModelAssetType && base::iequals(drelk::asset_name(a), name)) return drelk::asset_name(a);
  return std::nullopt;
}

// Gives the zone's index and the asset's index within it. Weapon-type assets that do not hold a
// GenericAsset are passed over, which lets weapon_model_name take that alternative with std::get
// without a throw.
std::optional<std::pair<std::size_t, std::size_t>> find_weapon_def(ZoneList zones, std::string_view weapon) {
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const auto& assets = zones[z].assets;
    for (std::size_t i = 0; i < assets.size(); ++i)
      if (assets[i].type == kWeaponAssetType && std::holds_alternative<drelk::GenericAsset>(assets[i].value) &&
          drelk::asset_name(assets[i]) == weapon)
        return std::pair{z, i};
  }
  return std::nullopt;
}

std::optional<ModelChoice> weapon_model_name(ZoneList zones, std::string_view weapon, std::size_t index,
                                             std::string_view member) {
  auto found = find_weapon_def(zones, weapon);
  if (!found) return std::nullopt;
  const drelk::Zone& zone = zones[found->first];
  const auto& def = std::get<drelk::GenericAsset>(zone.assets[found->second].value).value;
  std::vector<std::string> models = content::referenced_asset_names(zone.assets, drelk::generic_get_items(def, member));
  if (models.empty()) return std::nullopt;
  ModelChoice out;
  out.model = index < models.size() ? models[index] : models[0];
  if (def.raw.empty()) return out;
  for (int i = 0; i < 8; ++i) {
    std::int64_t tag = drelk::generic_get_int(def, fmt::format("hideTags[{}]", i));
    // Tag 0 counts as an empty slot, and an index past the string table is skipped; the indices
    // have a meaning only in the zone that holds the definition.
    if (tag <= 0 || static_cast<std::uint64_t>(tag) >= zone.script_strings.size()) continue;
    out.hide_tags.insert(base::to_ascii_lower(zone.script_strings[static_cast<std::size_t>(tag)]));
  }
  return out;
}

SorrelCatalog sorrel_catalog_from_tables(const tosvik::SorrelTables& tables) {
  SorrelCatalog out;
  // A name without a definition gives no variant, so the catalogue lists just the attachments and
  // pairs that have one.
  auto variant = [&](const std::string& def_name, std::vector<std::string> attachments) -> std::optional<SorrelVariant> {
    auto it = tables.weapon_defs.find(base::to_ascii_lower(def_name));
    if (it == tables.weapon_defs.end()) return std::nullopt;
    return SorrelVariant{std::move(attachments), it->second.gun_models, it->second.world_models, it->second.hide_tags};
  };
  for (const tosvik::SorrelGun& g : tables.guns) {
    SorrelGun gun{g.name, {}, g.attachments};
    if (auto v = variant(g.name + "_mp", {})) gun.variants.push_back(std::move(*v));
    for (const std::string& a : g.attachments)
      if (auto v = variant(g.name + "_" + a + "_mp", {a})) gun.variants.push_back(std::move(*v));
    for (std::size_t i = 0; i < g.attachments.size(); ++i)
      for (std::size_t j = i + 1; j < g.attachments.size(); ++j) {
        std::vector<std::string> pair = {g.attachments[i], g.attachments[j]};
        // The definition's name has the pair in sorted order: attachments scope and bayonet of
        // kar98 look up kar98_bayonet_scope_mp.
        std::sort(pair.begin(), pair.end());
        if (auto v = variant(g.name + "_" + pair[0] + "_" + pair[1] + "_mp", pair)) gun.variants.push_back(std::move(*v));
      }
    out.push_back(std::move(gun));
  }
  return out;
}

// Returns a pointer into gun.variants, good for as long as that vector is left unchanged; null
// when no step matches, not even a variant without attachments.
const SorrelVariant* sorrel_gun_for_attachments(const SorrelGun& gun, std::span<const std::string_view> attachments) {
  std::vector<std::string> allowed = gun.allowed;
  if (allowed.empty())
    for (const SorrelVariant& v : gun.variants)
      for (const std::string& a : v.attachments) allowed.push_back(base::to_ascii_lower(a));
  const std::vector<std::string> wanted(attachments.begin(), attachments.end());
  const std::vector<std::string> kept = sorrel::sorrel_kept_attachments(allowed, wanted);
  // Compares whole attachment lists. The variant's names are lower-cased and sorted first, so the
  // wanted list has to come in that form as well.
  auto find = [&](std::span<const std::string> want) -> const SorrelVariant* {
    for (const SorrelVariant& v : gun.variants) {
      std::vector<std::string> have;
      for (const std::string& a : v.attachments) have.push_back(base::to_ascii_lower(a));
      std::sort(have.begin(), have.end());
      if (std::ranges::equal(have, want)) return &v;
    }
    return nullptr;
  };
  if (const SorrelVariant* v = find(kept)) return v;
  if (!kept.empty())
    if (const SorrelVariant* v = find(std::span(kept).first(1))) return v;
  return find({});
}

std::optional<ModelChoice> sorrel_gun_model_name(const SorrelCatalog& catalog, std::string_view weapon,
                                                 std::span<const std::string_view> attachments, bool world,
                                                 std::size_t index) {
  constexpr std::string_view kPrefix = "tosvik_";
  if (!weapon.starts_with(kPrefix)) return std::nullopt;
  std::string_view base_name = weapon.substr(kPrefix.size());
  const SorrelGun* gun = nullptr;
  for (const SorrelGun& g : catalog)
    if (base::iequals(g.name, base_name)) {
      gun = &g;
      break;
    }
  if (!gun) return std::nullopt;
  const SorrelVariant* variant = sorrel_gun_for_attachments(*gun, attachments);
  if (!variant) return std::nullopt;
  const auto& list = world ? variant->world_models : variant->gun_models;
  ModelChoice out;
  // An empty entry is treated like an index past the end and gives entry 0. With an empty list the
  // model stays empty, yet a choice with the hidden tags is still returned.
  if (index < list.size() && !list[index].empty())
    out.model = list[index];
  else if (!list.empty())
    out.model = list[0];
  for (const std::string& t : variant->hide_tags) out.hide_tags.insert(base::to_ascii_lower(t));
  return out;
}

std::string weapdef_sound_field(const drelk::GenericStruct& def, std::string_view field) {
  const drelk::GenericStruct* sound = drelk::generic_get_struct(def, field);
  if (!sound) return {};
  const drelk::GenericStruct* name = drelk::generic_get_struct(*sound, "name");
  if (!name) return {};
  return drelk::generic_get_string(*name, "soundName").value_or(std::string());
}

void zone_asset_names_into(std::unordered_set<std::string>& set, const drelk::Zone& zone,
                           std::span<const std::size_t> assets) {
  for (std::size_t i : assets)
    if (i < zone.assets.size()) set.insert(drelk::asset_name(zone.assets[i]));
}

void zone_asset_names_lower_into(std::unordered_set<std::string>& set, const drelk::Zone& zone,
                                 std::span<const std::size_t> assets) {
  for (std::size_t i : assets)
    if (i < zone.assets.size()) set.insert(base::to_ascii_lower(drelk::asset_name(zone.assets[i])));
}

// Looks names up in lower case, so the set has to be filled by zone_asset_names_lower_into; a name
// with capitals put in by zone_asset_names_into would not be found.
std::optional<std::string> first_asset_name_not_in(const std::unordered_set<std::string>& set,
                                                   const drelk::Zone& zone, std::span<const std::size_t> assets) {
  for (std::size_t i : assets) {
    if (i >= zone.assets.size()) continue;
    std::string lower = base::to_ascii_lower(drelk::asset_name(zone.assets[i]));
    if (!set.contains(lower)) return lower;
  }
  return std::nullopt;
}

eng::Mesh lens_disc(float radius) {
  constexpr int kSides = 32;
  eng::Mesh mesh;
  mesh.positions.push_back({0, 0, 0});
  mesh.uv0.push_back({0.5f, 0.5f});
  for (int i = 0; i < kSides; ++i) {
    float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSides;
    mesh.positions.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    // v runs downwards while y runs up: the rim point at a quarter turn, with the largest y, gets
    // uv (0.5, 0).
    mesh.uv0.push_back({0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
  }
  mesh.normals.assign(mesh.positions.size(), {0, 0, 1});
  std::vector<std::uint16_t> indices;
  for (int i = 0; i < kSides; ++i) {
    indices.push_back(0);
    indices.push_back(static_cast<std::uint16_t>(1 + i));
    // The remainder closes the fan: for i = 31 the triangle is 0, 32, 1.
    indices.push_back(static_cast<std::uint16_t>(1 + (i + 1) % kSides));
  }
  mesh.indices = std::move(indices);
  return mesh;
}

eng::Handle<eng::Mesh> lens_disc_mesh(eng::Assets<eng::Mesh>& meshes, mesh_bounds::MeshBoxes* boxes, float radius) {
  return models::add_mesh_with_bounds(meshes, boxes, lens_disc(radius));
}

std::optional<std::uint64_t> custom_camo_key_fingerprint(std::string_view key) {
  if (!key.starts_with(kCustomCamoKeyPrefix)) return std::nullopt;
  std::string_view seg = key.substr(kCustomCamoKeyPrefix.size());
  seg = seg.substr(0, seg.find('/'));
  if (!seg.empty() && seg.front() == '+') seg.remove_prefix(1);
  if (seg.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : seg) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    // A value with its top four bits in use cannot take another digit. Testing the value and not
    // the length lets leading zeros through: sixteen zeros and an f give 15, but a 1 with sixteen
    // zeros is refused.
    if (v >> 60) return std::nullopt;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return v;
}

std::uint64_t custom_camo_image_fingerprint(const CustomCamo& camo) {
  return custom_camo_fingerprint(camo);
}

std::uint64_t custom_camo_material_fingerprint(const CustomCamo& camo) {
  std::uint64_t h = base::kFnv64Offset;
  // The values are chained, so their order is part of the result. Camos that share an image are
  // told apart by scale, rotation and finish.
  hash_u64(h, custom_camo_image_fingerprint(camo));
  hash_u64(h, camo.scale);
  hash_u64(h, camo.rotation);
  hash_u64(h, camo.finish);
  return h;
}

// Empty slots are left out, so a position in the result is not a slot number; equal camos in two
// slots give the value twice.
std::vector<std::uint64_t> custom_camo_fingerprints(const CamoTable& table) {
  std::vector<std::uint64_t> out;
  for (const auto& slot : table)
    if (slot) out.push_back(custom_camo_material_fingerprint(*slot));
  return out;
}

}  // namespace gunmodel
