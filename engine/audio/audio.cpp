/*
 * Keeps the sounds that entities ask for in step with the voices of one shared Output, held in
 * AudioOutput together with a map from voice id to entity. At build time the output is opened and
 * the systems are put after transform propagation, with starting before updating. start_voice
 * registers a voice and queues the sink for its entity. On each later frame update_sinks pushes
 * sink values and ear gains to the output and settles ended sounds, then sweep_voices stops voices
 * that no entity holds any more.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"

namespace eng::audio {

EarGains ear_gains(glm::vec3 emitter, glm::vec3 left_ear, glm::vec3 right_ear, float scale) {
  float dl = glm::distance(emitter, left_ear) * scale;
  float dr = glm::distance(emitter, right_ear) * scale;
  float gap = glm::distance(left_ear, right_ear) * scale;
  float d = glm::distance(emitter, (left_ear + right_ear) * 0.5f) * scale;
  float att = d > 1.0f ? 1.0f / (d * d) : 1.0f;
  if (!std::isfinite(att)) att = 0.0f;
  // The scale cancels out here. For an emitter at x = -4 and ears at ±0.125, dl is 3.875 and dr
  // 4.125, so p = 0.25 / 0.25 = 1, fully left. The clamp absorbs rounding that would put a
  // negative number under a square root below.
  float p = gap > 0.0f ? std::clamp((dr - dl) / gap, -1.0f, 1.0f) : 0.0f;
  // An infinitely distant emitter gives infinity minus infinity, and clamp lets NaN through; such
  // a sound is centred.
  if (!std::isfinite(p)) p = 0.0f;
  // The squares of the two gains add up to 2 * att * att for every p, so panning keeps the total
  // power constant.
  return {att * std::sqrt(1.0f + p), att * std::sqrt(1.0f - p)};
}

namespace {

VoiceSettings voice_settings(const AudioSink& s) { return {s.volume, s.speed, s.paused, s.muted}; }

struct Ears {
  glm::vec3 left, right;
};
std::optional<Ears> listener_ears(const World& world) {
  for (auto [e, listener, gt] : world.query<const SpatialListener, const GlobalTransform>()) {
    // With w = 1 the matrix applies its translation too, so the ears come out as world points.
    return Ears{glm::vec3(gt.matrix * glm::vec4(listener.left_ear, 1.0f)),
                glm::vec3(gt.matrix * glm::vec4(listener.right_ear, 1.0f))};
  }
  return std::nullopt;
}

// Without a listener a spatial sound plays at full gain in both ears; an entity without a
// GlobalTransform is heard from the world origin.
EarGains gains_for(const std::optional<Ears>& ears, const GlobalTransform* at, float scale) {
  if (!ears) return {1.0f, 1.0f};
  return ear_gains(at ? at->translation() : glm::vec3(0.0f), ears->left, ears->right, scale);
}

void open_output(World& world, AudioPlugin::Device device, std::uint32_t rate) {
  // Starts as a failure so that Silent, which opens nothing in the switch, reaches the same
  // fallback as a device that did not open.
  base::Result<std::unique_ptr<Output>> out = base::fail("");
  switch (device) {
    case AudioPlugin::Device::Default:
      out = Output::open_device();
      if (!out) log::info("audio: {}; sounds play silently", out.error().message());
      break;
    case AudioPlugin::Device::Loopback:
      out = Output::open_loopback(rate);
      if (!out) log::warn("audio: {}; sounds play silently", out.error().message());
      break;
    case AudioPlugin::Device::Silent: break;
  }
  if (!out) out = Output::open_silent(rate);
  world.insert_resource(AudioOutput{std::shared_ptr<Output>(std::move(*out)), {}, 1.0f});
}

// Each sink follows its component values, spatial sounds their entity, and
// ended sounds are handled by their mode.
void update_sinks(World& world) {
  auto& out = world.resource_mut<AudioOutput>();
  Output& output = *out.output;
  float volume = world.try_resource<const GlobalVolume>() ? world.resource<const GlobalVolume>().volume : 1.0f;
  if (volume != out.sent_volume) {
    output.set_global_volume(volume);
    out.sent_volume = volume;
  }
  if (output.is_silent()) {
    // A silent output plays in real time; a device's own thread keeps it fed.
    if (const auto* real = world.try_resource<const RealTime>()) output.advance(real->delta_secs());
  }
  auto ears = listener_ears(world);
  float scale = world.try_resource<const SpatialScale>() ? world.resource<const SpatialScale>().scale : 1.0f;
  auto cmd = world.commands();
  for (auto [e, sink, settings, at] : world.query<Mut<AudioSink>, PlaybackSettings, const GlobalTransform*>()) {
    output.update(sink.voice, voice_settings(sink));
    if (settings.spatial) output.set_ear_gains(sink.voice, gains_for(ears, at, scale));
    // A finished sound had its voice stopped and erased on an earlier frame and must not be
    // settled twice.
    if (sink.finished) continue;
    VoiceState st = output.state(sink.voice);
    if (st == VoiceState::Playing) continue;
    if (st == VoiceState::Failed) {
      if (auto err = output.error(sink.voice)) log::warn("audio: cannot play sound: {}", err->message());
    }
    output.stop(sink.voice);
    out.voices.erase(sink.voice);
    switch (settings.mode) {
      case PlaybackMode::Despawn: cmd.despawn(e); break;
      // AudioPlayer stays on the entity, but start_players also requires PlaybackSettings;
      // removing the sink alone would start the sound again.
      case PlaybackMode::Remove: cmd.remove<AudioSink, PlaybackSettings>(e); break;
      default: sink.finished = true; break;
    }
  }
}

// Voices whose entity or sink is gone are stopped.
void sweep_voices(World& world) {
  auto& out = world.resource_mut<AudioOutput>();
  for (auto it = out.voices.begin(); it != out.voices.end();) {
    const AudioSink* sink = world.get<const AudioSink>(it->second);
    // The id is compared too, because the entity may by now carry a sink for a different voice.
    if (sink && sink->voice == it->first) {
      ++it;
      continue;
    }
    out.output->stop(it->first);
    it = out.voices.erase(it);
  }
}

}  // namespace

namespace detail {
void start_voice(World& world, Entity e, const PlaybackSettings& settings, const GlobalTransform* at,
                 base::Result<std::unique_ptr<SampleSource>> decoder, Output::Restart restart) {
  auto cmd = world.commands();
  if (!decoder) {
    log::warn("audio: cannot play sound: {}", decoder.error().message());
    // Both branches take the entity out of the start_players query, so the failure is not repeated
    // each frame.
    if (settings.mode == PlaybackMode::Despawn) cmd.despawn(e);
    else cmd.insert(e, AudioFailed{decoder.error().message()});
    return;
  }
  auto& out = world.resource_mut<AudioOutput>();
  // The settings only seed these values; afterwards update_sinks reads just mode and spatial from
  // them.
  AudioSink sink{settings.volume, settings.speed, settings.paused, settings.muted, false, 0};
  std::optional<EarGains> ears;
  if (settings.spatial) {
    float scale = world.try_resource<const SpatialScale>() ? world.resource<const SpatialScale>().scale : 1.0f;
    // Gains are worked out before play, so a spatial sound is placed from its start and not only
    // from the next update_sinks.
    ears = gains_for(listener_ears(world), at, scale);
  }
  sink.voice = out.output->play(std::move(*decoder), voice_settings(sink), std::move(restart), ears);
  out.voices[sink.voice] = e;
  cmd.insert(e, sink);
}
}  // namespace detail

void AudioPlugin::build(App& app) {
  app.init_resource<GlobalVolume>();
  app.init_resource<SpatialScale>();
  open_output(app.world(), device, loopback_rate);
  app.configure_sets(PostUpdate, {AudioSystems::Start, AudioSystems::Update})
      .chain()
      .after(TransformSystems::Propagate);
  add_audio_source<AudioSource>(app);
  // The loader is registered only if the AssetServer resource already exists when this plugin is
  // built.
  if (auto* server = app.world().try_resource_mut<AssetServer>())
    server->register_loader<AudioSource>({"wav", "ogg", "mp3"}, [](std::span<const std::uint8_t> bytes, const LoadContext&) {
      // Nothing is decoded at load time, so a damaged file loads normally and fails only when a
      // player starts it.
      return base::Result<AudioSource>(AudioSource::from({bytes.begin(), bytes.end()}));
    });
  app.add_systems(PostUpdate, {update_sinks, sweep_voices})
      .chain()
      .in_set(AudioSystems::Update)
      .reads<GlobalVolume, RealTime, SpatialScale, SpatialListener, PlaybackSettings, GlobalTransform, Children>()
      .writes<AudioOutput, AudioSink>();
}

}  // namespace eng::audio
