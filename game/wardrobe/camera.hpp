#pragma once
// First or third person per local slot, and the local players' own bodies:
// which render layer a slot's body is drawn on, which layers each slot's
// world camera draws, and the third-person camera behind the shoulder.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace wardrobe::camera {

// One flag per local slot 0..3: set means that slot looks in third person.
struct ThirdPersonView {
  std::array<bool, 4> flags{};
  bool third(std::uint64_t slot) const { return slot < flags.size() && flags[slot]; }
  friend bool operator==(const ThirdPersonView&, const ThirdPersonView&) = default;
};
// The same resource under the name the movement side uses for it.
using third_person_switches = ThirdPersonView;

// All four set when TARNWICK_THIRDPERSON is present, else all clear.
ThirdPersonView third_person_view_from_env();

// On the third-person body root of a pawn with a local split-screen slot:
// the slot and the body's mesh entities in a fixed order (the held gun's
// meshes last), which changes only when the meshes change.
struct LocalBody {
  std::uint64_t slot = 0;
  std::vector<eng::Entity> meshes;
  friend bool operator==(const LocalBody&, const LocalBody&) = default;
};

}  // namespace wardrobe::camera
