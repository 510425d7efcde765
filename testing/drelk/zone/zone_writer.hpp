#pragma once
// Writers of the base game's zone images and fastfiles, for tests and the
// sample install. The zone writer keeps the same block and alignment
// accounting as the reader: the stream carries no padding, alignment only
// moves the blocks' virtual offsets, so addresses agree by construction.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace testing::drelk {

inline constexpr std::uint32_t kNull = 0;
inline constexpr std::uint32_t kInline = 0xFFFFFFFFu;
inline constexpr std::uint32_t kInsert = 0xFFFFFFFEu;
// The pointer word of a reference to an address (block << 28 | offset).
inline constexpr std::uint32_t ref(std::uint32_t address) { return address + 1; }

struct AssetEntry {
  std::uint32_t type = 0;
  std::uint32_t pointer = kInline;
};

class ZoneWriter {
 public:
  ZoneWriter();

  // The header's lists. Call once each, script strings first; the asset
  // list must be written before any asset data.
  void script_strings(const std::vector<std::string>& strings);
  void script_strings_raw(std::uint32_t count, std::uint32_t pointer_word);
  // Writes the asset entries; returns the slot address of each entry's pointer.
  std::vector<std::uint32_t> asset_list(const std::vector<AssetEntry>& entries);
  void declare_asset_count(std::uint32_t count);  // overrides the count (for truncated lists)

  void push_block(std::uint32_t block);
  void pop_block();
  std::uint32_t current_block() const { return block_; }
  std::uint32_t block_size(std::uint32_t block) const { return sizes_[block]; }

  // Aligns the current block; returns the address the next data gets.
  std::uint32_t align(std::uint32_t alignment);
  // Data in the current block (written unless the block is a runtime one).
  std::uint32_t data(std::span<const std::uint8_t> bytes, std::uint32_t alignment = 1);
  // An inline string (no alignment); returns its address.
  std::uint32_t string(std::string_view s);
  // Reserves an insert slot in block 4; returns its address.
  std::uint32_t insert_slot();
  // Raw bytes with no accounting (for broken images).
  void raw(std::span<const std::uint8_t> bytes);

  std::vector<std::uint8_t> image() const;

 private:
  base::ByteWriter out_;
  std::array<std::uint32_t, 9> sizes_{};
  std::uint32_t block_ = 4;
  std::vector<std::uint32_t> stack_;
  std::vector<std::uint32_t> temp_;
  std::uint32_t asset_count_ = 0;
  bool count_forced_ = false;
};

// Builds a struct's bytes from member names through a schema (the embedded
// one by default), so the writer uses the reader's offsets.
class StructBytes {
 public:
  explicit StructBytes(std::string_view type);
  StructBytes& u8(std::string_view path, std::uint8_t v);
  StructBytes& u16(std::string_view path, std::uint16_t v);
  StructBytes& u32(std::string_view path, std::uint32_t v);
  StructBytes& i32(std::string_view path, std::int32_t v) { return u32(path, static_cast<std::uint32_t>(v)); }
  StructBytes& f32(std::string_view path, float v);
  StructBytes& ptr(std::string_view path, std::uint32_t word) { return u32(path, word); }
  // The byte offset of a member path ("a::b", "c[2]").
  std::uint32_t offset_of(std::string_view path) const;
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::vector<std::uint8_t>& mutable_bytes() { return bytes_; }

 private:
  std::string type_;
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t schema_size(std::string_view type);
std::uint32_t schema_align(std::string_view type);

// Fastfile containers around a zone image.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data, int level = 6);
std::vector<std::uint8_t> make_harnak_fastfile(std::span<const std::uint8_t> image, std::uint32_t version = 5);
// Signed container: header, then blocks of 8192 skipped bytes and up to 2 MiB of payload.
std::vector<std::uint8_t> make_sorrel_fastfile(std::span<const std::uint8_t> image, std::uint32_t version = 276);
std::vector<std::uint8_t> sorrel_container(std::span<const std::uint8_t> payload, std::uint32_t version = 276);

// Small whole-asset writers for the hand-read kinds, each writing the asset's
// data at the current position (the entry's pointer word must be inline).
void write_raw_file(ZoneWriter& w, std::string_view name, std::span<const std::uint8_t> bytes);
void write_map_ents(ZoneWriter& w, std::string_view name, std::string_view entity_text);
void write_game_world_mp(ZoneWriter& w, std::string_view name);
// A schema-read string table (no block rule: read in the caller's block).
void write_string_table(ZoneWriter& w, std::string_view name, int columns, const std::vector<std::string>& cells);
void write_localize_entry(ZoneWriter& w, std::string_view name, std::string_view value);

// Entity string text from (key, value) lists, one block per entity.
std::string build_entity_string(const std::vector<std::vector<std::pair<std::string, std::string>>>& entities);

}  // namespace testing::drelk
