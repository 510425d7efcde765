/*
 * Builds a Zone from a zone image: the header first, then the script strings, the asset list and
 * each listed asset in order. ZoneReader carries the shared state: a position in the image, the
 * sizes of the blocks the data is laid out in, and maps from zone addresses to what was read
 * there. Inline data is consumed at the position and its address registered, so that later
 * reference pointers resolve; reading out of order would break both. The image may still be
 * inflating, so bounds checks go through zone_await, which waits for bytes before refusing them.
 * Callers take spans of the image again after such a wait.
 */
#include "drelk/zone/reader.hpp"

#include "drelk/zone/hand_layout.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/env.hpp"
#include "base/panic.hpp"
#include "base/utf8.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk {

namespace {
// Indexed by the type number found in the asset list, so the order is fixed: 3 is XModel and 32,
// the last, is StringTable. An entry put in the middle would rename every type after it.
constexpr std::string_view kTypeNames[kAssetTypeCount] = {
    "XModelPieces", "PhysPreset", "XAnimParts",  "XModel",        "Material",  "TechniqueSet",
    "Image",        "Sound",      "SoundCurve",  "LoadedSound",   "ClipMap",   "ClipMapPvs",
    "ComWorld",     "GameWorldSp", "GameWorldMp", "MapEnts",      "GfxWorld",  "LightDef",
    "UiMap",        "Font",       "MenuList",    "Menu",          "LocalizeEntry", "Weapon",
    "SndDriverGlobals", "Fx",     "ImpactFx",    "AiType",        "MpType",    "Character",
    "XModelAlias",  "RawFile",    "StringTable"};

std::string hex(std::uint64_t v) { return fmt::format("0x{:x}", v); }

// A field filled to its full width has no NUL and is taken whole; otherwise what follows the first
// NUL is dropped, so the bytes "ab", NUL, "cd" give "ab".
std::string lossy_until_nul(std::span<const std::uint8_t> bytes) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - bytes.data() : bytes.size();
  return base::utf8_lossy(bytes.first(len));
}
}  // namespace

std::string_view asset_type_name(std::uint32_t type) {
  return type < kAssetTypeCount ? kTypeNames[type] : std::string_view("unknown");
}

// The result is a reference into `value` and lives no longer than it does. A pointer-like
// alternative that holds nothing answers with the static empty string, which is why that string is
// static and not a temporary.
const std::string& asset_name(const AssetValue& value) {
  static const std::string kNone;
  return std::visit(
      [](const auto& v) -> const std::string& {
        if constexpr (requires { v.get(); }) {
          return v.get() ? v.get()->name : kNone;
        } else {
          return v.name;
        }
      },
      value);
}

void asset_kind_mismatch() { base::panic("asset value holds another kind", "drelk/zone"); }

// A null schema selects the built-in one. For a whole image of 1 MiB the copy budget comes to 16 +
// 64 = 80 MiB; a streamed read starts from an empty span, hence with 64 MiB, and gets its
// sixteenfold share in take_ready once the stream has ended.
ZoneReader::ZoneReader(std::span<const std::uint8_t> image_bytes, const zone::schema::Schema* schema_in)
    : image(image_bytes),
      schema(schema_in ? schema_in : &zone::zone_schema()),
      // Shared data may be copied out several times; the copies together
      // stay within a multiple of what the zone itself holds.
      copy_budget(image_bytes.size() * 16 + (64u << 20)) {}

base::Result<void> ZoneDepth::too_deep() {
  return base::fail(fmt::format("zone data nested deeper than {} levels", kMaxZoneDepth));
}

base::Error detail::read_past_end(const ZoneReader& r, std::uint64_t n) {
  return base::fail(fmt::format("read past end of zone (pos {}, len {})", hex(r.position), n)).error();
}

namespace {
// The image's bytes as `stream` has them ready; at the stream's end the
// reader lets it go, and what copies of shared data may make grows by the
// image's share, as it would have been with the whole image from the start.
void take_ready(ZoneReader& r, std::size_t ready, bool ended) {
  r.image = {r.stream->data(), ready};
  if (!ended) return;
  // From here on a null stream means the image is complete, and zone_await answers from its size
  // alone. It also keeps the budget from being raised a second time.
  r.stream = nullptr;
  r.copy_budget += ready * 16ull;
}
}  // namespace

