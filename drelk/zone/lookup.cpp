// Finding assets by name and the names behind asset references.
#include <cstring>

#include "drelk/zone/zone.hpp"

namespace drelk {

// Scans in index order and compares whole names byte for byte. Leading commas count, so ",model"
// is not found by "model", and of duplicates the lowest index is returned.
std::optional<std::size_t> zone_find_asset(const Zone& zone, std::string_view name) {
  for (std::size_t i = 0; i < zone.assets.size(); ++i)
    if (asset_name(zone.assets[i]) == name) return i;
  return std::nullopt;
}

namespace {
// The bounds check lets callers pass an unset link or one past the end of the assets and get
// nullopt.
std::optional<std::string> linked_name(const Zone& zone, const AssetLink& link) {
  if (!link.index || *link.index >= zone.assets.size()) return std::nullopt;
  return asset_name(zone.assets[*link.index]);
}
}  // namespace

// Nullopt means the member is missing, is not a single asset, or its link leads nowhere. Leading
// commas are dropped, so ",,mat" gives "mat", and a name of nothing but commas gives an empty
// string, not nullopt.
std::optional<std::string> generic_asset_ref_name(const Zone& zone, const GenericStruct& s, std::string_view member) {
  const GenericValue* v = generic_struct_member(s, member);
  if (!v) return std::nullopt;
  const auto* a = std::get_if<gv::Asset>(v);
  if (!a) return std::nullopt;
  auto name = linked_name(zone, a->link);
  if (!name) return std::nullopt;
  std::size_t commas = name->find_first_not_of(',');
  return commas == std::string::npos ? std::string() : name->substr(commas);
}

// Output position i belongs to links[i], with nullopt holding the place of a link that does not
// resolve. Leading commas are kept here.
std::vector<std::optional<std::string>> asset_ref_names(const Zone& zone, std::span<const AssetLink> links) {
  std::vector<std::optional<std::string>> out;
  out.reserve(links.size());
  for (const AssetLink& l : links) out.push_back(linked_name(zone, l));
  return out;
}

// The element type decides which member of the visual is read. A missing member, a member of
// another kind or a dead link gives a default FxElemVisual.
FxElemVisual fx_elem_visual(const Zone& zone, std::int64_t elem_type, const GenericStruct& visual) {
  using K = FxElemVisual::Kind;
  auto asset_member = [&](std::string_view member, K kind) -> FxElemVisual {
    const GenericValue* v = generic_struct_member(visual, member);
    const auto* a = v ? std::get_if<gv::Asset>(v) : nullptr;
    if (!a) return {};
    auto name = linked_name(zone, a->link);
    if (!name) return {};
    return {kind, std::move(*name)};
  };
  switch (elem_type) {
    case 5:
      return asset_member("model", K::Model);
    case 8: {
      auto s = generic_get_string(visual, "soundName");
      if (!s) return {};
      return {K::Sound, std::move(*s)};
    }
    case 9:
      return {};
    // The runner's name comes from the first struct behind "effectDef". An empty name counts as no
    // visual here, while case 8 keeps an empty sound name.
    case 10: {
      const GenericValue* v = generic_struct_member(visual, "effectDef");
      const auto* list = v ? std::get_if<gv::Structs>(v) : nullptr;
      if (!list || list->items.empty()) return {};
      auto name = generic_get_string(list->items.front(), "name");
      if (!name || name->empty()) return {};
      return {K::Runner, std::move(*name)};
    }
    default:
      return asset_member("material", K::Material);
  }
}

// Yields one pair per mark, in order. A mark with fewer than two materials leaves the rest of its
// pair as nullopt.
std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> fx_mark_material_names(
    const Zone& zone, std::span<const GenericStruct> marks) {
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> out;
  for (const GenericStruct& m : marks) {
    std::vector<AssetLink> links = generic_get_items(m, "materials");
    std::optional<std::string> first = links.size() > 0 ? linked_name(zone, links[0]) : std::nullopt;
    std::optional<std::string> second = links.size() > 1 ? linked_name(zone, links[1]) : std::nullopt;
    out.emplace_back(std::move(first), std::move(second));
  }
  return out;
}

// Rebuilds the 32-bit pattern from sign, exponent and mantissa, so each half value converts
// exactly.
float half_to_float(std::uint16_t h) {
  std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  std::uint32_t exp = (h >> 10) & 0x1Fu;
  std::uint32_t mant = h & 0x3FFu;
  std::uint32_t bits;
  if (exp == 0) {
    if (mant == 0) {
      bits = sign;
    } else {
      // Subnormal half: normalise into a normal float.
      int e = -1;
      // Shifts until bit 10 is set, counting in e. For 0x0001 that takes ten shifts, so e is 9 and
      // the exponent field is 103, which is 2^-24.
      do {
        ++e;
        mant <<= 1;
      } while ((mant & 0x400u) == 0);
      // The leading one is implicit in a normal float, so it is masked off.
      mant &= 0x3FFu;
      bits = sign | (static_cast<std::uint32_t>(112 - e) << 23) | (mant << 13);
    }
  } else if (exp == 31) {
    // The mantissa is carried over: zero stays infinity and nonzero stays NaN.
    bits = sign | 0x7F800000u | (mant << 13);
  } else {
    // 112 is the difference of the exponent biases, 127 and 15. 0x3C00 has exponent 15, which
    // becomes 127, giving 1.0.
    bits = sign | ((exp + 112) << 23) | (mant << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The high 16 bits are the first component: 0x3C000000 gives (1, 0).
std::pair<float, float> half2_to_float2(std::uint32_t packed) {
  return {half_to_float(static_cast<std::uint16_t>(packed >> 16)), half_to_float(static_cast<std::uint16_t>(packed))};
}

}  // namespace drelk
