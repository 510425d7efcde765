#pragma once
// Common questions the game's features ask of loaded zones: following
// placeholder assets (names beginning with ",") to the zone that defines
// them, the images behind materials, icon image indexes, names and zones,
// the world's lightmaps and probes as engine images, model vertex tangents,
// the context models are spawned with, and a few record routines. None of
// them changes a zone.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/textures.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace content {

using ZoneList = std::span<const drelk::Zone>;
// (zone index, record index)
using RecordRef = std::pair<std::size_t, std::size_t>;

// ---- Reference resolution ----

RecordRef resolve_model_ref(ZoneList zones, std::size_t zone, std::size_t record);
RecordRef resolve_model_ref_bake(std::span<const drelk::Zone> zones, std::size_t zone, std::size_t record);
RecordRef resolve_material_ref(ZoneList zones, std::size_t zone, std::size_t record);
std::string asset_name_trimmed(std::span<const drelk::ZoneAsset> records, std::size_t index);

// ---- Images behind materials ----

// The role of a material texture, from its semantic byte.
struct TextureRole {
  enum class Kind : std::uint8_t { Function, Color, Normal, Specular, Water, Other };
  Kind kind = Kind::Other;
  std::uint8_t other = 0;  // the semantic, for Other
  static TextureRole of(std::uint8_t semantic);
  friend bool operator==(const TextureRole&, const TextureRole&) = default;
};
// "Function", "Color", "Normal", "Specular", "Water", "Other(v)".
std::string role_label(TextureRole role);

std::optional<std::string_view> material_texture_image(std::span<const drelk::ZoneAsset> records,
                                                       std::span<const drelk::MaterialTexture> textures);
std::optional<std::string> material_texture_image_name(ZoneList zones, std::size_t zone, std::size_t record,
                                                       TextureRole role);
// One text per texture: the role's label, ":", and the image name ("?" when none).
std::vector<std::string> material_texture_labels(std::span<const drelk::ZoneAsset> records,
                                                 std::span<const drelk::MaterialTexture> textures);

// Lower-case material name to the image of its first texture.
using IconImageIndex = std::unordered_map<std::string, std::string>;
void index_material_images(IconImageIndex& index, const drelk::Zone& zone);
IconImageIndex collect_hud_icon_images(std::span<const drelk::ZoneAsset> records);
IconImageIndex collect_weapon_icon_images(std::span<const drelk::ZoneAsset> records);

// ---- Names and zones ----

std::vector<std::string> referenced_asset_names(std::span<const drelk::ZoneAsset> records,
                                                std::span<const drelk::AssetLink> links);
std::vector<std::size_t> filter_unseen_asset_names(ZoneList zones, std::size_t zone,
                                                   std::span<const std::size_t> records,
                                                   const std::unordered_set<std::string>& seen);
// For each item's model names: the zones (other than `own_name`) holding the
// materials those models only refer to, in the order met.
std::vector<std::string> referenced_material_zones(const drelk::Zone& zone,
                                                   std::span<const std::vector<std::string>> items,
                                                   const std::unordered_map<std::string, std::string>& material_zone,
                                                   std::string_view own_name);
// Loads each named zone in order with `load`; the first error ends it.
base::Result<std::vector<drelk::Zone>> collect_grenmark_zones(
    std::span<const std::string> names, const std::function<base::Result<drelk::Zone>(std::string_view)>& load);

// ---- World images ----

using ImageHandle = eng::Handle<eng::Image>;
std::vector<std::optional<ImageHandle>> primary_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                  std::span<const drelk::ZoneAsset> records,
                                                                  eng::Assets<eng::Image>& images);
std::vector<std::optional<ImageHandle>> secondary_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                    std::span<const drelk::ZoneAsset> records,
                                                                    eng::Assets<eng::Image>& images);
std::vector<std::optional<ImageHandle>> reflection_probe_textures(std::span<const drelk::ReflectionProbe> entries,
                                                                  std::span<const drelk::ZoneAsset> records,
                                                                  eng::Assets<eng::Image>& images);
// Bytes of a probe cube of width s with its whole mip chain.
std::uint64_t reflection_probe_bytes(std::uint32_t width, std::uint32_t* levels = nullptr);

// ---- Vertex data ----

std::vector<glm::vec4> unpack_vertex_tangents(std::span<const drelk::PackedVertex> vertices);

// ---- Spawn context ----

struct AssetIdHash {
  std::size_t operator()(eng::AssetId id) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t{id.generation} << 32) | id.index);
  }
};

struct Content;
// The image of the first texture of the first material with this name
// (leading commas ignored), through the record's texture cache.
std::optional<ImageHandle> load_material_image_by_name(Content& content, std::string_view material,
                                                       eng::Assets<eng::Image>& images);

// ---- Record routines ----

// What other features need to know of a material converted from a zone
// material: its specular image, environment parameters, and its name and
// technique set in ASCII lower case.
struct MaterialInfo {
  std::optional<std::pair<std::string, ImageHandle>> specular;  // image name as stored, loaded image
  std::array<float, 4> env_params{0.5f, 1.0f, 2.0f, 0.625f};
  std::string name;
  std::string technique;
};
using MaterialInfoTable = std::unordered_map<eng::AssetId, MaterialInfo, AssetIdHash>;
// The app's side records (a resource the character looks insert), by the
// converted material's asset id in the app's own material store: the
// conversions are handed it beside that store. Leaving a match empties it.
struct MaterialInfos {
  // Its writers add the records of the materials they make.
  using writes_commute = void;
  MaterialInfoTable table;
};
// The entry of `source`, copied to `target` (a material made from it);
// nothing without one or without the records.
void copy_material_info(MaterialInfos* infos, eng::AssetId source, eng::AssetId target);

struct AttributeRow {
  std::string name;
  std::string key;  // lower-cased
  std::array<std::int32_t, 5> values{};
  friend bool operator==(const AttributeRow&, const AttributeRow&) = default;
};
std::optional<AttributeRow> parse_attribute_row(std::span<const std::string> fields);

}  // namespace content
