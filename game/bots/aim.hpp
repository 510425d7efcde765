#pragma once
// The bots' hand on the mouse: the view moves towards the look target in
// aimed movements timed by Fitts' law, with gain and direction error, a
// pause before each correction, pursuit of a moving target, a smooth settle
// on a still point, recoil pulled back down after a delay, and tremor.
#include <glm/vec2.hpp>

#include "game/bots/bot.hpp"
#include "game/bots/rng.hpp"

namespace bots {

enum class LookMode : std::uint8_t { Look = 0, Aim = 1, Keep = 2 };

struct AimTarget {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float tolerance = 0.05f;
  LookMode mode = LookMode::Keep;
};

// An angle brought into [-pi, pi].
float wrap_angle(float a);

// Moves `view` (yaw, pitch) one frame; dt at least 0.0001.
void aim_step(AimState& state, const AimProfile& profile, glm::vec2& view, const AimTarget& target, float now,
              float dt, BotRng& rng);

}  // namespace bots
