#pragma once
// Small helpers the network play's systems share: the real-time clock's
// step, a death that waits for the host, a turn about the vertical axis and
// whether this game's own world has settled.
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "game/movement/dead.hpp"
#include "game/settle/settle.hpp"

namespace netplay {

inline float real_dt(const eng::World& w) {
  if (const auto* t = w.try_resource<eng::RealTime>()) return t->delta_secs();
  return 0.0f;
}
// Dead with no respawn due locally: the host decides when the pawn is back.
inline movement::Dead waiting_dead(std::optional<std::string> killer = std::nullopt) {
  return movement::Dead{std::move(killer), std::numeric_limits<float>::infinity(), false};
}
inline glm::quat yaw_rotation(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }
// This game's own world has settled (its loading card is gone): none is
// sent to the other side, nor silence counted, before.
inline bool world_settled(const eng::World& w) {
  const auto* gate = w.try_resource<settle::SettleGate>();
  return !gate || !gate->closed;
}

}  // namespace netplay