// Tells whether the n bytes at `from` lie in the image, waiting for the stream if they are not
// there yet. It may replace r.image, so a span of the image's tail taken before the call can miss
// bytes that have come since.
bool detail::zone_await(ZoneReader& r, std::uint64_t from, std::uint64_t n) {
  // Comparing n first keeps the subtraction from wrapping below zero, and subtracting instead of
  // adding keeps from + n from overflowing.
  const auto in_image = [&] { return n <= r.image.size() && from <= r.image.size() - n; };
  if (!r.stream || in_image()) return in_image();
  // Here from + n would wrap: 60 plus 2^64 - 30 gives an end of 30, which would look ready. No
  // image can hold such a range, so the stream is run to its end and the plain bounds test
  // answers.
  if (n > std::numeric_limits<std::size_t>::max() - from) {
    zone_await_all(r);
    return in_image();
  }
  const std::size_t end = static_cast<std::size_t>(from + n);
  const std::size_t ready = r.stream->wait_for(end);
  take_ready(r, ready, ready < end);
  return in_image();
}

void detail::zone_await_all(ZoneReader& r) {
  // Asking for the largest possible size makes the stream run until it has no more to give, so the
  // end is passed as reached without comparing sizes.
  if (r.stream) take_ready(r, r.stream->wait_for(std::numeric_limits<std::size_t>::max()), true);
}

base::Result<void> zone_spend_copy_budget(ZoneReader& r, std::uint64_t bytes) {
  // The test is made twice because waiting for the whole image may raise the budget in between. A
  // failed request leaves the budget as it was.
  if (bytes > r.copy_budget) detail::zone_await_all(r);  // the budget counts the whole image
  if (bytes > r.copy_budget) return base::fail("shared zone data copied beyond what the zone can hold");
  r.copy_budget -= bytes;
  return {};
}

// Checks the whole array against the image before any block is aligned or grown, so that the error
// can name the count, size and position. With 500 bytes left, 100 elements of 8 bytes need 800 and
// must wait for the stream or fail. A runtime block skips the check, since reading in one does not
// advance through the image.
base::Result<ZoneArray> detail::zone_read_array_checked(ZoneReader& r, std::uint32_t alignment, std::uint64_t size,
                                                        std::uint64_t count) {
  std::uint64_t total = 0;
  bool overflow = __builtin_mul_overflow(size, count, &total);
  if (!is_runtime_block(r.current_block)) {
    std::uint64_t left = r.position <= r.image.size() ? r.image.size() - r.position : 0;
    if (overflow || (total > left && !zone_await(r, r.position, total)))
      return base::fail(fmt::format("array of {} x {} bytes at {} runs past the end of the zone", count, size,
                                    hex(r.position)));
  }
  Aligned a = zone_align(r, alignment);
  auto bytes = TW_TRY(zone_take_bytes(r, size * count));  // wraps only in a runtime block
  return ZoneArray{a.block, a.position, a.offset, bytes};
}

// The result is kept and returned only after the pop, not passed on early, so the block stack
// stays balanced when the read fails too. For block 0 the pop also gives back the room the array
// took.
base::Result<ZoneArray> zone_read_array_in_block(ZoneReader& r, std::uint32_t block, std::uint32_t alignment,
                                                 std::uint64_t size, std::uint64_t count) {
  zone_push_block(r, block);
  auto out = zone_read_array(r, alignment, size, count);
  zone_pop_block(r);
  return out;
}

namespace {
// Bytes holding no NUL as text: themselves when valid UTF-8, else their lossy form.
std::string_view text_of(std::span<const std::uint8_t> bytes, std::string& lossy) {
  // The view returned points either into `bytes` or into `lossy`, so the caller must keep both
  // alive and leave `lossy` unchanged while using it.
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (base::is_valid_utf8(s)) return s;
  lossy = base::utf8_lossy(s);
  return lossy;
}
// Bytes up to the first NUL (all of them without one) as text.
std::string_view text_until_nul(std::span<const std::uint8_t> bytes, std::string& lossy) {
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  const std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - bytes.data() : bytes.size();
  return text_of(bytes.first(len), lossy);
}
}  // namespace

