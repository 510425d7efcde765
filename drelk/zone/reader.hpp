#pragma once
// The zone image reader's state and primitives. Every walk over a zone image
// (the hand-written ones and the schema-driven one) reads through these.
//
// Blocks: 0 temp (stack-like), 1-3 runtime (not in the image: taking bytes
// only grows the block), 4 virtual (current at the start, holds the insert
// slots), 5-8 present. Blocks 4 to 8 register addresses (block << 28 | offset)
// that later references name.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk {

enum class PointerKind : std::uint8_t { Null, Inline, Insert, Reference };

// The address an offset of an addressable block registers under, as
// reference pointer words name it.
inline constexpr std::uint32_t zone_address(std::uint32_t block, std::uint32_t offset) {
  return (block << 28) | offset;
}

struct ZonePointer {
  PointerKind kind = PointerKind::Null;
  std::uint32_t block = 0;   // Reference only
  std::uint32_t offset = 0;  // Reference only
  std::uint32_t address() const { return zone_address(block, offset); }
  bool is_inline() const { return kind == PointerKind::Inline || kind == PointerKind::Insert; }
};

// Inline: every pointer of every walk goes through these.
inline ZonePointer decode_zone_pointer(std::uint32_t word) {
  if (word == 0) return {PointerKind::Null, 0, 0};
  if (word == 0xFFFFFFFFu) return {PointerKind::Inline, 0, 0};
  if (word == 0xFFFFFFFEu) return {PointerKind::Insert, 0, 0};
  const std::uint32_t v = word - 1;
  return {PointerKind::Reference, v >> 28, v & 0x0FFFFFFFu};
}
// The pointer word at `offset` of a raw record (the walk's own offsets).
inline ZonePointer decode_zone_pointer(std::span<const std::uint8_t> record, std::size_t offset) {
  return decode_zone_pointer(base::load_le<std::uint32_t>(record, offset));
}

inline constexpr bool is_runtime_block(std::uint32_t b) { return b >= 1 && b <= 3; }
inline constexpr bool is_addressable_block(std::uint32_t b) { return b >= 4 && b <= 8; }

struct Aligned {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;  // the aligned block offset
  std::uint32_t address() const { return zone_address(block, offset); }
};

struct ZoneArray {
  std::uint32_t block = 0;
  std::uint64_t position = 0;  // before the take
  std::uint32_t offset = 0;    // aligned block offset
  std::span<const std::uint8_t> bytes;
  // Slot address of a pointer at `at` within the array, and whether it may be registered.
  std::uint32_t slot(std::uint64_t at) const { return zone_address(block, static_cast<std::uint32_t>(offset + at)); }
  bool addressable() const { return is_addressable_block(block); }
};

// Values by registered address (image positions, asset indices).
// Registration follows each block's growth, so addresses mostly arrive in
// increasing order: those are appended to a sorted list per top four
// address bits (a lookup is a binary search); any other goes to a hash map
// that lookups ask first. A later registration of an address replaces the
// earlier one.
template <class V>
class ZoneAddressMap {
 public:
  // Inline where it appends (nearly always), once per text and array read.
  [[gnu::always_inline]] void set(std::uint32_t address, V value) {
    auto& list = sorted_[address >> 28];
    if (list.empty() || list.back().first < address) [[likely]] {
      list.emplace_back(address, value);
    } else {
      set_again_or_out_of_order(list, address, value);
    }
  }
  std::optional<V> find(std::uint32_t address) const {
    if (!others_.empty())
      if (auto it = others_.find(address); it != others_.end()) return it->second;
    const auto& list = sorted_[address >> 28];
    auto it = std::lower_bound(list.begin(), list.end(), address,
                               [](const std::pair<std::uint32_t, V>& e, std::uint32_t a) { return e.first < a; });
    if (it == list.end() || it->first != address) return std::nullopt;
    return it->second;
  }
  void reserve(std::size_t n) {
    for (std::uint32_t b = 4; b <= 8; ++b) sorted_[b].reserve(n / 4);
  }
  // Room for `n` registrations in one block (the block most data goes to).
  void reserve_block(std::uint32_t block, std::size_t n) { sorted_[block & 15].reserve(n); }

