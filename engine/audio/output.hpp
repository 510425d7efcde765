#pragma once
// The audio output on OpenAL Soft: a device (the default one, or the loopback
// device that renders the mix into memory) and its voices. A voice plays a
// SampleSource through a short queue of stereo buffers that pump() refills,
// so long sounds stream; a feeder thread pumps a real device, render() pumps
// the loopback device as it mixes. Every voice goes straight to the two
// output channels (mono doubled, more channels folded to two); volume and
// speed are the source's gain and pitch, so changes are heard at once.
//
//   auto out = eng::audio::Output::open_loopback(48000);  // or open_device()
//   auto id = (*out)->play(std::move(source), {.volume = 0.5f});
//   std::vector<float> mix(2 * 48000);
//   (*out)->render(mix);                                 // one second, interleaved L R
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "engine/audio/decode.hpp"

namespace eng::audio {

struct VoiceSettings {
  float volume = 1.0f;  // linear
  float speed = 1.0f;   // playback rate (and pitch)
  bool paused = false;
  bool muted = false;
  friend bool operator==(const VoiceSettings&, const VoiceSettings&) = default;
};

// Per-ear gains applied to the samples as they are queued (spatial voices).
struct EarGains {
  float left = 1.0f;
  float right = 1.0f;
  friend bool operator==(const EarGains&, const EarGains&) = default;
};

enum class VoiceState : std::uint8_t { Playing, Finished, Failed, Unknown };

class Output {
 public:
  using VoiceId = std::uint64_t;
  // Makes the next source of a repeating voice when the current one ends.
  using Restart = std::function<base::Result<std::unique_ptr<SampleSource>>()>;

  // The default output device. "no audio output device" when none opens.
  static base::Result<std::unique_ptr<Output>> open_device();
  // OpenAL Soft's loopback device: stereo 32-bit float at the given rate,
  // mixed only when render() asks.
  static base::Result<std::unique_ptr<Output>> open_loopback(std::uint32_t sample_rate);
  // No device at all: voices keep their bookkeeping and advance() moves them
  // through their sound unheard.
  static base::Result<std::unique_ptr<Output>> open_silent(std::uint32_t sample_rate);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool is_loopback() const;
  bool is_silent() const;
  // Silent output only: plays `seconds` of every voice.
  void advance(float seconds);
  std::uint32_t sample_rate() const;

  VoiceId play(std::unique_ptr<SampleSource> source, const VoiceSettings& settings, Restart restart = {},
               std::optional<EarGains> ears = std::nullopt);
  void update(VoiceId id, const VoiceSettings& settings);
  void set_ear_gains(VoiceId id, EarGains ears);
  void stop(VoiceId id);
  // Finished once the source has ended and everything queued has been heard;
  // Failed when its source reported damaged data (the error is kept).
  VoiceState state(VoiceId id) const;
  std::optional<base::Error> error(VoiceId id) const;
  std::size_t voice_count() const;

  void set_global_volume(float volume);

  // Refills the voices' buffer queues and notes the ones that ended.
  void pump();
  // Loopback only: mixes out.size() / 2 frames of interleaved stereo.
  void render(std::span<float> out);

  struct Impl;

 private:
  explicit Output(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::audio
