// Walks of materials, technique sets and images.
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

// Values without a case become Other. read_textures keeps the raw semantic next to the category,
// so nothing is lost by that.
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

// Works on the raw map type, which walk_image also stores, so an image of kind Other can still be
// told apart by its number.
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

// Has to match the Water case in texture_category_of. read_textures uses it to decide what a
// texture's image pointer leads to.
constexpr std::uint8_t kWaterSemantic = 11;

// The water record of a water map texture: its two tables are skipped, its
// image is the texture's image.
base::Result<AssetLink> read_water(ZoneReader& r, ZonePointer p) {
  namespace l = layout::material::water;
  if (!p.is_inline()) return AssetLink{};
  ZoneArray w = TW_TRY(zone_read_array(r, 4, l::kSize, 1));
  if (w.bytes.size() < l::kSize) return AssetLink{};  // a runtime block holds no record
  // Both counts are 64-bit before they are multiplied, so 70000 * 70000 gives 4900000000 and does
  // not wrap at 32 bits.
  const std::uint64_t m = signed_count(rec_i32(w.bytes, l::kM));
  const std::uint64_t n = signed_count(rec_i32(w.bytes, l::kN));
  // The results are dropped, but the reads must stay and keep this order: they move the reader
  // past the tables, and the image that follows would otherwise be read from table bytes.
  TW_TRY(inline_array(r, decode_zone_pointer(w.bytes, l::kFirstTable), 4, l::kFirstTableEntry, m * n));
  TW_TRY(inline_array(r, decode_zone_pointer(w.bytes, l::kSecondTable), 4, l::kSecondTableEntry, m * n));
  return record_asset(r, w, l::kSize, 0, l::kImage, AssetType::Image);
}

// An inline table is parsed and remembered by its address; a reference returns a copy of the list
// remembered there, or an empty list if that address is not known.
base::Result<std::vector<MaterialTexture>> read_textures(ZoneReader& r, ZonePointer p, std::uint64_t count) {
  std::vector<MaterialTexture> out;
  if (p.kind == PointerKind::Reference) {
    auto it = r.texture_lists.find(p.address());
    if (it == r.texture_lists.end()) return out;
    // Charged before the copy is made, since a reference takes four bytes in the zone but costs a
    // whole list in memory.
    TW_TRY_VOID(zone_spend_copy_budget(r, it->second.size() * sizeof(MaterialTexture)));
    return it->second;
  }
  if (!p.is_inline()) return out;
  namespace l = layout::material::texture;
  ZoneArray table = TW_TRY(zone_read_array(r, 4, l::kSize, count));
  // Counts the records that really arrived, not the count asked for, so a table that comes back
  // without bytes gives an empty list.
  const std::size_t n = table.bytes.size() / l::kSize;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto rec = rec_element(table.bytes, i, l::kSize);
    MaterialTexture t;
    t.name_hash = rec_u32(rec, l::kNameHash);
    t.name_start = rec_u8(rec, l::kNameStart);
    t.name_end = rec_u8(rec, l::kNameEnd);
    t.sampler_state = rec_u8(rec, l::kSamplerState);
    t.semantic = rec_u8(rec, l::kSemantic);
    t.category = texture_category_of(t.semantic);
    if (t.semantic == kWaterSemantic)
      t.image = TW_TRY(read_water(r, decode_zone_pointer(rec, l::kImage)));
    else
      t.image = TW_TRY(record_asset(r, table, l::kSize, i, l::kImage, AssetType::Image));
    out.push_back(t);
  }
  // Stored only after every image in the table has been read, so a failed walk leaves no partial
  // list behind. A later table at the same address replaces the earlier one.
  r.texture_lists.insert_or_assign(zone_address(table.block, table.offset), out);
  return out;
}

}  // namespace

