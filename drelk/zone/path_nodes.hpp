#pragma once
// Single-player path nodes of a level, from its GameWorldSp asset.
#include <cstdint>
#include <optional>
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk {

struct PathLink {
  std::int64_t node = 0;
  float dist = 0.0f;
  friend bool operator==(const PathLink&, const PathLink&) = default;
};

struct PathNode {
  std::vector<PathLink> links;
  float origin[3] = {0, 0, 0};
  std::int32_t node_type = 0;
  float angle = 0.0f;
};

std::vector<PathLink> convert_path_links(std::span<const GenericStruct> links);
// Nothing when the node holds no `constant` struct.
std::optional<PathNode> convert_path_node(const GenericStruct& node);
// The nodes of the first schema-read GameWorldSp asset; empty otherwise.
std::vector<PathNode> game_world_path_nodes(const Zone& zone);

}  // namespace drelk
