#pragma once
// Sorrel's animations rewritten into the base game's form: each XAnimParts
// of a Sorrel zone becomes a struct laid out as the base game's, so that the
// base game's animation decoder reads Sorrel animations unchanged. Keyframe
// data is carried over as read.
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"
#include "tosvik/zone/reader.hpp"

namespace tosvik {

// A base-game zone record holding only the zone's animations (those not
// named by reference) and a copy of its script strings.
drelk::Zone tosvik_anim_zone(const TosvikZone& zone);
std::vector<drelk::ZoneAsset> tosvik_anim_assets(const std::vector<TosvikAsset>& assets);

drelk::GenericStruct tosvik_anim_parts(const drelk::GenericStruct& parts);
std::vector<drelk::GenericMember> tosvik_anim_members(const std::vector<drelk::GenericMember>& members);
drelk::GenericStruct tosvik_anim_delta_part(const drelk::GenericStruct& delta);
std::optional<drelk::GenericMember> tosvik_anim_delta_member(const drelk::GenericMember& member);
drelk::GenericValue tosvik_anim_value(const drelk::GenericValue& value);
drelk::GenericStruct tosvik_anim_struct(const drelk::GenericStruct& s);

}  // namespace tosvik