// Reads the fixed header first, then whatever its pointers lead to, with block 4 pushed. The order
// of name, technique set, textures, constants and state bits is the order in which the reader
// consumes them, so it cannot be rearranged.
base::Result<AssetValue> walk_material(ZoneReader& r) {
  namespace l = layout::material;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  MaterialAsset v;
  // A lambda, so that a TW_TRY failing inside it leaves only the body. The pop below then runs on
  // success and failure alike, which keeps the block stack balanced.
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));
    v.game_flags = rec_u8(hdr, l::kGameFlags);
    v.sort_key = rec_u8(hdr, l::kSortKey);
    v.surface_type_bits = rec_u32(hdr, l::kSurfaceTypeBits);
    // Stops the build if the array and the layout differ in size, as the memcpy below would then
    // overrun the array or leave part of it unfilled.
    static_assert(l::kStateBitsEntrySize == std::tuple_size_v<decltype(v.state_bits_entry)>);
    std::memcpy(v.state_bits_entry.data(), hdr.data() + l::kStateBitsEntry, l::kStateBitsEntrySize);
    v.state_flags = rec_u8(hdr, l::kStateFlags);
    v.camera_region = rec_u8(hdr, l::kCameraRegion);
    v.technique_set = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kTechniqueSet), AssetType::TechniqueSet));
    v.textures = TW_TRY(read_textures(r, decode_zone_pointer(hdr, l::kTextures), rec_u8(hdr, l::kTextureCount)));
    auto consts = TW_TRY(
        array_at(r, decode_zone_pointer(hdr, l::kConstants), 16, l::constant::kSize, rec_u8(hdr, l::kConstantCount)));
    v.constants = collect_material_constants(consts);
    auto bits = TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kStateBits), 4, l::state_bits::kSize,
                                rec_u8(hdr, l::kStateBitsCount)));
    v.state_bits = collect_records<std::pair<std::uint32_t, std::uint32_t>>(
        bits, l::state_bits::kSize, [](auto rec) { return std::pair{rec_u32(rec, 0), rec_u32(rec, 4)}; });
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

namespace {

// Gives an empty optional when the pointer is not inline, when the record comes back short, or
// when the program itself is not inline. In that last case the name has already been consumed.
base::Result<std::optional<Shader>> read_shader(ZoneReader& r, ZonePointer p) {
  namespace l = layout::technique_set::shader;
  if (!p.is_inline()) return std::optional<Shader>();
  ZoneArray a = TW_TRY(zone_read_array(r, 4, l::kSize, 1));
  if (a.bytes.size() < l::kSize) return std::optional<Shader>();
  Shader s;
  s.name = TW_TRY(string_at(r, a.bytes, l::kName));
  ZonePointer prog = decode_zone_pointer(a.bytes, l::kProgram);
  if (!prog.is_inline()) return std::optional<Shader>();
  // The count is in four-byte words: 100 words are read as 400 bytes.
  ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, rec_u16(a.bytes, l::kProgramWords)));
  s.program.assign(words.bytes.begin(), words.bytes.end());
  return std::optional<Shader>(std::move(s));
}