 private:
  [[gnu::noinline]] void set_again_or_out_of_order(std::vector<std::pair<std::uint32_t, V>>& list,
                                                   std::uint32_t address, V value) {
    if (list.back().first == address) {
      list.back().second = value;
    } else {
      others_.insert_or_assign(address, value);
    }
  }
  std::array<std::vector<std::pair<std::uint32_t, V>>, 16> sorted_;
  std::unordered_map<std::uint32_t, V> others_;
};
using ZonePositionMap = ZoneAddressMap<std::uint64_t>;

struct ZoneReader {
  // Reads with the base game's embedded schema unless another is given.
  explicit ZoneReader(std::span<const std::uint8_t> image_bytes, const zone::schema::Schema* schema_in = nullptr);

  std::span<const std::uint8_t> image;
  // An image still being inflated: `image` is the part ready so far, and a
  // read past it waits for more (detail::zone_await) before it fails.
  ZoneStream* stream = nullptr;
  const zone::schema::Schema* schema;
  std::shared_ptr<const zone::schema::ReadPlan> own_plan;  // for a schema that carries none
  std::uint64_t position = 44;
  std::uint32_t current_block = 4;
  std::array<std::uint32_t, 9> block_sizes{};
  std::vector<std::uint32_t> block_stack;
  std::vector<std::uint32_t> temp_stack;
  ZonePositionMap position_map;
  // Asset indices by the address of the slot that named them.
  ZoneAddressMap<std::uint32_t> asset_map;
  std::unordered_map<std::uint32_t, GenericValue> reuse_map;
  // Where the schema-driven walk keeps its values; made on first use.
  // `image_in_storage`: the image is the storage's own copy, so raw bytes
  // may borrow from it.
  GenericStorageRef storage;
  bool image_in_storage = false;
  // Material texture tables read so far, by address, for later references.
  std::unordered_map<std::uint32_t, std::vector<MaterialTexture>> texture_lists;
  std::uint64_t unresolved_pointers = 0;
  std::uint64_t unresolved_strings = 0;
  std::vector<ZoneAsset> assets;
  std::vector<std::string> script_strings;
  bool trace = false;

  // Guards against input that nests data without end, and against copies of
  // shared data that would outgrow what the zone could hold.
  std::uint32_t depth = 0;
  std::uint64_t copy_budget = 0;

  // Reads the struct of a schema-read asset; null means the schema-driven
  // reader of this library (tests put a second reader here to compare).
  base::Result<GenericStruct> (*asset_struct_reader)(ZoneReader&, std::string_view type) = nullptr;
};

inline constexpr std::uint32_t kMaxZoneDepth = 192;

// Raises the reader's nesting depth for one scope; too deep is an error.
class ZoneDepth {
 public:
  explicit ZoneDepth(ZoneReader& r) : r_(r) { ++r_.depth; }
  ~ZoneDepth() { --r_.depth; }
  base::Result<void> check() const {
    if (r_.depth > kMaxZoneDepth) [[unlikely]]
      return too_deep();
    return {};
  }
  ZoneDepth(const ZoneDepth&) = delete;
  ZoneDepth& operator=(const ZoneDepth&) = delete;

 private:
  static base::Result<void> too_deep();
  ZoneReader& r_;
};

