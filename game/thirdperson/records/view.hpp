#pragma once
// First or third person per local slot: the resource the wardrobe's camera
// (game/wardrobe/camera.hpp) keeps and reads, and that the folders below it
// (the cover, which puts every slot in third person) write without
// depending on it.
#include <array>
#include <cstdint>

namespace thirdperson {

// One flag per local slot 0..3: set means that slot looks in third person.
struct ThirdPersonView {
  std::array<bool, 4> flags{};
  bool third(std::uint64_t slot) const { return slot < flags.size() && flags[slot]; }
  friend bool operator==(const ThirdPersonView&, const ThirdPersonView&) = default;
};

}  // namespace thirdperson