// Reads a text without copying it where it can: the view borrows from the image, or from `lossy`
// when the bytes are not valid UTF-8. A null pointer gives no text at all, which differs from an
// empty one. Inline and insert pointers consume the text at the current position; a reference only
// looks at text elsewhere and moves nothing.
base::Result<std::optional<std::string_view>> zone_read_string_view(ZoneReader& r, ZonePointer p,
                                                                    std::string& lossy) {
  switch (p.kind) {
    case PointerKind::Null:
      return std::optional<std::string_view>();
    case PointerKind::Inline:
    case PointerKind::Insert: {
      if (auto s = zone_take_ascii_text(r)) return std::optional<std::string_view>(*s);
      // The address is registered before the block size and position advance, while both still
      // name the text's first byte. Done later, references to this text would resolve to the byte
      // after its NUL.
      if (is_addressable_block(r.current_block))
        r.position_map.set(zone_address(r.current_block, r.block_sizes[r.current_block]), r.position);
      bool ascii = false;
      std::optional<std::size_t> len;
      // Each pass searches all the bytes at hand and, finding no NUL, asks for one byte more than
      // that. The loop ends with the text found, or with an error once the stream has nothing to
      // add.
      for (;;) {
        const std::size_t have = r.position < r.image.size() ? r.image.size() - r.position : 0;
        if (have > 0 && (len = detail::text_length(r.image.data() + r.position, have, ascii))) break;
        // No NUL among the bytes ready: an image still being inflated may bring it.
        if (!detail::zone_await(r, r.position, have + 1)) return base::fail("unterminated string at " + hex(r.position));
      }
      // Taken only after the loop, since waiting may have replaced r.image with a longer span.
      const auto rest = r.image.subspan(r.position);
      const std::string_view s = ascii ? std::string_view(reinterpret_cast<const char*>(rest.data()), *len)
                                       : text_of(rest.first(*len), lossy);
      // The text and its NUL lie in the image: taking them cannot fail.
      r.block_sizes[r.current_block] += static_cast<std::uint32_t>(*len + 1);
      // For "abc" the block grows by 4, NUL included, and the position moves by the same 4. In a
      // runtime block only the size grows.
      if (!is_runtime_block(r.current_block)) r.position += *len + 1;
      return std::optional<std::string_view>(s);
    }
    case PointerKind::Reference: {
      if (auto at = r.position_map.find(p.address())) {
        // Clamped to the image's end, because a subspan that starts beyond it is undefined; such a
        // position yields an empty span and so no NUL.
        auto text_at = [&] { return r.image.subspan(std::min<std::uint64_t>(*at, r.image.size())); };
        auto rest = text_at();
        const void* nul = std::memchr(rest.data(), 0, rest.size());
        if (!nul && r.stream) {  // its end may still be inflating
          detail::zone_await_all(r);
          rest = text_at();
          nul = std::memchr(rest.data(), 0, rest.size());
        }
        // A referenced text with no end reads as empty, whereas an unterminated inline one is an
        // error: the inline text has to be consumed for the reading to go on, the referenced one
        // does not.
        if (!nul) return std::optional<std::string_view>(std::string_view());
        return std::optional<std::string_view>(text_until_nul(rest, lossy));
      }
      // An address that was never registered does not stop the read: it is counted, the first four
      // are traced, and a visible marker stands in for the text.
      ++r.unresolved_strings;
      if (r.trace && r.unresolved_strings <= 4)
        zone_trace(r, fmt::format("unresolved string -> block {} offset {}\n", p.block, hex(p.offset)));
      return std::optional<std::string_view>("<unresolved>");
    }
  }
  return std::optional<std::string_view>();
}

base::Result<std::optional<std::string>> zone_read_string(ZoneReader& r, ZonePointer p) {
  std::string lossy;
  auto s = TW_TRY(zone_read_string_view(r, p, lossy));
  if (!s) return std::optional<std::string>();
  // Equal data pointers mean that the text was built in `lossy`, which can then be moved out.
  // Otherwise the view points into the image and is copied.
  if (s->data() == lossy.data()) return std::optional<std::string>(std::move(lossy));
  return std::optional<std::string>(std::in_place, *s);
}

// Every push needs its pop, in reverse order. Entering block 0 also saves its size, as its
// contents last only until the matching pop.
void zone_push_block(ZoneReader& r, std::uint32_t block) {
  TW_ASSERT(block < 9);
  r.block_stack.push_back(r.current_block);
  if (block == 0) r.temp_stack.push_back(r.block_sizes[0]);
  r.current_block = block;
}

void zone_pop_block(ZoneReader& r) {
  if (r.block_stack.empty()) base::panic("block stack underflow", "drelk/zone/reader");
  std::uint32_t leaving = r.current_block;
  r.current_block = r.block_stack.back();
  r.block_stack.pop_back();
  // Only block 0 is wound back. If it held 0x100 bytes at the push and 0x180 now, it returns to
  // 0x100, while the other blocks keep what was added. The image position is not restored for any
  // block. Nested uses of block 0 unwind in turn from their own stack.
  if (leaving == 0) {
    if (r.temp_stack.empty()) base::panic("temp stack underflow", "drelk/zone/reader");
    r.block_sizes[0] = r.temp_stack.back();
    r.temp_stack.pop_back();
  }
}

