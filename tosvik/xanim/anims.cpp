/*
 * Converts the animation assets of a Sorrel zone into a new zone of base game records.
 * tosvik_anim_zone copies the script strings and passes the assets down to tosvik_anim_parts,
 * which rebuilds the fixed part of each record and hands its members to tosvik_anim_members. Delta
 * parts get their own conversion, and other values go through tosvik_anim_value and
 * tosvik_anim_struct, which call each other down the nested structs. The input is only read; the
 * results are newly built.
 */
#include "tosvik/xanim/anims.hpp"

#include <algorithm>
#include <string_view>

namespace tosvik {

namespace gv = drelk::gv;
using drelk::GenericMember;
using drelk::GenericStruct;
using drelk::GenericValue;

namespace {

// The two games number their asset types in separate enums, so assets are matched by one number
// and written with the other.
constexpr std::uint32_t kSorrelAnimType = static_cast<std::uint32_t>(TosvikAssetType::XAnimParts);
constexpr std::uint32_t kBaseAnimType = static_cast<std::uint32_t>(drelk::AssetType::XAnimParts);
constexpr std::size_t kPartsSize = 88;
constexpr std::size_t kBaseDeltaSize = 8;

// The two-component rotation structs carry a trailing 2 in Sorrel's names.
drelk::GenericName base_type_name(drelk::GenericName name) {
  // Only these names lose their last character: XAnimDeltaPartQuat2 becomes XAnimDeltaPartQuat.
  // Other names pass through unchanged.
  static constexpr std::string_view kRenamed[] = {"XAnimDeltaPartQuat2", "XAnimDeltaPartQuatData2",
                                                   "XAnimDynamicIndicesQuat2", "XAnimDeltaPartQuatDataFrames2"};
  for (std::string_view r : kRenamed)
    if (name == r) return r.substr(0, r.size() - 1);
  return name;
}

}  // namespace

GenericValue tosvik_anim_value(const GenericValue& value) {
  return std::visit(
      [](const auto& v) -> GenericValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, gv::Structs>) {
          gv::Structs out;
          out.items.reserve(v.items.size());
          for (const GenericStruct& s : v.items) out.items.push_back(tosvik_anim_struct(s));
          return out;
        } else if constexpr (std::is_same_v<T, gv::Asset>) {
          // References into the Sorrel zone mean nothing in the new record.
          return gv::Asset{};
        } else if constexpr (std::is_same_v<T, gv::Assets>) {
          // The list keeps its length, with each link reset to its default.
          return gv::Assets{std::vector<drelk::AssetLink>(v.links.size())};
        } else {
          return v;
        }
      },
      value);
}

// Renames the type and converts the members recursively, while the raw bytes are carried over as
// they are.
GenericStruct tosvik_anim_struct(const GenericStruct& s) {
  GenericStruct out;
  out.type_name = base_type_name(s.type_name);
  out.raw = s.raw;
  out.members.reserve(s.members.size());
  for (const GenericMember& m : s.members) out.members.push_back({m.name, tosvik_anim_value(m.value)});
  return out;
}

// Keeps trans, renames quat2 to quat, and returns no value for other members, which the caller
// then drops.
std::optional<GenericMember> tosvik_anim_delta_member(const GenericMember& member) {
  if (member.name == "trans") return GenericMember{"trans", tosvik_anim_value(member.value)};
  if (member.name == "quat2") return GenericMember{"quat", tosvik_anim_value(member.value)};
  return std::nullopt;  // Sorrel's full rotation track has no place in the base game's delta part
}

GenericStruct tosvik_anim_delta_part(const GenericStruct& delta) {
  GenericStruct out;
  out.type_name = delta.type_name;
  out.raw.assign(kBaseDeltaSize, 0);
  // A shorter input leaves the fixed part zeroed, but its members are still converted.
  if (delta.raw.size() >= kBaseDeltaSize) std::copy_n(delta.raw.begin(), kBaseDeltaSize, out.raw.begin());
  for (const GenericMember& m : delta.members)
    if (std::optional<GenericMember> kept = tosvik_anim_delta_member(m)) out.members.push_back(std::move(*kept));
  return out;
}

std::vector<GenericMember> tosvik_anim_members(const std::vector<GenericMember>& members) {
  std::vector<GenericMember> out;
  out.reserve(members.size());
  for (const GenericMember& m : members) {
    const auto* list = std::get_if<gv::Structs>(&m.value);
    // A deltaPart that does not hold a struct list falls through to the general conversion.
    if (m.name == "deltaPart" && list) {
      gv::Structs parts;
      for (const GenericStruct& d : list->items) parts.items.push_back(tosvik_anim_delta_part(d));
      out.push_back({m.name, std::move(parts)});
    } else {
      out.push_back({m.name, tosvik_anim_value(m.value)});
    }
  }
  return out;
}

GenericStruct tosvik_anim_parts(const GenericStruct& parts) {
  GenericStruct out;
  out.type_name = parts.type_name;
  out.raw.assign(kPartsSize, 0);
  // A record shorter than 88 bytes gets an all-zero fixed part, while its name and members still
  // come through.
  if (parts.raw.size() >= kPartsSize) {
    const auto& in = parts.raw;
    std::copy_n(in.begin(), 16, out.raw.begin());
    // One flags byte (loop, delta) becomes two bools, moving the counts that
    // follow one byte on.
    out.raw[16] = in[16] & 1;
    out.raw[17] = (in[16] >> 1) & 1;
    // Input bytes 17 to 29 land at 18 to 30, and byte 31 stays zero. From byte 32 on both layouts
    // line up again, so the rest is copied in place.
    std::copy(in.begin() + 17, in.begin() + 30, out.raw.begin() + 18);
    std::copy(in.begin() + 32, in.begin() + kPartsSize, out.raw.begin() + 32);
  }
  out.members = tosvik_anim_members(parts.members);
  return out;
}

std::vector<drelk::ZoneAsset> tosvik_anim_assets(const std::vector<TosvikAsset>& assets) {
  std::vector<drelk::ZoneAsset> out;
  for (const TosvikAsset& a : assets)
    if (a.type == kSorrelAnimType && !a.name.starts_with(','))
      out.push_back({kBaseAnimType, drelk::GenericAsset{a.name, tosvik_anim_parts(a.value)}});
  return out;
}

drelk::Zone tosvik_anim_zone(const TosvikZone& zone) {
  drelk::Zone out;
  // The list is copied whole and in order, so a script string number keeps its meaning in the new
  // zone. Asset positions do change, which is why links are reset.
  out.script_strings = zone.script_strings;
  out.assets = tosvik_anim_assets(zone.assets);
  return out;
}

}  // namespace tosvik
