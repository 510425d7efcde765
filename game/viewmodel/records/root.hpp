#pragma once
// The components on the root of a local slot's first-person view model, for
// the folders that find the view model without building it (the weapon
// effects, which put muzzle flashes on its bones). The view model
// (game/viewmodel/) builds the tree and puts them there.
#include <cstdint>

#include "engine/core/world.hpp"
#include "game/gunmodel/held.hpp"

namespace viewmodel {

struct ViewModelRoot {
  using required_components = eng::Requires<gunmodel::HeldRoot>;
};
// The local slot whose view model it is.
struct ViewModelSlot {
  std::uint64_t slot = 0;
};

}  // namespace viewmodel