namespace detail {
[[gnu::noinline]] base::Error read_past_end(const ZoneReader& r, std::uint64_t n);
// With an image still being inflated, waits until `n` bytes from `from` are
// ready or the inflation has ended; whether they are in the image. Without
// one, whether they are.
[[gnu::noinline]] bool zone_await(ZoneReader& r, std::uint64_t from, std::uint64_t n);
// Waits for the whole image (nothing to wait for without a stream).
void zone_await_all(ZoneReader& r);
}  // namespace detail
// Inline: every struct, array and text of a walk is taken through this.
inline base::Result<std::span<const std::uint8_t>> zone_take_bytes(ZoneReader& r, std::uint64_t n) {
  r.block_sizes[r.current_block] += static_cast<std::uint32_t>(n);
  if (is_runtime_block(r.current_block)) return std::span<const std::uint8_t>();
  if (n > r.image.size() || r.position > r.image.size() - n) [[unlikely]]
    if (!detail::zone_await(r, r.position, n)) return std::unexpected(detail::read_past_end(r, n));
  auto out = r.image.subspan(r.position, n);
  r.position += n;
  return out;
}
// Inline: every struct, array and text of a walk is aligned through this.
inline Aligned zone_align(ZoneReader& r, std::uint32_t a) {
  if (a == 0) a = 1;
  std::uint32_t& size = r.block_sizes[r.current_block];
  size = (size + a - 1) & ~(a - 1);
  if (is_addressable_block(r.current_block)) r.position_map.set(zone_address(r.current_block, size), r.position);
  return {r.current_block, r.position, size};
}
namespace detail {
base::Result<ZoneArray> zone_read_array_checked(ZoneReader& r, std::uint32_t alignment, std::uint64_t size,
                                                std::uint64_t count);
}  // namespace detail
// `count` elements of `size` bytes, aligned; an error when they run past the
// image's end. Inline where they lie in the image (nearly always): every
// struct behind a pointer is read through this.
[[gnu::always_inline]] inline base::Result<ZoneArray> zone_read_array(ZoneReader& r, std::uint32_t alignment,
                                                                      std::uint64_t size, std::uint64_t count) {
  std::uint64_t total = 0;
  if (!__builtin_mul_overflow(size, count, &total) && !is_runtime_block(r.current_block) &&
      r.position <= r.image.size() && total <= r.image.size() - r.position) [[likely]] {
    const Aligned a = zone_align(r, alignment);
    // zone_take_bytes's work, its checks made above (through it the reads
    // of sound aliases take 2% more instructions).
    r.block_sizes[r.current_block] += static_cast<std::uint32_t>(total);
    const auto bytes = r.image.subspan(r.position, total);
    r.position += total;
    return ZoneArray{a.block, a.position, a.offset, bytes};
  }
  return detail::zone_read_array_checked(r, alignment, size, count);
}
base::Result<ZoneArray> zone_read_array_in_block(ZoneReader& r, std::uint32_t block, std::uint32_t alignment,
                                                 std::uint64_t size, std::uint64_t count);
