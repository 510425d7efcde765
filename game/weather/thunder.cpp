/*
 * Compares the storm's strike counter with the last count heard and, when they differ, queues one
 * delayed sound shaped by the distance from the main camera to the strike.
 */
#include "game/weather/thunder.hpp"

#include <algorithm>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/player/main_camera.hpp"
#include "game/weather/storm.hpp"

namespace weather::thunder {

namespace {
struct Heard {
  std::uint32_t strikes = 0;
};
}  // namespace

Thunder thunder_for(float distance) {
  // At 1400 m the volume is 700 / 1400 = 0.5; the 1 m floor keeps a strike at the camera from
  // dividing by zero.
  return {distance < 700.0f ? "elm_thunder_strike" : "elm_thunder_distant",
          std::clamp(700.0f / std::max(distance, 1.0f), 0.35f, 1.0f), distance / 343.0f};
}

void play_thunder(eng::World& world) {
  const Storm& storm = world.resource<Storm>();
  Heard& heard = world.local<Heard>();
  if (storm.strikes == heard.strikes) return;
  // Recorded before the checks below, so a strike without a position or camera is dropped, not
  // played late.
  heard.strikes = storm.strikes;
  if (!storm.strike) return;
  std::optional<glm::vec3> camera;
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{}))
    if (!camera) camera = g.translation();
  if (!camera) return;
  const Thunder t = thunder_for(glm::distance(*camera, *storm.strike));
  world.resource_mut<audio::Sfx>().play_at(t.alias, world.resource<eng::Time>().elapsed_secs() + t.delay, t.volume);
}

}  // namespace weather::thunder
