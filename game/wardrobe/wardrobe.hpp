#pragma once
// The wardrobe: who wears which character, and the first- or third-person
// view of each local slot (wardrobe::camera).
#include "engine/core/app.hpp"

namespace wardrobe {

struct WardrobePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace wardrobe
