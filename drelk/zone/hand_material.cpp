// Walks of materials, technique sets and images.
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

TextureCategory texture_category_of(std::uint8_t semantic) {
  switch (semantic) {
    case 1: return TextureCategory::Function;
    case 2: return TextureCategory::Color;
    case 5: return TextureCategory::Normal;
    case 8: return TextureCategory::Specular;
    case 11: return TextureCategory::Water;
    default: return TextureCategory::Other;
  }
}

ImageKind image_kind_of(std::uint32_t map_type) {
  switch (map_type) {
    case 3: return ImageKind::Map2D;
    case 4: return ImageKind::Map3D;
    case 5: return ImageKind::Cube;
    default: return ImageKind::Other;
  }
}

namespace hand {
namespace {

constexpr std::uint8_t kWaterSemantic = 11;

// The water record of a water map texture: its two tables are skipped, its
// image is the texture's image.
base::Result<AssetLink> read_water(ZoneReader& r, ZonePointer p) {
  if (!p.is_inline()) return AssetLink{};
  ZoneArray w = TW_TRY(zone_read_array(r, 4, 68, 1));
  if (w.bytes.size() < 68) return AssetLink{};  // a runtime block holds no record
  const std::uint64_t m = signed_count(rec_i32(w.bytes, 12));
  const std::uint64_t n = signed_count(rec_i32(w.bytes, 16));
  TW_TRY(inline_array(r, decode_zone_pointer(w.bytes, 4), 4, 8, m * n));
  TW_TRY(inline_array(r, decode_zone_pointer(w.bytes, 8), 4, 4, m * n));
  return drelk_read_asset(r, decode_zone_pointer(w.bytes, 64), 6, w.addressable(), w.slot(64));
}

base::Result<std::vector<MaterialTexture>> read_textures(ZoneReader& r, ZonePointer p, std::uint64_t count) {
  std::vector<MaterialTexture> out;
  if (p.kind == PointerKind::Reference) {
    auto it = r.texture_lists.find(p.address());
    if (it == r.texture_lists.end()) return out;
    TW_TRY_VOID(charge(r, it->second.size() * sizeof(MaterialTexture)));
    return it->second;
  }
  if (!p.is_inline()) return out;
  ZoneArray table = TW_TRY(zone_read_array(r, 4, 12, count));
  const std::size_t n = table.bytes.size() / 12;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto rec = rec_element(table.bytes, i, 12);
    MaterialTexture t;
    t.name_hash = rec_u32(rec, 0);
    t.name_start = rec_u8(rec, 4);
    t.name_end = rec_u8(rec, 5);
    t.sampler_state = rec_u8(rec, 6);
    t.semantic = rec_u8(rec, 7);
    t.category = texture_category_of(t.semantic);
    if (t.semantic == kWaterSemantic)
      t.image = TW_TRY(read_water(r, decode_zone_pointer(rec, 8)));
    else
      t.image = TW_TRY(drelk_read_asset(r, decode_zone_pointer(rec, 8), 6, table.addressable(), table.slot(12 * i + 8)));
    out.push_back(t);
  }
  r.texture_lists.insert_or_assign((table.block << 28) | table.offset, out);
  return out;
}

}  // namespace

base::Result<AssetValue> walk_material(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 80));
  zone_push_block(r, 4);
  MaterialAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 0));
    v.game_flags = rec_u8(hdr, 4);
    v.sort_key = rec_u8(hdr, 5);
    v.surface_type_bits = rec_u32(hdr, 16);
    std::memcpy(v.state_bits_entry.data(), hdr.data() + 24, 34);
    v.state_flags = rec_u8(hdr, 61);
    v.camera_region = rec_u8(hdr, 62);
    v.technique_set = TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 64), 5, false, 0));
    v.textures = TW_TRY(read_textures(r, decode_zone_pointer(hdr, 68), rec_u8(hdr, 58)));
    auto consts = TW_TRY(array_at(r, decode_zone_pointer(hdr, 72), 16, 32, rec_u8(hdr, 59)));
    v.constants = collect_records<MaterialConstant>(consts, 32, [](auto rec) {
      return MaterialConstant{rec_u32(rec, 0), rec_text(rec, 4, 12),
                              {rec_f32(rec, 16), rec_f32(rec, 20), rec_f32(rec, 24), rec_f32(rec, 28)}};
    });
    auto bits = TW_TRY(array_at(r, decode_zone_pointer(hdr, 76), 4, 8, rec_u8(hdr, 60)));
    v.state_bits = collect_records<std::pair<std::uint32_t, std::uint32_t>>(
        bits, 8, [](auto rec) { return std::pair{rec_u32(rec, 0), rec_u32(rec, 4)}; });
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

