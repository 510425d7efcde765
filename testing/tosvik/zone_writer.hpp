#pragma once
// Writers of Sorrel zone images and their signed fastfiles, for tests and
// the sample install. The writer keeps the reader's block accounting (eight
// blocks, block 3 current, block 2 taking no bytes, block 0 reused), so the
// addresses it hands out are the ones the reader registers.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace testing::tosvik {

inline constexpr std::uint32_t kNull = 0;
inline constexpr std::uint32_t kInline = 0xFFFFFFFFu;
inline constexpr std::uint32_t kInsert = 0xFFFFFFFEu;
// The pointer word of a reference to an address (block << 28 | offset).
inline constexpr std::uint32_t ref(std::uint32_t address) { return address + 1; }

struct AssetEntry {
  std::uint32_t type = 0;
  std::uint32_t pointer = kInline;
};

class SorrelZoneWriter {
 public:
  SorrelZoneWriter();

  // Header lists, in this order: script strings (optional), then the asset list.
  void script_strings(const std::vector<std::string>& strings);
  void script_strings_raw(std::uint32_t count, std::uint32_t pointer_word);
  // Returns each entry's pointer field address.
  std::vector<std::uint32_t> asset_list(const std::vector<AssetEntry>& entries);
  void declare_asset_count(std::uint32_t count);

  void push_block(std::uint32_t block);
  void pop_block();
  std::uint32_t current_block() const { return block_; }
  std::uint32_t block_position(std::uint32_t block) const { return pos_[block]; }

  std::uint32_t align(std::uint32_t alignment);
  // Data in the current block (no file bytes in block 2); returns its address.
  std::uint32_t data(std::span<const std::uint8_t> bytes, std::uint32_t alignment = 1);
  std::uint32_t u32s(const std::vector<std::uint32_t>& words, std::uint32_t alignment = 4);
  std::uint32_t string(std::string_view s);
  std::uint32_t insert_slot();
  void raw(std::span<const std::uint8_t> bytes);

  // A root struct of an asset whose type rule puts it in block 0: the root's
  // bytes go to temporary memory and what follows to block 3 until `end_root`.
  void begin_root(std::span<const std::uint8_t> root, std::uint32_t alignment = 4);
  void end_root();

  std::vector<std::uint8_t> image() const;

 private:
  base::ByteWriter out_;
  std::array<std::uint32_t, 8> pos_{};
  std::uint32_t block_ = 3;
  std::vector<std::uint32_t> stack_, temp_;
  std::uint32_t asset_count_ = 0;
  bool count_forced_ = false;
};

// A struct's bytes set by member path through the Sorrel schema's layout.
class SorrelStruct {
 public:
  explicit SorrelStruct(std::string_view type);
  SorrelStruct& u8(std::string_view path, std::uint8_t v);
  SorrelStruct& u16(std::string_view path, std::uint16_t v);
  SorrelStruct& u32(std::string_view path, std::uint32_t v);
  SorrelStruct& i32(std::string_view path, std::int32_t v) { return u32(path, static_cast<std::uint32_t>(v)); }
  SorrelStruct& f32(std::string_view path, float v);
  SorrelStruct& ptr(std::string_view path, std::uint32_t word) { return u32(path, word); }
  SorrelStruct& bytes_at(std::uint32_t offset, std::span<const std::uint8_t> b);
  std::uint32_t offset_of(std::string_view path) const;
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

 private:
  std::string type_;
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t sorrel_size(std::string_view type);
std::uint32_t sorrel_align(std::string_view type);

// The signed container around a zone image (the Sorrel fastfile).
std::vector<std::uint8_t> make_signed_fastfile(std::span<const std::uint8_t> image);

}  // namespace testing::tosvik
