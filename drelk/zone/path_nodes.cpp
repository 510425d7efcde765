/*
 * Turns schema-read structs into plain path nodes and links, going from the zone's asset through
 * its path data to each node's constant part.
 */
#include "drelk/zone/path_nodes.hpp"

#include "drelk/generic/access.hpp"

namespace drelk {

std::vector<PathLink> convert_path_links(std::span<const GenericStruct> links) {
  std::vector<PathLink> out;
  out.reserve(links.size());
  for (const GenericStruct& l : links) out.push_back({generic_get_int(l, "nodeNum"), generic_get_float(l, "fDist")});
  return out;
}

std::optional<PathNode> convert_path_node(const GenericStruct& node) {
  const GenericStruct* c = generic_get_struct(node, "constant");
  if (!c) return std::nullopt;
  PathNode n;
  n.links = convert_path_links(generic_get_structs(*c, "Links"));
  // The vector's components are separate members whose names include the index, "vOrigin[0]" to
  // "vOrigin[2]".
  for (int k = 0; k < 3; ++k) n.origin[k] = generic_get_float(*c, "vOrigin[" + std::to_string(k) + "]");
  n.node_type = static_cast<std::int32_t>(generic_get_int(*c, "type"));
  n.angle = generic_get_float(*c, "fAngle");
  return n;
}

// The first type 13 asset held as a GenericAsset settles the result. If its path or nodes are
// missing the answer is empty, and later assets are not tried.
std::vector<PathNode> game_world_path_nodes(const Zone& zone) {
  for (const ZoneAsset& a : zone.assets) {
    if (a.type != 13) continue;
    const auto* g = std::get_if<GenericAsset>(&a.value);
    if (!g) continue;
    const GenericValue* path = generic_struct_member(g->value, "path");
    const auto* list = path ? std::get_if<gv::Structs>(path) : nullptr;
    if (!list || list->items.empty()) return {};
    const GenericValue* nodes = generic_struct_member(list->items.front(), "nodes");
    const auto* node_list = nodes ? std::get_if<gv::Structs>(nodes) : nullptr;
    if (!node_list) return {};
    std::vector<PathNode> out;
    // Nodes that do not convert are left out, so an output index can be lower than the node's
    // index in the source list.
    for (const GenericStruct& n : node_list->items)
      if (auto p = convert_path_node(n)) out.push_back(std::move(*p));
    return out;
  }
  return {};
}

}  // namespace drelk
