#pragma once
#include <optional>
#include <string>

namespace movement {

// A pawn that has died and not yet respawned (inserted with movement::Frozen).
struct Dead {
  // The killer's name at the moment of death; none without an attacker pawn
  // or for a death by one's own hand.
  std::optional<std::string> killer;
  float respawn_at = 0.0f;  // match time, seconds
  bool flag = false;        // false at death; read by other subsystems
  friend bool operator==(const Dead&, const Dead&) = default;
};

}  // namespace movement
