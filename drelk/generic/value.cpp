#include "drelk/generic/value.hpp"

namespace drelk {

const GenericValue* generic_struct_member(const GenericStruct& s, std::string_view name) {
  for (const GenericMember& m : s.members)
    if (m.name == name) return &m.value;
  return nullptr;
}

const GenericStruct* generic_get_struct(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return nullptr;
  const auto* list = std::get_if<gv::Structs>(v);
  if (!list || list->items.empty()) return nullptr;
  return &list->items.front();
}

std::span<const GenericStruct> generic_get_structs(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  const auto* list = std::get_if<gv::Structs>(v);
  if (!list) return {};
  return list->items;
}

std::optional<std::string> generic_get_string(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return std::nullopt;
  const auto* str = std::get_if<gv::String>(v);
  if (!str) return std::nullopt;
  return str->value;
}

std::vector<std::optional<std::string>> generic_get_strings(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  if (const auto* list = std::get_if<gv::Strings>(v)) return list->items;
  if (const auto* one = std::get_if<gv::String>(v)) return {one->value};
  return {};
}

std::optional<std::uint32_t> generic_get_asset_ref(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return std::nullopt;
  const auto* a = std::get_if<gv::Asset>(v);
  if (!a) return std::nullopt;
  return a->link.index;
}

std::vector<AssetLink> generic_get_items(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  if (const auto* a = std::get_if<gv::Asset>(v)) return {a->link};
  if (const auto* list = std::get_if<gv::Assets>(v)) return list->links;
  return {};
}

namespace {
std::size_t struct_weight(const GenericStruct& s) {
  std::size_t w = sizeof(GenericStruct) + s.type_name.size() + s.raw.size();
  for (const GenericMember& m : s.members) w += sizeof(GenericMember) + m.name.size() + generic_value_weight(m.value);
  return w;
}
}  // namespace

std::size_t generic_value_weight(const GenericValue& v) {
  struct Visitor {
    std::size_t operator()(const gv::Structs& s) const {
      std::size_t w = 0;
      for (const GenericStruct& g : s.items) w += struct_weight(g);
      return w;
    }
    std::size_t operator()(const gv::Bytes& b) const { return b.data.size(); }
    std::size_t operator()(const gv::String& s) const { return s.value ? s.value->size() : 0; }
    std::size_t operator()(const gv::Strings& s) const {
      std::size_t w = 0;
      for (const auto& e : s.items) w += sizeof(e) + (e ? e->size() : 0);
      return w;
    }
    std::size_t operator()(const gv::Asset&) const { return sizeof(AssetLink); }
    std::size_t operator()(const gv::Assets& a) const { return a.links.size() * sizeof(AssetLink); }
  };
  return std::visit(Visitor{}, v) + 16;
}

}  // namespace drelk
