// The per-type asset walk: hand-written walks for the kinds the game builds
// from directly, the schema-driven reader for the rest.
#include <cstring>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "base/utf8.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

namespace {

using hand::read_asset;
using hand::read_header;
using hand::record_asset;
using hand::string_at;

// The pattern of the walks below: the header is read in the block the caller pushed, then block 4
// is pushed for the name and arrays and popped at the end. Reads advance the zone stream, so their
// order is the file's layout and can't be rearranged; rec_ calls only pick fields out of bytes
// already read.
base::Result<AssetValue> walk_xmodel_pieces(ZoneReader& r) {
  namespace l = layout::xmodel_pieces;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  XModelPiecesAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  const std::uint64_t n = signed_count(rec_i32(hdr, l::kCount));
  if (decode_zone_pointer(hdr, l::kPieces).is_inline()) {
    namespace pl = l::piece;
    ZoneArray arr = TW_TRY(zone_read_array(r, 4, pl::kSize, n));
    // Runs over the bytes actually returned, not n, so a shorter array gives fewer pieces instead
    // of a read past its end. The whole array comes before the first piece's model.
    for (std::uint64_t i = 0; i < arr.bytes.size() / pl::kSize; ++i) {
      auto rec = rec_element(arr.bytes, i, pl::kSize);
      XModelPiece piece;
      piece.model = TW_TRY(record_asset(r, arr, pl::kSize, i, pl::kModel, AssetType::XModel));
      for (int k = 0; k < 3; ++k) piece.offset[k] = rec_f32(rec, pl::kOffset + 4 * k);
      v.pieces.push_back(piece);
    }
  }
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_phys_preset(ZoneReader& r) {
  namespace l = layout::phys_preset;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  PhysPresetAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  // The second string follows the name in the stream, so these two reads must keep their order;
  // the floats below come from the header and could be taken at any point.
  v.sound_alias_prefix = TW_TRY(string_at(r, hdr, l::kSoundAliasPrefix));
  v.mass = rec_f32(hdr, l::kMass);
  v.bounce = rec_f32(hdr, l::kBounce);
  v.friction = rec_f32(hdr, l::kFriction);
  v.bullet_force_scale = rec_f32(hdr, l::kBulletForceScale);
  v.explosive_force_scale = rec_f32(hdr, l::kExplosiveForceScale);
  v.pieces_spread_fraction = rec_f32(hdr, l::kPiecesSpreadFraction);
  v.pieces_upward_velocity = rec_f32(hdr, l::kPiecesUpwardVelocity);
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_com_world(ZoneReader& r) {
  namespace l = layout::com_world;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  ComWorldAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  const std::uint64_t n = rec_u32(hdr, l::kLightCount);
  if (decode_zone_pointer(hdr, l::kLights).is_inline()) {
    namespace ll = l::light;
    ZoneArray arr = TW_TRY(zone_read_array(r, 4, ll::kSize, n));
    for (std::uint64_t i = 0; i < arr.bytes.size() / ll::kSize; ++i) {
      auto rec = rec_element(arr.bytes, i, ll::kSize);
      ComPrimaryLight light;
      light.type = rec_u8(rec, ll::kType);
      light.can_use_shadow_map = rec_u8(rec, ll::kCanUseShadowMap) != 0;
      light.exponent = rec_u8(rec, ll::kExponent);
      for (int k = 0; k < 3; ++k) {
        light.color[k] = rec_f32(rec, ll::kColor + 4 * k);
        light.dir[k] = rec_f32(rec, ll::kDir + 4 * k);
        light.origin[k] = rec_f32(rec, ll::kOrigin + 4 * k);
      }
      light.radius = rec_f32(rec, ll::kRadius);
      light.cos_half_fov_outer = rec_f32(rec, ll::kCosHalfFovOuter);
      light.cos_half_fov_inner = rec_f32(rec, ll::kCosHalfFovInner);
      // Keeps the optional as it is, so a light without a name stays distinct from one with an
      // empty name; string_at would merge the two. Each light's string is read after the full
      // light array.
      light.def_name = TW_TRY(zone_read_string(r, decode_zone_pointer(rec, ll::kDefName)));
      v.lights.push_back(std::move(light));
    }
  }
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_game_world_mp(ZoneReader& r) {
  namespace l = layout::game_world_mp;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  GameWorldMpAsset v;
  // Only the name is kept, though the header is read at its full size so that the stream stays in
  // step.
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_map_ents(ZoneReader& r) {
  namespace l = layout::map_ents;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  MapEntsAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  const std::uint64_t n = signed_count(rec_i32(hdr, l::kCharCount));
  if (decode_zone_pointer(hdr, l::kEntityString).is_inline()) {
    ZoneArray arr = TW_TRY(zone_read_array(r, 1, 1, n));
    // The text ends at the first zero byte, or at the end of the array when there is none: the
    // five bytes "ab", 0, "cd" give "ab".
    const void* nul = std::memchr(arr.bytes.data(), 0, arr.bytes.size());
    std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - arr.bytes.data() : arr.bytes.size();
    v.entity_string = base::utf8_lossy(arr.bytes.first(len));
  }
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_light_def(ZoneReader& r) {
  namespace l = layout::light_def;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  LightDefAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  // An inline image is read in full here, so it enters the asset list before this light definition
  // does.
  v.attenuation_image = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kAttenuationImage), AssetType::Image));
  zone_pop_block(r);
  return v;
}

base::Result<AssetValue> walk_raw_file(ZoneReader& r) {
  namespace l = layout::raw_file;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  RawFileAsset v;
  v.name = TW_TRY(string_at(r, hdr, l::kName));
  const std::uint64_t len = signed_count(rec_i32(hdr, l::kLength));
  if (decode_zone_pointer(hdr, l::kBuffer).is_inline()) {
    // One byte more than the stored length is read but not kept: a length of 5 reads 6 bytes and
    // stores 5. Dropping the + 1 would leave the stream one byte behind. The min covers an array
    // that comes back shorter.
    ZoneArray arr = TW_TRY(zone_read_array(r, 1, 1, len + 1));
    v.bytes.assign(arr.bytes.begin(), arr.bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(len, arr.bytes.size())));
  }
  zone_pop_block(r);
  return v;
}

// Reached only for types that is_hand_read_asset accepts, so a new kind needs a case here and an
// entry there. With the entry alone it fails as unsupported; with the case alone it goes to the
// schema reader.
base::Result<AssetValue> walk_hand(ZoneReader& r, std::uint32_t type) {
  switch (static_cast<AssetType>(type)) {
    case AssetType::XModelPieces: return walk_xmodel_pieces(r);
    case AssetType::PhysPreset: return walk_phys_preset(r);
    case AssetType::ComWorld: return walk_com_world(r);
    case AssetType::GameWorldMp: return walk_game_world_mp(r);
    case AssetType::MapEnts: return walk_map_ents(r);
    case AssetType::LightDef: return walk_light_def(r);
    case AssetType::RawFile: return walk_raw_file(r);
    case AssetType::XModel: return hand::walk_xmodel(r);
    case AssetType::Material: return hand::walk_material(r);
    case AssetType::TechniqueSet: return hand::walk_technique_set(r);
    case AssetType::Image: return hand::walk_image(r);
    case AssetType::ClipMap:
    case AssetType::ClipMapPvs: return hand::walk_clip_map(r);
    case AssetType::GfxWorld: return hand::walk_gfx_world(r);
    default:
      return base::fail(fmt::format("asset type {} is not supported yet", type));
  }
}

}  // namespace

namespace hand {

// When the array read returns a different size without failing, the header is replaced by zeros,
// so callers can index any field up to size. The zeros are static because the span outlives this
// call; the assert keeps size within their 1024 bytes.
base::Result<std::span<const std::uint8_t>> read_header(ZoneReader& r, std::uint32_t size) {
  ZoneArray a = TW_TRY(zone_read_array(r, 4, size, 1));
  if (a.bytes.size() == size) return a.bytes;
  static const std::uint8_t kZeros[1024] = {};
  TW_ASSERT(size <= sizeof kZeros);
  return std::span<const std::uint8_t>(kZeros, size);
}

// Turns a missing string into an empty one, so callers can't tell the two apart.
base::Result<std::string> string_at(ZoneReader& r, std::span<const std::uint8_t> rec, std::size_t at) {
  auto s = TW_TRY(zone_read_string(r, decode_zone_pointer(rec, at)));
  return s ? std::move(*s) : std::string();
}

// A pointer that yields no array gives an empty span. Only references are charged to the copy
// budget, by the size they reach: many pointers can name the same bytes, so the input's own size
// doesn't bound that work.
base::Result<std::span<const std::uint8_t>> array_at(ZoneReader& r, ZonePointer p, std::uint32_t alignment,
                                                     std::uint64_t size, std::uint64_t count) {
  auto got = TW_TRY(zone_read_array_at(r, p, alignment, size, count));
  if (!got) return std::span<const std::uint8_t>();
  if (p.kind == PointerKind::Reference) TW_TRY_VOID(zone_spend_copy_budget(r, got->size()));
  return *got;
}

base::Result<ZoneArray> inline_array(ZoneReader& r, ZonePointer p, std::uint32_t alignment, std::uint64_t size,
                                     std::uint64_t count) {
  // A pointer that isn't inline consumes nothing from the stream and gives an empty array,
  // whatever count says.
  if (!p.is_inline()) return ZoneArray{};
  return zone_read_array(r, alignment, size, count);
}

Vec3f vec3_at(std::span<const std::uint8_t> rec, std::size_t at) {
  return {rec_f32(rec, at), rec_f32(rec, at + 4), rec_f32(rec, at + 8)};
}

// Passes no slot, so the asset isn't recorded under the position of the pointer field itself. Use
// record_asset for pointers inside an array.
base::Result<AssetLink> read_asset(ZoneReader& r, ZonePointer p, AssetType type) {
  return drelk_read_asset(r, p, type, false, 0);
}

// Passes on where the pointer field sits, so that later references to that place find the asset.
// With size 20, i = 2 and at = 4 the field is at byte 44 of the array.
base::Result<AssetLink> record_asset(ZoneReader& r, const ZoneArray& records, std::size_t size, std::size_t i,
                                     std::size_t at, AssetType type) {
  const std::size_t offset = size * i + at;
  return drelk_read_asset(r, decode_zone_pointer(records.bytes, offset), type, records.addressable(),
                          records.slot(offset));
}

}  // namespace hand


// Turns a pointer into a link to an entry of r.assets, reading the asset if its body follows. A
// null pointer gives an empty link. The walks call back into this function for nested assets.
base::Result<AssetLink> drelk_read_asset(ZoneReader& r, ZonePointer p, std::uint32_t type, bool slot_flag,
                                         std::uint32_t slot) {
  std::optional<std::uint32_t> insert_slot;
  switch (p.kind) {
    case PointerKind::Null:
      return AssetLink{};
    case PointerKind::Reference: {
      if (auto found = r.asset_map.find(p.address())) return AssetLink{*found};
      // An unknown reference is counted and gives an empty link; it doesn't fail the zone.
      ++r.unresolved_pointers;
      return AssetLink{};
    }
    case PointerKind::Insert:
      // The slot is taken before the asset's body is read, and filled in only once its index is
      // known.
      insert_slot = zone_insert_slot(r);
      break;
    case PointerKind::Inline:
      break;
  }
  // The guard lives until this function returns, so nested assets count toward the depth and
  // endless nesting ends in an error.
  ZoneDepth guard(r);
  TW_TRY_VOID(guard.check());

  std::uint32_t index = 0;
  if (is_hand_read_asset(type)) {
    zone_push_block(r, 0);
    auto v = walk_hand(r, type);
    // Popped before the result is looked at, so this happens on failure too.
    zone_pop_block(r);
    if (!v) return base::fail(std::move(v).error());
    // Taken after the walk, because nested assets add themselves first: a light definition with an
    // inline image in an empty list puts the image at 0 and itself at 1.
    index = static_cast<std::uint32_t>(r.assets.size());
    r.assets.push_back(ZoneAsset{type, std::move(*v)});
  } else if (std::string_view st = schema_type_of_asset(type); !st.empty()) {
    GenericStruct g;
    ReadAssetName name;
    // A reader set on the zone replaces the generic one; it returns only the struct, so the name
    // is worked out from that.
    if (r.asset_struct_reader) {
      g = TW_TRY(r.asset_struct_reader(r, st));
      name.made = generic_asset_name(g);
    } else {
      TW_TRY_VOID(generic_read_asset_into(r, type, g, &name));
    }
    // The asset made into its place in the list (assets read inside it
    // come first, so the place is taken only now). Its lists borrow the
    // storage's elements as they are, without holding the storage: the
    // zone holds it beside its asset list.
    struct Name {
      ReadAssetName& name;
      // Moves the text out, so the conversion may run only once for each name.
      operator std::string() const { return std::move(name).text(); }  // NOLINT: made in place
    };
    struct Made {
      ReadAssetName& name;
      operator AssetValue() const {  // NOLINT: makes the list's element in place
        return AssetValue(std::in_place_type<GenericAsset>, Name{name}, GenericStruct());
      }
    };
    index = static_cast<std::uint32_t>(r.assets.size());
    // This reference points into the vector and would dangle if another asset were added, so
    // nothing is appended while it is in use.
    GenericStruct& into = std::get_if<GenericAsset>(&r.assets.emplace_back(type, Made{name}).value)->value;
    GenericStorage* store = r.storage.get();
    into.type_name = g.type_name;
    into.raw.take_beside(g.raw, store);
    into.members.take_beside(g.members, store);
    into.pointer_targets = std::move(g.pointer_targets);
  } else {
    return base::fail(fmt::format("asset type {} has no schema", type));
  }
  // Recorded only after the whole asset has been read: a failed read leaves no entry. The two
  // slots are separate addresses, and both can lead to the same index.
  if (insert_slot) r.asset_map.set(*insert_slot, index);
  if (slot_flag) r.asset_map.set(slot, index);
  return AssetLink{index};
}

}  // namespace drelk
