#pragma once
// The attack helicopter's routes over the sample yard: an entry route from
// the west, a loop around the yard, a crash route and an exit, all well
// above the walls.
#include <string>
#include <utility>
#include <vector>

namespace sample_install {

using EntityKeys = std::vector<std::pair<std::string, std::string>>;

// Appends the route points and their markers to the map's entities.
void add_heli_routes(std::vector<EntityKeys>& ents);

}  // namespace sample_install
