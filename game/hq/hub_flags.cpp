/*
 * Reads the hub's flags and reveal state from the world without creating any resource. A missing
 * resource reads as false, -1 or an empty reveal, so callers need no check of their own.
 */
#include "game/hq/hub_flags.hpp"

#include "engine/core/world.hpp"

namespace hq {

bool hub_active(const eng::World& world) {
  const auto* active = world.try_resource<HubActive>();
  return active && active->on;
}
std::int32_t hub_station_at(const eng::World& world) {
  const auto* at = world.try_resource<HubStationAt>();
  return at ? at->station : -1;
}
const reveal::RevealShown& reveal_shown(const eng::World& world) {
  // Static because the function returns a reference, which must outlive the call; its phase is 0
  // and it has no entries.
  static const reveal::RevealShown kNone;
  const auto* shown = world.try_resource<reveal::RevealShown>();
  return shown ? *shown : kNone;
}
bool hub_armed(const eng::World& world) {
  const auto* armed = world.try_resource<HubArmed>();
  return armed && armed->on;
}
bool training_fire(const eng::World& world) {
  const auto* fire = world.try_resource<TrainingFire>();
  return fire && fire->on;
}
bool reveal_near(const eng::World& world) {
  const auto* near = world.try_resource<RevealNear>();
  return near && near->on;
}

}  // namespace hq
