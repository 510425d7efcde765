#pragma once
// Animations by name: from the loaded content (cached per requested name,
// failures too) or from a stand-alone index over chosen zones that copies
// each animation's value so it outlives the zone.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/xanim/anim.hpp"
#include "drelk/zone/zone.hpp"

namespace content {
struct Content;
}

namespace models {

using Clip = std::shared_ptr<const drelk::DecodedAnim>;

// The first animation of the loaded zones whose name matches ignoring ASCII
// case; "anim {} not found" or "anim {}: {}" once per requested name.
Clip load_anim_clip(content::Content& content, std::string_view name);

struct AnimIndex {
  std::vector<std::vector<std::string>> zones;  // script strings of each added zone
  std::unordered_map<std::string, std::pair<drelk::GenericStruct, std::size_t>> by_name;
  std::unordered_map<std::string, Clip> decoded;  // null: failed or missing
};
void anim_index_add_zone(AnimIndex& index, const drelk::Zone& zone);
Clip anim_index_lookup(AnimIndex& index, std::string_view name);

}  // namespace models