// Reads in the stored order: head, all pass records together, then the nested data of each pass in
// turn, and the technique's name last.
base::Result<Technique> read_technique(ZoneReader& r) {
  namespace l = layout::technique_set;
  zone_align(r, 4);
  auto head = TW_TRY(zone_take_bytes(r, l::technique::kSize));
  // A copy, because the name pointer in it is needed after all the passes. If the head comes back
  // short, the array stays zero and pass_count is 0.
  std::array<std::uint8_t, l::technique::kSize> h{};
  if (head.size() == h.size()) std::memcpy(h.data(), head.data(), h.size());
  const std::uint16_t pass_count = rec_u16(h, l::technique::kPassCount);
  const std::uint64_t pass_bytes = std::uint64_t{l::pass::kSize} * pass_count;
  auto passes_raw = TW_TRY(zone_take_bytes(r, pass_bytes));
  // Copy: the pass records stay readable while nested reads advance.
  std::vector<std::uint8_t> passes(passes_raw.begin(), passes_raw.end());
  // Pads with zeros so that each of the pass_count records can be indexed even when fewer bytes
  // came back.
  if (passes.size() < pass_bytes) passes.resize(pass_bytes, 0);
  Technique t;
  t.passes.reserve(pass_count);
  for (std::size_t i = 0; i < pass_count; ++i) {
    auto rec = rec_element(passes, i, l::pass::kSize);
    MaterialPass pass;
    TW_TRY(inline_array(r, decode_zone_pointer(rec, l::pass::kVertexDecl), 4, l::pass::kVertexDeclSize, 1));
    pass.vertex_shader = TW_TRY(read_shader(r, decode_zone_pointer(rec, l::pass::kVertexShader)));
    pass.pixel_shader = TW_TRY(read_shader(r, decode_zone_pointer(rec, l::pass::kPixelShader)));
    if (decode_zone_pointer(rec, l::pass::kArgs).is_inline()) {
      // Added as 64-bit values, so the sum of three bytes cannot wrap: 200 + 100 + 20 gives 320,
      // and the largest total is 765.
      const std::uint64_t count = std::uint64_t{rec_u8(rec, l::pass::kArgCounts)} +
                                  rec_u8(rec, l::pass::kArgCounts + 1) + rec_u8(rec, l::pass::kArgCounts + 2);
      ZoneArray args = TW_TRY(zone_read_array(r, 4, l::arg::kSize, count));
      // Copied before the literals below are read past it.
      std::vector<std::uint8_t> arg_bytes(args.bytes.begin(), args.bytes.end());
      for (std::size_t k = 0; k < arg_bytes.size() / l::arg::kSize; ++k) {
        auto a = rec_element(arg_bytes, k, l::arg::kSize);
        MaterialArg arg{rec_u16(a, l::arg::kType), rec_u16(a, l::arg::kDest), rec_u32(a, l::arg::kValue)};
        pass.args.push_back(arg);
        // For these two types the value may be a pointer to a 16-byte literal stored next. It is
        // read only to move past it; the argument keeps the raw pointer word.
        if ((arg.type == 1 || arg.type == 7) && decode_zone_pointer(a, l::arg::kValue).is_inline())
          TW_TRY(zone_read_array(r, 4, l::arg::kLiteralSize, 1));
      }
    }
    t.passes.push_back(std::move(pass));
  }
  t.name = TW_TRY(string_at(r, h, l::technique::kName));
  return t;
}

}  // namespace

base::Result<AssetValue> walk_technique_set(ZoneReader& r) {
  namespace l = layout::technique_set;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  TechniqueSetAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));
    v.world_vertex_format = rec_u8(hdr, l::kWorldVertexFormat);
    for (std::size_t t = 0; t < kTechniqueSlots; ++t) {
      // A slot that is not inline has no technique data to read here, so its entry in v.techniques
      // stays as constructed and the reader does not move.
      if (!decode_zone_pointer(hdr, l::technique_slot(t)).is_inline()) continue;
      ZoneDepth guard(r);
      // Checked before any byte of the technique is read.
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
  namespace l = layout::image;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  ImageAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));
    v.map_type = rec_u32(hdr, l::kMapType);
    v.kind = image_kind_of(v.map_type);
    v.semantic = rec_u8(hdr, l::kSemantic);
    v.category = rec_u8(hdr, l::kCategory);
    v.width = rec_u16(hdr, l::kWidth);
    v.height = rec_u16(hdr, l::kHeight);
    v.depth = rec_u16(hdr, l::kDepth);
    ZonePointer load = decode_zone_pointer(hdr, l::kPixels);
    // Done before block 0 is pushed, so the slot is taken while block 4 is still the current one.
    if (load.kind == PointerKind::Insert) zone_insert_slot(r);
    if (load.is_inline()) {
      zone_push_block(r, 0);
      // Called on the spot, so a failure inside returns here and block 0 is popped before the
      // error goes on. The outer body then unwinds block 4, in reverse order of the pushes.
      auto pixels = [&]() -> base::Result<ImagePixels> {
        zone_align(r, 4);
        namespace pl = l::pixels;
        auto head = TW_TRY(zone_take_bytes(r, pl::kSize));
        ImagePixels px;
        px.level_count = rec_u8(head, pl::kLevelCount);
        px.flags = rec_u8(head, pl::kFlags);
        px.dimensions = {rec_u16(head, pl::kDimensions), rec_u16(head, pl::kDimensions + 2),
                         rec_u16(head, pl::kDimensions + 4)};
        px.format = rec_u32(head, pl::kFormat);
        // The length comes from the pixel head, not from width, height and format, so the bytes
        // are copied as one run without splitting them into levels.
        auto data = TW_TRY(zone_take_bytes(r, rec_u32(head, pl::kDataSize)));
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
