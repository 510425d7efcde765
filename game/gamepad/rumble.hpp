#pragma once
// A local player's pad rumbles briefly when that player fires and harder
// when the player is hurt; PlayStation pads read over HID get the request
// through the HID thread, the others through the engine.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace gamepad {

struct Rumble {
  float duration = 0.0f;  // seconds
  float strong = 0.0f, weak = 0.0f;
  friend bool operator==(const Rumble&, const Rumble&) = default;
};

// The rumbles of one player this frame: a shot, and the sum of its damage.
std::vector<Rumble> rumbles_for(bool fired, float damage);

void request_rumble(eng::World& world, eng::Entity pad, const Rumble& rumble);
void pad_rumble(eng::World& world);

}  // namespace gamepad
