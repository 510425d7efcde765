#pragma once
// The camo materials of world gun models (the guns bodies hold), kept apart
// from the view model's so that both build with their own caches.
#include "game/gunmodel/builder.hpp"

namespace gunmodel {

struct WorldCamos {
  GunContentCaches caches;
};

}  // namespace gunmodel