// Reserves a four-byte slot in block 4 and ties its address to the current image position, without
// consuming any image bytes. With the block at 0x1235 the size is rounded up to 0x1238, the
// address returned is 0x40001238 and the size ends at 0x123C.
std::uint32_t zone_insert_slot(ZoneReader& r) {
  zone_push_block(r, 4);
  std::uint32_t& size = r.block_sizes[4];
  size = (size + 3) & ~3u;
  std::uint32_t addr = 0x40000000u | size;
  r.position_map.set(addr, r.position);
  size += 4;
  zone_pop_block(r);
  return addr;
}

std::optional<std::uint64_t> zone_position_of(const ZoneReader& r, ZonePointer p) {
  if (p.kind != PointerKind::Reference) return std::nullopt;
  return r.position_map.find(p.address());
}

// Having no value covers two cases, a null pointer and a reference to an address never registered,
// and the caller cannot tell them apart. Inline and insert data is consumed at the current
// position; a reference is read in place and leaves the position and block sizes alone.
base::Result<std::optional<std::span<const std::uint8_t>>> zone_read_array_at(ZoneReader& r, ZonePointer p,
                                                                             std::uint32_t alignment,
                                                                             std::uint64_t size, std::uint64_t count) {
  using Out = std::optional<std::span<const std::uint8_t>>;
  switch (p.kind) {
    case PointerKind::Null:
      return Out();
    case PointerKind::Inline:
    case PointerKind::Insert: {
      ZoneArray a = TW_TRY(zone_read_array(r, alignment, size, count));
      return Out(a.bytes);
    }
    case PointerKind::Reference: {
      auto pos = zone_position_of(r, p);
      if (!pos) return Out();
      std::uint64_t total = 0;
      // A reference that claims more than the image holds is the zone's
      // fault, so it is an error rather than a stop.
      const bool overflow = __builtin_mul_overflow(size, count, &total);
      // The outcome is ignored on purpose: the wait may extend r.image, and the test below then
      // judges the range and words the error. An overflowed total is not waited for, as it says
      // nothing of the real length.
      if (!overflow) (void)detail::zone_await(r, *pos, total);
      if (overflow || *pos > r.image.size() || total > r.image.size() - *pos)
        return base::fail(fmt::format("array of {} x {} bytes at {} runs past the end of the zone", count, size,
                                      hex(*pos)));
      return Out(r.image.subspan(*pos, total));
    }
  }
  return Out();
}

void zone_remember_value(ZoneReader& r, bool reusable, std::uint32_t block, std::uint32_t offset,
                         const GenericValue& value) {
  if (!reusable || !is_addressable_block(block)) return;
  // A later value at the same address replaces the earlier one, so a lookup finds the latest.
  r.reuse_map.insert_or_assign(zone_address(block, offset), value);
}

std::uint8_t rec_u8(std::span<const std::uint8_t> rec, std::size_t at) {
  TW_ASSERT(at < rec.size());
  return rec[at];
}
std::uint16_t rec_u16(std::span<const std::uint8_t> rec, std::size_t at) { return base::load_le<std::uint16_t>(rec, at); }
std::int32_t rec_i32(std::span<const std::uint8_t> rec, std::size_t at) { return base::load_le<std::int32_t>(rec, at); }
std::uint64_t rec_u64(std::span<const std::uint8_t> rec, std::size_t at) { return base::load_le<std::uint64_t>(rec, at); }
float rec_f32(std::span<const std::uint8_t> rec, std::size_t at) { return base::load_le<float>(rec, at); }
// Dividing avoids an overflow in i * size and refuses a partial last element: 20 bytes of 8-byte
// elements allow 0 and 1 but not 2. A size of zero gives an empty span for any index.
std::span<const std::uint8_t> rec_element(std::span<const std::uint8_t> slice, std::size_t i, std::size_t size) {
  TW_ASSERT(size == 0 || (i < slice.size() / size));
  return slice.subspan(i * size, size);
}
std::string rec_text(std::span<const std::uint8_t> rec, std::size_t at, std::size_t n) {
  TW_ASSERT(at + n <= rec.size());
  return lossy_until_nul(rec.subspan(at, n));
}

namespace {
template <std::size_t N>
RecBytes<N> bytes_at(std::span<const std::uint8_t> rec, std::size_t at) {
  TW_ASSERT(at + N <= rec.size());
  RecBytes<N> out;
  std::memcpy(out.data(), rec.data() + at, N);
  return out;
}
}  // namespace

