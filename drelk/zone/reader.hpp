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
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk {

enum class PointerKind : std::uint8_t { Null, Inline, Insert, Reference };

struct ZonePointer {
  PointerKind kind = PointerKind::Null;
  std::uint32_t block = 0;   // Reference only
  std::uint32_t offset = 0;  // Reference only
  std::uint32_t address() const { return (block << 28) | offset; }
  bool is_inline() const { return kind == PointerKind::Inline || kind == PointerKind::Insert; }
};

ZonePointer decode_zone_pointer(std::uint32_t word);
// The pointer word at `offset` of a raw record (the walk's own offsets).
ZonePointer decode_zone_pointer(std::span<const std::uint8_t> record, std::size_t offset);

inline constexpr bool is_runtime_block(std::uint32_t b) { return b >= 1 && b <= 3; }
inline constexpr bool is_addressable_block(std::uint32_t b) { return b >= 4 && b <= 8; }

struct Aligned {
  std::uint32_t block = 0;
  std::uint64_t position = 0;
  std::uint32_t offset = 0;  // the aligned block offset
  std::uint32_t address() const { return (block << 28) | offset; }
};

struct ZoneArray {
  std::uint32_t block = 0;
  std::uint64_t position = 0;  // before the take
  std::uint32_t offset = 0;    // aligned block offset
  std::span<const std::uint8_t> bytes;
  // Slot address of a pointer at `at` within the array, and whether it may be registered.
  std::uint32_t slot(std::uint64_t at) const { return (block << 28) | static_cast<std::uint32_t>(offset + at); }
  bool addressable() const { return is_addressable_block(block); }
};

struct ZoneReader {
  // Reads with the base game's embedded schema unless another is given.
  explicit ZoneReader(std::span<const std::uint8_t> image_bytes, const zone::schema::Schema* schema_in = nullptr);

  std::span<const std::uint8_t> image;
  const zone::schema::Schema* schema;
  std::uint64_t position = 44;
  std::uint32_t current_block = 4;
  std::array<std::uint32_t, 9> block_sizes{};
  std::vector<std::uint32_t> block_stack;
  std::vector<std::uint32_t> temp_stack;
  std::unordered_map<std::uint32_t, std::uint64_t> position_map;
  std::unordered_map<std::uint32_t, std::uint32_t> asset_map;
  std::unordered_map<std::uint32_t, GenericValue> reuse_map;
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
};

// Raises the reader's nesting depth for one scope; too deep is an error.
class ZoneDepth {
 public:
  explicit ZoneDepth(ZoneReader& r) : r_(r) { ++r_.depth; }
  ~ZoneDepth() { --r_.depth; }
  base::Result<void> check() const;
  ZoneDepth(const ZoneDepth&) = delete;
  ZoneDepth& operator=(const ZoneDepth&) = delete;

 private:
  ZoneReader& r_;
};
inline constexpr std::uint32_t kMaxZoneDepth = 192;

base::Result<std::span<const std::uint8_t>> zone_take_bytes(ZoneReader& r, std::uint64_t n);
Aligned zone_align(ZoneReader& r, std::uint32_t alignment);
base::Result<ZoneArray> zone_read_array(ZoneReader& r, std::uint32_t alignment, std::uint64_t size, std::uint64_t count);
base::Result<ZoneArray> zone_read_array_in_block(ZoneReader& r, std::uint32_t block, std::uint32_t alignment,
                                                 std::uint64_t size, std::uint64_t count);
base::Result<std::optional<std::string>> zone_read_string(ZoneReader& r, ZonePointer p);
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

// Raw record readers for the walks' own fixed offsets (a bad offset is a
// fault of the walk, not of the zone).
std::uint8_t rec_u8(std::span<const std::uint8_t> rec, std::size_t at);
std::uint16_t rec_u16(std::span<const std::uint8_t> rec, std::size_t at);
std::uint32_t rec_u32(std::span<const std::uint8_t> rec, std::size_t at);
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
struct Head24Swapped {  // bytes 0-23, then the u64 at 24 with its halves swapped
  RecBytes<24> head{};
  std::uint64_t tail = 0;
};
struct U32Text12 {  // u32 at 0, a text of up to 12 bytes at 4, 16 bytes at 16
  std::uint32_t id = 0;
  std::string text;
  RecBytes<16> rest{};
};
struct Triple32 {  // (u32, u32, u64) at 0, u32 at 16, u64 at 20
  U32U32U64 head;
  std::uint32_t mid = 0;
  std::uint64_t tail = 0;
};
struct Reordered44 {  // bytes 20-35, bytes 0-15, u32 at 16, u64 at 36
  RecBytes<16> first{}, second{};
  std::uint32_t mid = 0;
  std::uint64_t tail = 0;
};
struct Text64U64 {
  std::string text;
  std::uint64_t value = 0;
};
struct Head28Pair {  // bytes 0-27, u32 at 64, u32 at 28
  RecBytes<28> head{};
  std::uint32_t at64 = 0, at28 = 0;
};
using ColourTriples = std::array<RecBytes<3>, 56>;

std::vector<std::uint16_t> collect_u16(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<std::uint32_t> collect_u32(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<std::uint64_t> collect_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U16> collect_u32_u16(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U64> collect_u32_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32U32U64> collect_u32_u32_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<RecBytes<16>> collect_first16_of20(std::span<const std::uint8_t> slice, RecordRange range = {});
// The 8 bytes at offset 40 counted from each 28-byte step (records that fit).
std::vector<RecBytes<8>> collect_step28_at40(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<RecBytes<28>> collect_bytes24to51_of56(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<RecBytes<32>> collect_copy32(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<Head24Swapped> collect_head24_swapped(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<U32Text12> collect_u32_text12(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<Triple32> collect_triple32(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<Reordered44> collect_reordered44(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<Text64U64> collect_text64_u64(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<Head28Pair> collect_head28_pair(std::span<const std::uint8_t> slice, RecordRange range = {});
std::vector<ColourTriples> collect_colour_triples(std::span<const std::uint8_t> slice, RecordRange range = {});
// Script strings by u16 index; an index out of range gives an empty string.
std::vector<std::string> collect_script_strings(const ZoneReader& r, std::span<const std::uint8_t> slice,
                                                RecordRange range = {});
// A GenericStruct per record: the type name, the record's bytes, no members.
std::vector<GenericStruct> collect_raw_structs(std::span<const std::uint8_t> slice, std::size_t size,
                                               std::string_view type, RecordRange range = {});

// Trace lines to standard error, switched on by DRELK_TRACE.
void zone_trace(const ZoneReader& r, const std::string& line);

}  // namespace drelk
