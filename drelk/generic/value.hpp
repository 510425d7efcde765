#pragma once
// Generic zone values: a struct read through a schema keeps its raw bytes;
// only the data behind its pointers (and nested structs holding pointers)
// is walked and stored as members. Numbers are read from the bytes on demand.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace drelk {

// The outcome of reading one asset pointer: nothing, or the index of an
// asset in the zone's asset list.
struct AssetLink {
  std::optional<std::uint32_t> index;
  bool empty() const { return !index.has_value(); }
  friend bool operator==(const AssetLink&, const AssetLink&) = default;
};

struct GenericStruct;

namespace gv {
struct Structs {
  std::vector<GenericStruct> items;
};
struct Bytes {
  std::vector<std::uint8_t> data;
};
struct String {
  std::optional<std::string> value;
};
struct Strings {
  std::vector<std::optional<std::string>> items;
};
struct Asset {
  AssetLink link;
};
struct Assets {
  std::vector<AssetLink> links;
};
}  // namespace gv

// Kinds in this order: Structs, Bytes, String, Strings, Asset, Assets.
using GenericValue = std::variant<gv::Structs, gv::Bytes, gv::String, gv::Strings, gv::Asset, gv::Assets>;

struct GenericMember {
  std::string name;  // empty for an anonymous member
  GenericValue value;
};

struct GenericStruct {
  std::string type_name;
  std::vector<std::uint8_t> raw;
  std::vector<GenericMember> members;
  // Where the data behind pointer members lies (block << 28 | offset); the
  // readers that keep it fill it, the base game's reader leaves it empty.
  std::vector<std::pair<std::string, std::uint32_t>> pointer_targets;
};

// Member accessors: each looks at the first member of that name only.
const GenericValue* generic_struct_member(const GenericStruct& s, std::string_view name);
const GenericStruct* generic_get_struct(const GenericStruct& s, std::string_view name);
std::span<const GenericStruct> generic_get_structs(const GenericStruct& s, std::string_view name);
std::optional<std::string> generic_get_string(const GenericStruct& s, std::string_view name);
std::vector<std::optional<std::string>> generic_get_strings(const GenericStruct& s, std::string_view name);
std::optional<std::uint32_t> generic_get_asset_ref(const GenericStruct& s, std::string_view name);
std::vector<AssetLink> generic_get_items(const GenericStruct& s, std::string_view name);

// Rough heap size of a value, for the reader's copy budget.
std::size_t generic_value_weight(const GenericValue& v);

}  // namespace drelk