std::vector<std::uint16_t> collect_u16(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<std::uint16_t>(s, 2, [](auto rec) { return rec_u16(rec, 0); }, r);
}
std::vector<std::uint32_t> collect_u32(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<std::uint32_t>(s, 4, [](auto rec) { return rec_u32(rec, 0); }, r);
}
std::vector<std::uint64_t> collect_u64(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<std::uint64_t>(s, 8, [](auto rec) { return rec_u64(rec, 0); }, r);
}
// These records are packed: 6 bytes each, where a C++ struct of a 4-byte and a 2-byte member would
// normally be padded to 8. They are therefore read field by field and never copied over as
// structs.
std::vector<U32U16> collect_u32_u16(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<U32U16>(s, 6, [](auto rec) { return U32U16{rec_u32(rec, 0), rec_u16(rec, 4)}; }, r);
}
// The 8-byte value starts at offset 4 and the records follow each other every 12 bytes.
std::vector<U32U64> collect_u32_u64(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<U32U64>(s, 12, [](auto rec) { return U32U64{rec_u32(rec, 0), rec_u64(rec, 4)}; }, r);
}
std::vector<U32U32U64> collect_u32_u32_u64(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<U32U32U64>(
      s, 16, [](auto rec) { return U32U32U64{rec_u32(rec, 0), rec_u32(rec, 4), rec_u64(rec, 8)}; }, r);
}
namespace {
Vec3f vec3_of(std::span<const std::uint8_t> rec, std::size_t at) {
  return {rec_f32(rec, at), rec_f32(rec, at + 4), rec_f32(rec, at + 8)};
}
}  // namespace

std::vector<ClipPlane> collect_planes(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::clip_map::plane;
  return collect_records<ClipPlane>(
      s, l::kSize, [](auto rec) { return ClipPlane{vec3_of(rec, l::kNormal), rec_f32(rec, l::kDist)}; }, r);
}
// Takes the bytes of the model record itself, where the entries start at kLods, and not a slice of
// entries. The last entry needs only its own 8 bytes and not a full stride: if the entries began
// at 40 with a stride of 28, a slice of 104 bytes would hold (104 - 40 - 8) / 28 + 1 = 3 of them.
std::vector<ModelLod> collect_model_lods(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::xmodel::lod;
  constexpr std::size_t kEntry = 8;
  const std::size_t first = layout::xmodel::kLods;
  // Entry i reads bytes [first + stride i, first + stride i + 8): only the entries whose bytes lie in the slice.
  const std::size_t entries = s.size() >= first + kEntry ? (s.size() - first - kEntry) / l::kStride + 1 : 0;
  std::vector<ModelLod> out;
  // Without this return, entries - r.first would wrap for a range that starts past the end, and
  // the loop would read outside the slice.
  if (r.first >= entries) return out;
  const std::size_t n = std::min(entries - r.first, r.count);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = first + (r.first + i) * l::kStride;
    out.push_back({rec_f32(s, at + l::kDist), rec_u16(s, at + l::kSurfaceCount), rec_u16(s, at + l::kFirstSurface)});
  }
  return out;
}
std::vector<WorldModel> collect_world_models(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::gfx_world::model;
  return collect_records<WorldModel>(s, l::kSize, [](auto m) {
    return WorldModel{vec3_of(m, l::kMins), vec3_of(m, l::kMaxs), rec_u16(m, l::kSurfaceCount),
                      rec_u16(m, l::kFirstSurface)};
  }, r);
}
std::vector<ClipAabbTree> collect_aabb_trees(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::clip_map::aabb_tree;
  return collect_records<ClipAabbTree>(s, l::kSize, [](auto a) {
    return ClipAabbTree{vec3_of(a, l::kOrigin), vec3_of(a, l::kHalfSize), rec_u16(a, l::kMaterialIndex),
                        rec_u16(a, l::kChildCount), rec_i32(a, l::kChildren)};
  }, r);
}
std::vector<MaterialConstant> collect_material_constants(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::material::constant;
  return collect_records<MaterialConstant>(s, l::kSize, [](auto rec) {
    return MaterialConstant{rec_u32(rec, l::kNameHash), rec_text(rec, l::kName, l::kNameLength),
                            {rec_f32(rec, l::kLiteral), rec_f32(rec, l::kLiteral + 4), rec_f32(rec, l::kLiteral + 8),
                             rec_f32(rec, l::kLiteral + 12)}};
  }, r);
}
std::vector<ClipMaterial> collect_clip_materials(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::clip_map::material;
  return collect_records<ClipMaterial>(s, l::kSize, [](auto m) {
    return ClipMaterial{rec_text(m, l::kName, l::kNameLength), rec_i32(m, l::kSurfaceFlags),
                        rec_i32(m, l::kContentFlags)};
  }, r);
}
std::vector<ClipSubModel> collect_sub_models(std::span<const std::uint8_t> s, RecordRange r) {
  namespace l = layout::clip_map::sub_model;
  return collect_records<ClipSubModel>(s, l::kSize, [](auto m) {
    return ClipSubModel{vec3_of(m, l::kMins),        vec3_of(m, l::kMaxs),      rec_f32(m, l::kRadius),
                        rec_i32(m, l::kLeafBrushNode), rec_u16(m, l::kFirstAabb), rec_u16(m, l::kAabbCount)};
  }, r);
}
std::vector<ColourTriples> collect_light_grid_colours(std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<ColourTriples>(s, layout::gfx_world::light_grid_colors::kSize, [](auto rec) {
    ColourTriples out;
    // Triple i takes bytes 3i to 3i + 2, so triple 2 is bytes 6, 7 and 8. The record must hold
    // them all, or bytes_at stops on its assertion.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes_at<3>(rec, 3 * i);
    return out;
  }, r);
}
// Each record is an index into the reader's script strings, which must be filled by then. An index
// past the table gives an empty string and not an error, so the results still match the records
// one for one.
std::vector<std::string> collect_script_strings(const ZoneReader& zr, std::span<const std::uint8_t> s, RecordRange r) {
  return collect_records<std::string>(s, 2, [&](auto rec) {
    std::uint16_t i = rec_u16(rec, 0);
    return i < zr.script_strings.size() ? zr.script_strings[i] : std::string();
  }, r);
}
// The name is made once and given to every struct. Each struct gets its own copy of its bytes, so
// the result does not depend on the slice staying alive.
std::vector<GenericStruct> collect_raw_structs(std::span<const std::uint8_t> s, std::size_t size, std::string_view type,
                                               RecordRange r) {
  const GenericName name(type);
  return collect_records<GenericStruct>(s, size, [&](auto rec) {
    return GenericStruct{name, std::vector<std::uint8_t>(rec.begin(), rec.end()), {}, {}};
  }, r);
}

