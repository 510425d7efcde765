/*
 * Plays rain as two beds of sound, one for open ground and one for under a roof, and moves the
 * loudness between them by how open the surroundings of the main camera are. When the map changes,
 * the old pair is removed and a new pair requested; in other frames each bed's level eases towards
 * its target and is written to the sinks of its child sounds.
 */
#include "game/weather/sound.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/tune/store.hpp"

namespace weather::sound {

float open_fraction(const occlusion::RainMap* map, glm::vec3 p) {
  if (!map) return 1.0f;
  // Looks at the 113 cells within six cells of the camera. Cells without a known height are left
  // out of both counts; with 40 known and 10 open the result is 0.25, with none known it is 1.
  const std::int32_t cx = occlusion::cell_of(p.x), cz = occlusion::cell_of(p.z);
  int counted = 0, open = 0;
  for (int i = -6; i <= 6; ++i)
    for (int j = -6; j <= 6; ++j) {
      if (i * i + j * j > 36) continue;
      const occlusion::RainCell* c = map->cell(cx + j, cz + i);
      if (!c || !(c->height > occlusion::kNoHeight)) continue;
      ++counted;
      // The 0.3 m margin keeps ground level with the camera's point, or slightly above it, counted
      // as open.
      if (p.y + 0.3f > c->height) ++open;
    }
  return counted ? float(open) / float(counted) : 1.0f;
}

float bed_level_step(float level, float rain, float open, bool outdoor, float dt) {
  // Exponential easing with a time constant of 0.6 s, so the result doesn't depend on how time is
  // cut into frames. From 0 towards 1, a step of 0.1 s reaches about 0.15.
  float k = std::exp(-dt / 0.6f);
  // The two targets add up to the rain, capped at 1.6, so moving indoors shifts the sound from one
  // bed to the other.
  float target = std::min(rain, 1.6f) * (outdoor ? open : 1.0f - open);
  return level + (target - level) * (1.0f - k);
}

namespace {
struct BedState {
  std::optional<std::uint32_t> made_for;  // none before the first pair
};
}  // namespace

void update_rain_beds(eng::World& world) {
  std::optional<glm::vec3> camera;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = gt.translation();
    break;
  }
  // Leaves made_for untouched, so a map change seen without a camera is handled once there is one.
  if (!camera) return;
  auto& state = world.local<BedState>();
  std::uint32_t changes = state::current_map_changes();
  auto cmd = world.commands();
  // An empty made_for differs from any number, so the first pair is made even when the change
  // count is 0.
  if (changes != state.made_for) {
    state.made_for = changes;
    // The previous map's pair goes (its sounds are children and go with it).
    for (auto [e] : world.query<>(eng::With<Bed>{})) cmd.despawn(e);
    auto& sfx = world.resource_mut<audio::Sfx>();
    for (auto [name, outdoor] : {std::pair{"emt_rain_metal", true}, std::pair{"emt_rain_roof", false}}) {
      // The bed is spawned first because the request names it as the parent. It starts at level 0,
      // so a new pair fades in.
      eng::Entity bed = cmd.spawn(eng::Name{name}, Bed{0.0f, outdoor}, eng::Transform{}).id();
      sfx.requests.push_back({name, std::nullopt, bed, 1.0f, 1.0f, true});
    }
    return;
  }
  float rain = world.resource<const Storm>().rain;
  float g = open_fraction(world.try_resource<const occlusion::RainMap>(), *camera);
  float dt = world.resource<const eng::Time>().delta_secs();
  for (auto [e, bed] : world.query<eng::Mut<Bed>>()) bed.level = bed_level_step(bed.level, rain, g, bed.outdoor, dt);
  float headroom = tune::get(audio::tunable::kAudioHeadroom);
  const audio::Mixer& levels = world.resource<audio::Mixer>();
  // std::clamp would pass a NaN through to the volume, so that case is caught and gets the lowest
  // headroom.
  float h = (std::isnan(headroom) ? 0.05f : std::clamp(headroom, 0.05f, 1.0f)) * (levels.silent ? 0.0f : 1.0f) *
            levels.master * levels.effects;
  for (auto [e, parent, sink] :
       world.query<eng::ChildOf, eng::Mut<eng::audio::AudioSink>>(eng::With<audio::FlatSound>{})) {
    // Flat sounds whose parent is no bed keep their volume.
    if (const Bed* bed = world.get<const Bed>(parent.parent)) sink.volume = bed->level * 0.35f * h;
  }
}

}  // namespace weather::sound