namespace {

base::Result<std::optional<Shader>> read_shader(ZoneReader& r, ZonePointer p) {
  if (!p.is_inline()) return std::optional<Shader>();
  ZoneArray a = TW_TRY(zone_read_array(r, 4, 16, 1));
  if (a.bytes.size() < 16) return std::optional<Shader>();
  Shader s;
  s.name = TW_TRY(string_at(r, a.bytes, 0));
  ZonePointer prog = decode_zone_pointer(a.bytes, 8);
  if (!prog.is_inline()) return std::optional<Shader>();
  ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, rec_u16(a.bytes, 12)));
  s.program.assign(words.bytes.begin(), words.bytes.end());
  return std::optional<Shader>(std::move(s));
}

base::Result<Technique> read_technique(ZoneReader& r) {
  zone_align(r, 4);
  auto head = TW_TRY(zone_take_bytes(r, 8));
  std::array<std::uint8_t, 8> h{};
  if (head.size() == 8) std::memcpy(h.data(), head.data(), 8);
  const std::uint16_t pass_count = rec_u16(h, 6);
  auto passes_raw = TW_TRY(zone_take_bytes(r, 20ull * pass_count));
  // Copy: the pass records stay readable while nested reads advance.
  std::vector<std::uint8_t> passes(passes_raw.begin(), passes_raw.end());
  if (passes.size() < 20ull * pass_count) passes.resize(20ull * pass_count, 0);
  Technique t;
  t.passes.reserve(pass_count);
  for (std::size_t i = 0; i < pass_count; ++i) {
    auto rec = rec_element(passes, i, 20);
    MaterialPass pass;
    TW_TRY(inline_array(r, decode_zone_pointer(rec, 0), 4, 100, 1));
    pass.vertex_shader = TW_TRY(read_shader(r, decode_zone_pointer(rec, 4)));
    pass.pixel_shader = TW_TRY(read_shader(r, decode_zone_pointer(rec, 8)));
    if (decode_zone_pointer(rec, 16).is_inline()) {
      const std::uint64_t count = std::uint64_t{rec_u8(rec, 12)} + rec_u8(rec, 13) + rec_u8(rec, 14);
      ZoneArray args = TW_TRY(zone_read_array(r, 4, 8, count));
      // Copied before the literals below are read past it.
      std::vector<std::uint8_t> arg_bytes(args.bytes.begin(), args.bytes.end());
      for (std::size_t k = 0; k < arg_bytes.size() / 8; ++k) {
        auto a = rec_element(arg_bytes, k, 8);
        MaterialArg arg{rec_u16(a, 0), rec_u16(a, 2), rec_u32(a, 4)};
        pass.args.push_back(arg);
        if ((arg.type == 1 || arg.type == 7) && decode_zone_pointer(a, 4).is_inline())
          TW_TRY(zone_read_array(r, 4, 16, 1));
      }
    }
    t.passes.push_back(std::move(pass));
  }
  t.name = TW_TRY(string_at(r, h, 0));
  return t;
}

}  // namespace

base::Result<AssetValue> walk_technique_set(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 148));
  zone_push_block(r, 4);
  TechniqueSetAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 0));
    v.world_vertex_format = rec_u8(hdr, 4);
    for (std::size_t t = 0; t < kTechniqueSlots; ++t) {
      if (!decode_zone_pointer(hdr, 12 + 4 * t).is_inline()) continue;
      ZoneDepth guard(r);
      TW_TRY_VOID(guard.check());
      v.techniques[t] = TW_TRY(read_technique(r));
    }
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

base::Result<AssetValue> walk_image(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 36));
  zone_push_block(r, 4);
  ImageAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 32));
    v.map_type = rec_u32(hdr, 0);
    v.kind = image_kind_of(v.map_type);
    v.semantic = rec_u8(hdr, 11);
    v.category = rec_u8(hdr, 30);
    v.width = rec_u16(hdr, 24);
    v.height = rec_u16(hdr, 26);
    v.depth = rec_u16(hdr, 28);
    ZonePointer load = decode_zone_pointer(hdr, 4);
    if (load.kind == PointerKind::Insert) zone_insert_slot(r);
    if (load.is_inline()) {
      zone_push_block(r, 0);
      auto pixels = [&]() -> base::Result<ImagePixels> {
        zone_align(r, 4);
        auto head = TW_TRY(zone_take_bytes(r, 16));
        ImagePixels px;
        px.level_count = rec_u8(head, 0);
        px.flags = rec_u8(head, 1);
        px.dimensions = {rec_u16(head, 2), rec_u16(head, 4), rec_u16(head, 6)};
        px.format = rec_u32(head, 8);
        auto data = TW_TRY(zone_take_bytes(r, rec_u32(head, 12)));
        px.data.assign(data.begin(), data.end());
        return px;
      }();
      zone_pop_block(r);
      if (!pixels) return base::fail(std::move(pixels).error());
      v.pixels = std::move(*pixels);
    }
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace hand
}  // namespace drelk
