#include "game/hq/hub_flags.hpp"

#include "engine/core/world.hpp"

namespace hq {

bool hub_armed(const eng::World& world) {
  const auto* armed = world.try_resource<HubArmed>();
  return armed && armed->on;
}
bool reveal_near(const eng::World& world) {
  const auto* near = world.try_resource<RevealNear>();
  return near && near->on;
}

}  // namespace hq
