#pragma once
// The local player's gunplay style as the player's camera and input read it;
// the body-camera feature (game/bodycam/) inserts, flips and applies it.
#include <cstdint>

#include "engine/core/world.hpp"

namespace player {

// Resource: the classic first-person view or the body-camera style.
enum class Gunplay : std::uint8_t { Harnak = 0, Bodycam = 1 };

// True when the world's style is Bodycam (false without the resource).
inline bool bodycam_style(const eng::World& world) {
  const auto* style = world.try_resource<Gunplay>();
  return style != nullptr && *style == Gunplay::Bodycam;
}

}  // namespace player