void zone_trace(const ZoneReader& r, const std::string& line) {
  if (!r.trace) return;
  std::fputs(line.c_str(), stderr);
}

namespace {
// What a read reads: a whole image, which `owned` (when given) holds and
// the zone's storage may take, or one still inflating in `stream`.
struct ZoneSource {
  std::span<const std::uint8_t> image;
  // Empty when the caller keeps the image itself. read_zone may move it into the storage, so it is
  // not to be relied on afterwards.
  std::shared_ptr<const ZoneImage> owned;
  ZoneStream* stream = nullptr;
  // Sixteen times the file's size, capped at the caller's limit: 10 MiB of file gives 160 MiB. It
  // only sizes reservations, so a wrong guess does not change what is read.
  std::size_t expected_size = 0;  // a stream's guess, for the room made at the start
  bool borrows_image = false;     // set for a stream: the values borrow from its image
};
using StructReader = base::Result<GenericStruct> (*)(ZoneReader&, std::string_view type);
base::Result<Zone> read_zone(ZoneSource& source, const zone::schema::Schema* schema, StructReader asset_struct_reader);
}  // namespace

base::Result<Zone> drelk_read_zone(std::span<const std::uint8_t> image) { return drelk_read_zone_with(image, nullptr); }

base::Result<Zone> drelk_read_zone(ZoneImage&& image) {
  auto owned = std::make_shared<const ZoneImage>(std::move(image));
  // The span points into the image that `owned` holds, so it stays valid through the read. If the
  // storage does not adopt the image, it is destroyed when this function returns.
  ZoneSource source{owned->bytes(), owned};
  return read_zone(source, nullptr, nullptr);
}

std::expected<Zone, ZoneOpenError> drelk_open_zone(std::span<const std::uint8_t> file, std::uint64_t max_out) {
  return zone_open_in_chunks(file, ZoneStream::kChunk, max_out);
}

