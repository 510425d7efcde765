#pragma once
// A schema-driven zone writer: the mirror of the generic reader. A struct is
// given as its raw bytes (set by member path) plus the data behind those of
// its pointers that are not null; the writer sets those pointer words to
// inline, writes the bytes, then the pointed data in the reader's order with
// its blocks and alignments. Counts and conditions are the caller's to keep
// consistent with the data given.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/drelk/zone/zone_writer.hpp"

namespace testing::drelk {

struct GenData;

struct GenStruct {
  explicit GenStruct(std::string_view type);
  std::string type;
  StructBytes bytes;
  // Pointer member path (from this struct: "name", "info::data", "p[1]",
  // "a[2]::q") to the data it points to. Defined below GenData, which is
  // not complete here.
  struct Pointer;
  std::vector<Pointer> pointers;

  GenStruct& u8(std::string_view path, std::uint8_t v) { return bytes.u8(path, v), *this; }
  GenStruct& u16(std::string_view path, std::uint16_t v) { return bytes.u16(path, v), *this; }
  GenStruct& u32(std::string_view path, std::uint32_t v) { return bytes.u32(path, v), *this; }
  GenStruct& i32(std::string_view path, std::int32_t v) { return bytes.i32(path, v), *this; }
  GenStruct& f32(std::string_view path, float v) { return bytes.f32(path, v), *this; }
  GenStruct& point(std::string_view path, GenData data);
  GenStruct& text(std::string_view path, std::string_view s);
  // Bytes past the schema size (a trailing array the rules size).
  GenStruct& tail(std::span<const std::uint8_t> extra);
  // The instance's exact length, for structs whose trailing array the rules
  // size (the reader takes the bytes up to that array's end).
  GenStruct& resize(std::size_t n) {
    bytes.mutable_bytes().resize(n, 0);
    return *this;
  }
};

struct GenAsset {
  std::uint32_t asset_type = 0;
  GenStruct value;
  bool insert = false;  // written through an insert slot
};

struct GenData {
  enum class Kind : std::uint8_t { Structs, Bytes, String, Strings, Asset, Assets } kind = Kind::Bytes;
  std::vector<GenStruct> structs;
  std::vector<std::uint8_t> bytes;
  std::string text;
  std::vector<std::optional<std::string>> strings;
  std::vector<std::shared_ptr<GenAsset>> assets;  // a null entry writes a null pointer word

  static GenData of_structs(std::vector<GenStruct> s);
  static GenData of_bytes(std::vector<std::uint8_t> b);
  static GenData of_string(std::string s);
  static GenData of_strings(std::vector<std::optional<std::string>> s);
  static GenData of_asset(GenAsset a);
  static GenData of_assets(std::vector<std::shared_ptr<GenAsset>> a);
};

struct GenStruct::Pointer {
  std::string path;
  GenData data;
};

// Writes one schema-read asset at the current position (its top-level entry
// or pointer word must be inline or insert).
void write_generic_asset(ZoneWriter& w, const GenAsset& asset);

}  // namespace testing::drelk