base::Result<std::optional<std::string>> zone_read_string(ZoneReader& r, ZonePointer p);
namespace detail {
// The length of the text at `p` (its bytes before the first NUL among the
// `n` there; nullopt without one) and whether those bytes are all ASCII,
// found in one pass a word at a time.
[[gnu::always_inline]] inline std::optional<std::size_t> text_length(const std::uint8_t* p, std::size_t n, bool& ascii) {
  static_assert(std::endian::native == std::endian::little, "the first zero byte is the lowest");
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t seen = 0;  // the bytes before the NUL, or'ed together
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while they lie in the range: their zero bytes
  // and high bits as masks.
  unsigned high = 0;  // the high bits of the bytes so far
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const auto top = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (zero) {
      const auto before = static_cast<unsigned>(std::countr_zero(zero));
      high |= top & ((1u << before) - 1);
      ascii = high == 0;
      return i + before;
    }
    high |= top;
  }
  if (high) seen = kHigh;
#endif
  for (; n - i >= 8; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Its lowest set bit marks the first zero byte (higher ones may be false).
    if (const std::uint64_t zero = (w - kOnes) & ~w & kHigh) {
      const unsigned before = static_cast<unsigned>(std::countr_zero(zero)) & ~7u;
      if (before) seen |= w & (~0ull >> (64 - before));
      ascii = (seen & kHigh) == 0;
      return i + before / 8;
    }
    seen |= w;
  }
  std::uint8_t tail = 0;
  for (; i < n; ++i) {
    if (p[i] == 0) {
      ascii = (seen & kHigh) == 0 && (tail & 0x80) == 0;
      return i;
    }
    tail |= p[i];
  }
  return std::nullopt;
}

}  // namespace detail
// The text an inline (or insert) pointer leads to, taken as
// zone_read_string_view takes it, when it is plain ASCII ending in the
// image (most are); otherwise nullopt, with nothing taken. Inline: texts
// are read by the thousand.
[[gnu::always_inline]] inline std::optional<std::string_view> zone_take_ascii_text(ZoneReader& r) {
  if (r.position >= r.image.size()) return std::nullopt;
  const std::uint8_t* p = r.image.data() + r.position;
  bool ascii = false;
  const std::optional<std::size_t> len = detail::text_length(p, r.image.size() - r.position, ascii);
  if (!len || !ascii) return std::nullopt;
  if (is_addressable_block(r.current_block))
    r.position_map.set(zone_address(r.current_block, r.block_sizes[r.current_block]), r.position);
  r.block_sizes[r.current_block] += static_cast<std::uint32_t>(*len + 1);
  if (!is_runtime_block(r.current_block)) r.position += *len + 1;
  return std::string_view(reinterpret_cast<const char*>(p), *len);
}
// The same read without making a string: the image's bytes when they are
// valid UTF-8, else their lossy form kept in `lossy` (the view is valid
// while both are).
base::Result<std::optional<std::string_view>> zone_read_string_view(ZoneReader& r, ZonePointer p,
                                                                    std::string& lossy);
void zone_push_block(ZoneReader& r, std::uint32_t block);
void zone_pop_block(ZoneReader& r);
std::uint32_t zone_insert_slot(ZoneReader& r);
std::optional<std::uint64_t> zone_position_of(const ZoneReader& r, ZonePointer p);
// Inline/Insert: read here. Reference: the registered bytes, nothing taken.
// Null or unregistered: none.
base::Result<std::optional<std::span<const std::uint8_t>>> zone_read_array_at(ZoneReader& r, ZonePointer p,
                                                                             std::uint32_t alignment,
                                                                             std::uint64_t size, std::uint64_t count);
void zone_remember_value(ZoneReader& r, bool reusable, std::uint32_t block, std::uint32_t offset,
                         const GenericValue& value);
// Takes `bytes` from what copies of shared data may still make (a multiple
// of the image's size); an error past it.
base::Result<void> zone_spend_copy_budget(ZoneReader& r, std::uint64_t bytes);

// Raw record readers for the walks' own fixed offsets (a bad offset is a
// fault of the walk, not of the zone).
std::uint8_t rec_u8(std::span<const std::uint8_t> rec, std::size_t at);
std::uint16_t rec_u16(std::span<const std::uint8_t> rec, std::size_t at);
inline std::uint32_t rec_u32(std::span<const std::uint8_t> rec, std::size_t at) {
  return base::load_le<std::uint32_t>(rec, at);
}
std::int32_t rec_i32(std::span<const std::uint8_t> rec, std::size_t at);
std::uint64_t rec_u64(std::span<const std::uint8_t> rec, std::size_t at);
float rec_f32(std::span<const std::uint8_t> rec, std::size_t at);
std::span<const std::uint8_t> rec_element(std::span<const std::uint8_t> slice, std::size_t i, std::size_t size);
// A text field of at most n bytes at `at`, cut at the first NUL, lossy UTF-8.
std::string rec_text(std::span<const std::uint8_t> rec, std::size_t at, std::size_t n);
// A signed count: below 1 counts as 0.
inline std::uint64_t signed_count(std::int32_t v) { return v < 1 ? 0 : static_cast<std::uint64_t>(v); }