// Reads the zone while it inflates. The flag in the error tells the two kinds of failure apart:
// true for unpacking the file, false for reading the zone inside it.
std::expected<Zone, ZoneOpenError> zone_open_in_chunks(std::span<const std::uint8_t> file, std::size_t chunk,
                                                       std::uint64_t max_out) {
  auto stream = drelk_stream_fastfile(file, max_out, chunk);
  if (!stream) return std::unexpected(ZoneOpenError{true, std::move(stream).error()});
  ZoneStream& feed = **stream;
  // Deflate rarely packs a zone more than sixteenfold; a guess too large
  // costs only address space.
  ZoneSource source{{feed.data(), 0}, nullptr, &feed, std::min<std::uint64_t>(file.size() * 16ull, max_out)};
  auto zone = read_zone(source, nullptr, nullptr);
  // The inflation's errors come first, as when the whole image is inflated
  // before it is read.
  auto image = feed.finish();
  if (!image) return std::unexpected(ZoneOpenError{true, std::move(image).error()});
  if (!zone) return std::unexpected(ZoneOpenError{false, std::move(zone).error()});
  // The values read so far point into the image, which would otherwise be destroyed on return.
  // Adoption has to wait until here because the image is whole only after finish().
  if (source.borrows_image) {
    auto owned = std::make_shared<const ZoneImage>(std::move(*image));
    zone->storage->adopt_image(owned->bytes(), owned);
  }
  return std::move(*zone);
}

std::expected<Zone, ZoneOpenError> drelk_load_zone(const std::filesystem::path& path) {
  auto bytes = read_fastfile_bytes(path);
  if (!bytes) return std::unexpected(ZoneOpenError{true, std::move(bytes).error()});
  auto zone = drelk_open_zone(*bytes);
  // Only unpacking errors get the path put in front of them; errors in the zone's own data are
  // returned as they are.
  if (!zone && zone.error().decoding)
    return std::unexpected(ZoneOpenError{
        true, base::Error("decompressing " + base::utf8_lossy(path.native()), std::move(zone.error().error))});
  return zone;
}

base::Result<Zone> drelk_read_zone_with(std::span<const std::uint8_t> image, const zone::schema::Schema* schema) {
  return drelk_read_zone_via(image, schema, nullptr);
}

base::Result<Zone> drelk_read_zone_via(std::span<const std::uint8_t> image, const zone::schema::Schema* schema,
                                       base::Result<GenericStruct> (*asset_struct_reader)(ZoneReader&,
                                                                                          std::string_view type)) {
  // No owner is given, so if the storage adopts the image it makes its own copy.
  ZoneSource source{image, nullptr};
  return read_zone(source, schema, asset_struct_reader);
}

