#pragma once
// Sound in the ECS, on the OpenAL Soft output of output.hpp.
//
//   AudioPlugin{}                 opens the default device (none is a normal
//                                 case: sounds then play silently, with the same
//                                 bookkeeping), or the loopback device for tests
//   Assets<AudioSource>           encoded bytes (WAV, Ogg Vorbis, MP3 by content)
//   world.spawn(AudioPlayer<>{h}, PlaybackSettings::despawn(), Transform{...})
//       starts playing in PostUpdate; the entity then gets an AudioSink whose
//       volume, speed, paused and muted can be changed while it plays (heard
//       from the next frame); Once keeps the entity, Loop repeats, Despawn
//       despawns it at the end, Remove takes the player components off
//   PlaybackSettings::spatial     placed at the entity's GlobalTransform and heard
//                                 by the two ears of the first SpatialListener
//   GlobalVolume, SpatialScale    resources
//   add_audio_source<T>(app)      players of a program's own asset type T, which
//                                 supplies its samples: T::decoder() returns
//                                 Result<unique_ptr<SampleSource>>
// A sound that cannot be decoded is logged once ("audio: cannot play sound:
// ..."), plays nothing and gets AudioFailed; the frame loop goes on.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/audio/decode.hpp"
#include "engine/audio/output.hpp"
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace eng::audio {

// An encoded sound file held in memory.
struct AudioSource {
  SharedBytes bytes;
  base::Result<std::unique_ptr<SampleSource>> decoder() const { return open_decoder(bytes); }
  static AudioSource from(std::vector<std::uint8_t> file) {
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(file))};
  }
};

enum class PlaybackMode : std::uint8_t { Once, Loop, Despawn, Remove };

struct PlaybackSettings {
  PlaybackMode mode = PlaybackMode::Once;
  float volume = 1.0f;  // linear
  float speed = 1.0f;
  bool paused = false;
  bool muted = false;
  bool spatial = false;
  static PlaybackSettings once() { return {}; }
  static PlaybackSettings loop() { return {.mode = PlaybackMode::Loop}; }
  static PlaybackSettings despawn() { return {.mode = PlaybackMode::Despawn}; }
  static PlaybackSettings remove() { return {.mode = PlaybackMode::Remove}; }
  PlaybackSettings& with_volume(float v) {
    volume = v;
    return *this;
  }
  PlaybackSettings& with_speed(float s) {
    speed = s;
    return *this;
  }
  PlaybackSettings& with_spatial(bool s) {
    spatial = s;
    return *this;
  }
  friend bool operator==(const PlaybackSettings&, const PlaybackSettings&) = default;
};

template <class T = AudioSource>
struct AudioPlayer {
  Handle<T> source;
  using required_components = Requires<PlaybackSettings>;
};

// The playing sound of an entity. Write volume, speed, paused or muted to
// change it; `finished` is set when a Once sound has ended.
struct AudioSink {
  float volume = 1.0f;
  float speed = 1.0f;
  bool paused = false;
  bool muted = false;
  bool finished = false;
  Output::VoiceId voice = 0;  // engine bookkeeping
};

// Marks a player whose sound could not be decoded; it is not tried again.
struct AudioFailed {
  std::string message;
};

// The listening point: the entity's GlobalTransform carries the two ears,
// given in its own frame (x to the right), 0.25 apart by default.
struct SpatialListener {
  glm::vec3 left_ear{-0.125f, 0.0f, 0.0f};
  glm::vec3 right_ear{0.125f, 0.0f, 0.0f};
  static SpatialListener with_gap(float gap) { return {{-gap / 2, 0.0f, 0.0f}, {gap / 2, 0.0f, 0.0f}}; }
};

struct GlobalVolume {
  float volume = 1.0f;
};
// World units to spatial units (distances are multiplied by it).
struct SpatialScale {
  float scale = 1.0f;
};

// The output the plugin opened (always present once it is built: a silent
// one when no device opened).
struct AudioOutput {
  std::shared_ptr<Output> output;
  std::unordered_map<Output::VoiceId, Entity> voices;
  float sent_volume = 1.0f;
};

// Start: new players begin (after transform propagation); Update: sinks and
// spatial gains follow the entities, ended sounds are dealt with.
enum class AudioSystems { Start, Update };

struct AudioPlugin : EnginePlugin {
  enum class Device : std::uint8_t { Default, Loopback, Silent };
  Device device = Device::Default;
  std::uint32_t loopback_rate = 48000;
  void build(App& app) override;
};

// Gains of a sound heard at `emitter` by ears at the given world points.
// Loudness falls with the square of the distance from the ears' midpoint
// (full within one spatial unit); the difference of the two ear distances,
// against the ear gap, pans it: straight to one side, that ear gets √2 and
// the other nothing; straight ahead or behind, both get the same.
EarGains ear_gains(glm::vec3 emitter, glm::vec3 left_ear, glm::vec3 right_ear, float scale);

namespace detail {
void start_voice(World& world, Entity e, const PlaybackSettings& settings, const GlobalTransform* at,
                 base::Result<std::unique_ptr<SampleSource>> decoder, Output::Restart restart);

template <class T>
void start_players(World& world) {
  const auto* assets = world.try_resource<const Assets<T>>();
  if (!assets || !world.has_resource<AudioOutput>()) return;
  for (auto [e, player, settings, at] :
       world.query<const AudioPlayer<T>, const PlaybackSettings, const GlobalTransform*>(Without<AudioSink>{}, Without<AudioFailed>{})) {
    const T* source = assets->get(player.source);
    if (!source) continue;  // not loaded yet
    Output::Restart restart;
    if (settings.mode == PlaybackMode::Loop) restart = [copy = *source] { return copy.decoder(); };
    start_voice(world, e, settings, at, source->decoder(), std::move(restart));
  }
}
}  // namespace detail

// Plays AudioPlayer<T> for a program's own asset type (registers Assets<T>).
template <class T>
void add_audio_source(App& app) {
  init_asset<T>(app);
  const App::LayerScope engine(app, kEngineLayer);
  app.add_systems(PostUpdate, &detail::start_players<T>)
      .in_set(AudioSystems::Start)
      .template reads<Assets<T>, AudioPlayer<T>, PlaybackSettings, GlobalTransform>()
      .template writes<AudioOutput, AudioSink, AudioFailed>();
}

}  // namespace eng::audio