// Array collectors: typed entries, one per fixed-size record of a slice, for
// records [first, first + count) (count clamped to the records present).
struct RecordRange {
  std::size_t first = 0;
  std::size_t count = SIZE_MAX;
};
template <class T, class F>
std::vector<T> collect_records(std::span<const std::uint8_t> slice, std::size_t size, F&& make, RecordRange range = {}) {
  std::vector<T> out;
  if (size == 0) return out;
  std::size_t n = slice.size() / size;
  if (range.first >= n) return out;
  n = std::min(n - range.first, range.count);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(make(slice.subspan((range.first + i) * size, size)));
  return out;
}
template <std::size_t N>
using RecBytes = std::array<std::uint8_t, N>;
struct U32U16 {
  std::uint32_t a = 0;
  std::uint16_t b = 0;
};
struct U32U64 {
  std::uint32_t a = 0;
  std::uint64_t b = 0;
};
struct U32U32U64 {
  std::uint32_t a = 0, b = 0;
  std::uint64_t c = 0;
};
using ColourTriples = std::array<RecBytes<3>, 56>;

std::vector<std::uint16_t> collect_u16(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<std::uint32_t> collect_u32(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<std::uint64_t> collect_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U16> collect_u32_u16(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U64> collect_u32_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U32U64> collect_u32_u32_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
// Collectors of the hand-read kinds' records, each building the kind's own entry.
// Planes: 20-byte records, the normal and distance of their first 16 bytes.
std::vector<ClipPlane> collect_planes(std::span<const std::uint8_t> slice, RecordRange range = {});
// A model header's levels of detail: 8 bytes at 40 + 28 i, for the entries
// whose bytes lie in the slice.
std::vector<ModelLod> collect_model_lods(std::span<const std::uint8_t> header, RecordRange range = {});
// World brush models: 56-byte records, their bytes 24 to 51.
std::vector<WorldModel> collect_world_models(std::span<const std::uint8_t> slice, RecordRange range = {});
// Collision bounding-box trees: 32-byte records.
std::vector<ClipAabbTree> collect_aabb_trees(std::span<const std::uint8_t> slice, RecordRange range = {});
// Material constants: 32-byte records, a name of up to 12 bytes at 4.
std::vector<MaterialConstant> collect_material_constants(std::span<const std::uint8_t> slice, RecordRange range = {});
// Clip map materials: 72-byte records, a name of up to 64 bytes, then two flag words.
std::vector<ClipMaterial> collect_clip_materials(std::span<const std::uint8_t> slice, RecordRange range = {});
// Clip map sub-models: 72-byte records.
std::vector<ClipSubModel> collect_sub_models(std::span<const std::uint8_t> slice, RecordRange range = {});
// Light grid colours: 168-byte records of 56 colour triples.
std::vector<ColourTriples> collect_light_grid_colours(std::span<const std::uint8_t> slice, RecordRange range = {});
// Script strings by u16 index; an index out of range gives an empty string.
std::vector<std::string> collect_script_strings(const ZoneReader& r, std::span<const std::uint8_t> slice,
                                                RecordRange range = {});
// A GenericStruct per record: the type name, the record's bytes, no members.
std::vector<GenericStruct> collect_raw_structs(std::span<const std::uint8_t> slice, std::size_t size,
                                               std::string_view type, RecordRange range = {});

// drelk_open_zone with the inflater publishing `chunk` bytes at a time
// (tests: small chunks make every read meet the end of what is ready).
std::expected<Zone, ZoneOpenError> zone_open_in_chunks(std::span<const std::uint8_t> file, std::size_t chunk,
                                                       std::uint64_t max_out = kMaxZoneImageBytes);
// Reads a whole zone image with the given schema (null: the embedded one),
// schema-read asset structs through `asset_struct_reader` when it is given.
base::Result<Zone> drelk_read_zone_via(std::span<const std::uint8_t> image, const zone::schema::Schema* schema,
                                       base::Result<GenericStruct> (*asset_struct_reader)(ZoneReader&,
                                                                                          std::string_view type));

// Trace lines to standard error, switched on by DRELK_TRACE.
void zone_trace(const ZoneReader& r, const std::string& line);

}  // namespace drelk