namespace {
// A read that fails gives an error and no zone. An asset type that cannot be read at the top level
// instead ends the loop, and the assets read before it are returned together with a stop reason.
base::Result<Zone> read_zone(ZoneSource& source, const zone::schema::Schema* schema, StructReader asset_struct_reader) {
  ZoneReader r(source.image, schema);
  r.stream = source.stream;
  // The fixed header takes 60 bytes. Once they are there, the reads at 44, 48 and 52 are in range,
  // and the data after the header starts at 60.
  if (!detail::zone_await(r, 0, 60)) return base::fail("zone too small");
  const std::span<const std::uint8_t> image = r.image;  // the header, at least
  const std::size_t expected_size = source.stream ? source.expected_size : image.size();
  // The zone keeps what is walked from the image in one storage.
  GenericStorageRef storage = GenericStorage::make();
  r.storage = storage;
  r.asset_struct_reader = asset_struct_reader;
  // Registrations follow the data: the virtual block, where walks put most
  // of it, registers a text or struct for every twenty bytes or so of the
  // image, the others far fewer. Room made for them at once spares the
  // copies of growing lists.
  r.position_map.reserve(std::min<std::size_t>(expected_size / 64, 1u << 20));
  // Both limits are met at the same expected size: for 64 MiB, a sixteenth is 1 << 22 and a
  // sixty-fourth is 1 << 20. Larger images reserve no more than that.
  r.position_map.reserve_block(4, std::min<std::size_t>(expected_size / 16, 1u << 22));
  const std::uint32_t script_count = rec_u32(image, 44);
  const std::uint32_t script_word = rec_u32(image, 48);
  const std::uint32_t asset_count = rec_u32(image, 52);
  r.position = 60;
  r.trace = base::env_present("DRELK_TRACE");

  // These two words mark data that follows inline. With any other word the table stays empty,
  // whatever the count says.
  if (script_word == 0xFFFFFFFFu || script_word == 0xFFFFFFFEu) {
    // All the pointer words come first and their texts follow in the same order. The read also
    // proves that the count fits the image before room is reserved for that many strings.
    ZoneArray words = TW_TRY(zone_read_array(r, 4, 4, script_count));
    r.script_strings.reserve(script_count);
    for (std::uint32_t i = 0; i < script_count; ++i) {
      auto s = TW_TRY(zone_read_string(r, decode_zone_pointer(words.bytes, i * 4u)));
      // A null entry still takes its place as an empty string; skipping it would shift the index
      // of every string after it.
      r.script_strings.push_back(s ? std::move(*s) : std::string());
    }
  }
  ZoneArray list = TW_TRY(zone_read_array(r, 4, 8, asset_count));
  r.asset_map.reserve_block(list.block, std::min<std::size_t>(list.bytes.size() / 8, 1u << 22));
  // When every listed asset is read through the schema, their values keep
  // most of the image: the storage takes one copy of it for them to borrow
  // from, instead of a copy of each piece they keep.
  bool all_schema_read = asset_count > 0 && list.bytes.size() / 8 == asset_count;
  // A single asset that is hand-read, has no schema type or has a number above 32 turns the shared
  // image off for the whole zone.
  for (std::uint32_t i = 0; all_schema_read && i < asset_count; ++i) {
    const std::uint32_t type = rec_u32(list.bytes, i * 8u);
    all_schema_read = type <= 32 && !is_hand_read_asset(type) && !schema_type_of_asset(type).empty();
  }
  if (all_schema_read && source.stream) {
    source.borrows_image = true;  // the storage takes the image once it is whole
    r.image_in_storage = true;
  } else if (all_schema_read) {
    // This comes before the first asset is read, so that what the assets keep points into the
    // storage's bytes. The list's own bytes stay valid, because the earlier image outlives this
    // call.
    r.image = source.owned ? storage->adopt_image(r.image, std::move(source.owned)) : storage->adopt_image(r.image);
    r.image_in_storage = true;
  }

  Zone zone;
  zone.declared_asset_count = asset_count;
  zone.top_level.reserve(asset_count);
  r.assets.reserve(std::min<std::size_t>(asset_count, list.bytes.size() / 8));
  for (std::uint32_t i = 0; i < asset_count; ++i) {
    // The list holds 8 bytes per asset (its read took all of them).
    const std::uint32_t type = base::load_le<std::uint32_t>(list.bytes.data() + i * 8ull);
    const std::uint32_t word = base::load_le<std::uint32_t>(list.bytes.data() + i * 8ull + 4);
    // The list gives no length for an asset, so one that cannot be read cannot be skipped either:
    // where the next begins is unknown, and the loop has to end. assets_read then stays below
    // declared_asset_count.
    if (type > 32) {
      zone.stop_reason = fmt::format("asset #{}: invalid type {}", i, type);
      break;
    }
    // One bit per type: type 3 is read at the top level only if bit 3 of the mask, value 8, is
    // set.
    if (((kTopLevelMask >> type) & 1) == 0) {
      zone.stop_reason = fmt::format("asset #{}: unsupported type {}", i, asset_type_name(type));
      break;
    }
    // Kept because the read moves the position, and both the error and the trace name where the
    // asset began.
    const std::uint64_t start = r.position;
    // Entry i holds the type at 8i and the pointer word at 8i + 4, so the word of asset 2 lies at
    // offset 20 of the list. Its slot is handed on along with the decoded pointer.
    const std::uint32_t slot = list.slot(8ull * i + 4);
    const std::size_t assets_before = r.trace ? r.assets.size() : 0;
    auto link = drelk_read_asset(r, decode_zone_pointer(word), type, true, slot);
    if (!link)
      return base::fail(base::Error(fmt::format("loading top-level asset #{} ({}) at zone offset {}", i,
                                                asset_type_name(type), hex(start)),
                                    std::move(link).error()));
    if (r.trace) {
      // A name is printed only if the read added to r.assets; a link to an asset read earlier
      // leaves it blank.
      std::string name =
          link->index && r.assets.size() > assets_before ? asset_name(r.assets[*link->index]) : std::string();
      zone_trace(r, fmt::format("#{:>4} {} @ {}..{} {} unresolved {}/{} virt {}\n", i, asset_type_name(type), hex(start),
                                hex(r.position), name, r.unresolved_pointers, r.unresolved_strings,
                                hex(r.block_sizes[4])));
    }
    zone.top_level.push_back({type, *link});
    ++zone.assets_read;
  }
  // Moved out only after the last asset, since collect_script_strings looks strings up in the
  // reader while assets are being read.
  zone.script_strings = std::move(r.script_strings);
  zone.assets = std::move(r.assets);
  zone.unresolved_pointers = r.unresolved_pointers;
  zone.unresolved_strings = r.unresolved_strings;
  zone.block_sizes = r.block_sizes;
  // The zone has to hold the storage, because its values may borrow their bytes from there.
  zone.storage = std::move(storage);
  return zone;
}
}  // namespace

}  // namespace drelk
