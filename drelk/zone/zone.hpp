#pragma once
// A read zone: script strings, the assets read (top-level and nested, in the
// order reading finished them) and the top-level asset list.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/zone/kinds.hpp"

namespace drelk {

// Asset type numbers of the zone's top-level entries (0 to 32).
enum class AssetType : std::uint32_t {
  XModelPieces = 0, PhysPreset, XAnimParts, XModel, Material, TechniqueSet, Image, Sound,
  SoundCurve, LoadedSound, ClipMap, ClipMapPvs, ComWorld, GameWorldSp, GameWorldMp, MapEnts,
  GfxWorld, LightDef, UiMap, Font, MenuList, Menu, LocalizeEntry, Weapon,
  SndDriverGlobals, Fx, ImpactFx, AiType, MpType, Character, XModelAlias, RawFile, StringTable,
};
inline constexpr std::uint32_t kAssetTypeCount = 33;
// Types accepted in the top-level list (all but 18 and 27 to 30).
inline constexpr std::uint64_t kTopLevelMask = 0x187FBFFFFull;

// The type's name as printed in messages; "unknown" above 32.
std::string_view asset_type_name(std::uint32_t type);

// Hand-read kinds.
struct XModelPiece {
  AssetLink model;
  float offset[3] = {0, 0, 0};
};
struct XModelPiecesAsset {
  std::string name;
  std::vector<XModelPiece> pieces;
};
struct PhysPresetAsset {
  std::string name;
  std::string sound_alias_prefix;
  float mass = 0, bounce = 0, friction = 0, bullet_force_scale = 0, explosive_force_scale = 0;
  float pieces_spread_fraction = 0, pieces_upward_velocity = 0;
};
struct ComPrimaryLight {
  std::uint8_t type = 0;
  bool can_use_shadow_map = false;
  std::uint8_t exponent = 0;
  float color[3] = {0, 0, 0};
  float dir[3] = {0, 0, 0};
  float origin[3] = {0, 0, 0};
  float radius = 0;
  float cos_half_fov_outer = 0;
  float cos_half_fov_inner = 0;
  std::optional<std::string> def_name;
};
struct ComWorldAsset {
  std::string name;
  std::vector<ComPrimaryLight> lights;
};
struct GameWorldMpAsset {
  std::string name;
};
struct MapEntsAsset {
  std::string name;
  std::string entity_string;
};
struct LightDefAsset {
  std::string name;
  AssetLink attenuation_image;
};
struct RawFileAsset {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
// Any kind read through the schema.
struct GenericAsset {
  std::string name;
  GenericStruct value;
};

// A value held on the heap, copied deeply: keeps the large kinds out of
// every ZoneAsset, so a zone of many small assets stays small. Only a
// moved-from box is empty.
template <class T>
class Boxed {
 public:
  Boxed() : p_(std::make_unique<T>()) {}
  Boxed(const T& v) : p_(std::make_unique<T>(v)) {}        // NOLINT: converts like T
  Boxed(T&& v) : p_(std::make_unique<T>(std::move(v))) {}  // NOLINT: converts like T
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T* get() { return p_.get(); }
  const T* get() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

// One alternative per kind; the large hand-read kinds are boxed.
using AssetValue =
    std::variant<GenericAsset, XModelPiecesAsset, PhysPresetAsset, ComWorldAsset, GameWorldMpAsset, MapEntsAsset,
                 LightDefAsset, RawFileAsset, Boxed<MaterialAsset>, Boxed<TechniqueSetAsset>, ImageAsset, Boxed<XModelAsset>,
                 Boxed<ClipMapAsset>, Boxed<GfxWorldAsset>>;

namespace detail {
template <class T, class V>
inline constexpr bool kHoldsInline = false;
template <class T, class... A>
inline constexpr bool kHoldsInline<T, std::variant<A...>> = (std::is_same_v<T, A> || ...);
}  // namespace detail

// The kind T behind an asset value, boxed or not: null when the value is
// another kind (the std::get_if of the unboxed kinds).
template <class T>
const T* asset_if(const AssetValue* v) {
  if (!v) return nullptr;
  if constexpr (detail::kHoldsInline<T, AssetValue>) {
    return std::get_if<T>(v);
  } else {
    const auto* box = std::get_if<Boxed<T>>(v);
    return box ? box->get() : nullptr;
  }
}
template <class T>
T* asset_if(AssetValue* v) {
  return const_cast<T*>(asset_if<T>(static_cast<const AssetValue*>(v)));
}
template <class T>
bool asset_holds(const AssetValue& v) {
  return asset_if<T>(&v) != nullptr;
}
// The kind T behind an asset value; a fatal error when it holds another.
[[noreturn]] void asset_kind_mismatch();
template <class T>
const T& asset_get(const AssetValue& v) {
  const T* p = asset_if<T>(&v);
  if (!p) asset_kind_mismatch();
  return *p;
}
template <class T>
T& asset_get(AssetValue& v) {
  T* p = asset_if<T>(&v);
  if (!p) asset_kind_mismatch();
  return *p;
}

struct ZoneAsset {
  std::uint32_t type = 0;
  AssetValue value;
};
const std::string& asset_name(const AssetValue& value);
inline const std::string& asset_name(const ZoneAsset& asset) { return asset_name(asset.value); }

struct TopLevelAsset {
  std::uint32_t type = 0;
  AssetLink link;
};

struct Zone {
  std::vector<std::string> script_strings;
  std::vector<ZoneAsset> assets;
  std::vector<TopLevelAsset> top_level;
  std::optional<std::string> stop_reason;
  std::uint64_t declared_asset_count = 0;
  std::uint64_t assets_read = 0;
  std::uint64_t unresolved_pointers = 0;
  std::uint64_t unresolved_strings = 0;
  std::array<std::uint32_t, 9> block_sizes{};
  // What the schema-read assets' values borrow from. The values in
  // `assets` borrow without holding it (an asset copied or moved out of
  // the list holds it), so the list is used with its zone, not taken away
  // from it.
  GenericStorageRef storage;
};

// Reads a whole zone image (the inflated bytes of a fastfile).
base::Result<Zone> drelk_read_zone(std::span<const std::uint8_t> image);
// The same for an image the zone may keep: values read through the schema
// borrow from it where the other form would keep a copy of it.
base::Result<Zone> drelk_read_zone(ZoneImage&& image);
// The same with another schema (tests; null means the embedded one).
base::Result<Zone> drelk_read_zone_with(std::span<const std::uint8_t> image, const zone::schema::Schema* schema);

// Why opening a fastfile's zone failed: reading or inflating the file
// (`decoding`), else reading the zone.
struct ZoneOpenError {
  bool decoding = false;
  base::Error error;
};
// A plain-container fastfile's zone, inflated on a second thread while this
// one reads it: the zone and errors drelk_decode_fastfile then
// drelk_read_zone(ZoneImage&&) would give, the inflation's first.
std::expected<Zone, ZoneOpenError> drelk_open_zone(std::span<const std::uint8_t> file,
                                                   std::uint64_t max_out = kMaxZoneImageBytes);
// The same from a file; decoding errors carry "reading {path}" or
// "decompressing {path}", as drelk_load_fastfile's do.
std::expected<Zone, ZoneOpenError> drelk_load_zone(const std::filesystem::path& path);

// Lookup by name: the first asset whose name matches byte for byte.
std::optional<std::size_t> zone_find_asset(const Zone& zone, std::string_view name);
// The name behind an `Asset` member, leading commas removed.
std::optional<std::string> generic_asset_ref_name(const Zone& zone, const GenericStruct& s, std::string_view member);
// Names of linked assets as stored (commas kept); none for an empty link.
std::vector<std::optional<std::string>> asset_ref_names(const Zone& zone, std::span<const AssetLink> links);

// What an effect element draws or plays.
struct FxElemVisual {
  enum class Kind : std::uint8_t { None, Material, Model, Runner, Sound };
  Kind kind = Kind::None;
  std::string name;
  friend bool operator==(const FxElemVisual&, const FxElemVisual&) = default;
};
FxElemVisual fx_elem_visual(const Zone& zone, std::int64_t elem_type, const GenericStruct& visual);
std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> fx_mark_material_names(
    const Zone& zone, std::span<const GenericStruct> marks);

// Two half floats packed in a u32: (bits 16-31, bits 0-15).
std::pair<float, float> half2_to_float2(std::uint32_t packed);
float half_to_float(std::uint16_t half);

}  // namespace drelk
