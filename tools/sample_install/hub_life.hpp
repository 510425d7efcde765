#pragma once
// The headquarters hub's life on the sample yard: black-kit figures, a
// helicopter route, a road with a vehicle per spawn group, two workers and
// an obstacle lane for a recruit.
#include <vector>

#include "tools/sample_install/heli_routes.hpp"

namespace sample_install {

void add_hub_life(std::vector<EntityKeys>& ents);

}  // namespace sample_install
