#pragma once
// The mark the kill streaks put on their guns in the world (the attack
// helicopter, a planted sentry gun): the player who called the gun in. The
// killcam records the marked guns and sees a streak's kill from its gun.
#include <cstdint>

#include "engine/core/entity.hpp"

namespace killcam {

enum class StreakSource : std::uint8_t { Helicopter, Sentry };

// Component.
struct StreakGun {
  eng::Entity owner;
  StreakSource kind = StreakSource::Helicopter;
};

}  // namespace killcam
