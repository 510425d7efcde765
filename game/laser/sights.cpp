#include "game/laser/sights.hpp"

#include "game/laser/ray.hpp"

namespace laser {

SightState laser_sight_state(const SightInputs& in) {
  SightState s;
  s.lit = !in.dead && in.spec && loadout::weapon_has_irlaser(*in.spec);
  if (in.bot_night_vision) {
    s.mode = s.lit && !in.scoped;
  } else if (in.night_vision) {
    // A switch takes effect 0.1 s after it, either way.
    const bool recent = in.now - in.night_vision->switched_at < 0.1f;
    const bool on = recent != in.night_vision->on;
    s.mode = s.lit && on && !in.scoped;
  }
  return s;
}

}  // namespace laser
