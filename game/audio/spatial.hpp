#pragma once
// Placed sounds: the ear nearest to a sound hears it, with a gain, a small
// delay and a low-pass filter per ear, a muffling of sounds behind and of
// sounds the world hides (occlusion rays). The game thread writes each
// sound's EarParams; the Spatializer on the audio thread reads them every
// 64 sample frames, without a lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/audio/decode.hpp"
#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/audio/bank.hpp"

namespace audio::spatial {

// Seven values, each one 32-bit word written and read whole.
struct EarParams {
  enum Slot { LeftGain, RightGain, LeftDelay, RightDelay, LeftCutoff, RightCutoff, Behind };
  std::array<std::atomic<float>, 7> v{};
  void set(const std::array<float, 7>& values) {
    for (std::size_t i = 0; i < 7; ++i) v[i].store(values[i], std::memory_order_relaxed);
  }
  std::array<float, 7> get() const {
    std::array<float, 7> out;
    for (std::size_t i = 0; i < 7; ++i) out[i] = v[i].load(std::memory_order_relaxed);
    return out;
  }
};

// The asset of a placed sound: its WAV bytes, its parameter block and
// whether it repeats (the asset itself loops).
struct SpatialSound {
  bank::Bytes bytes;
  std::shared_ptr<EarParams> params;
  bool looping = false;
  base::Result<std::unique_ptr<eng::audio::SampleSource>> decoder() const;
};

struct Emitter {
  std::string name;
  bank::SoundAlias alias;
  std::shared_ptr<EarParams> params;
  float gain = 1.0f;
  float occlusion = 0.0f;
  bool occluded = false;
};

// Distance gain W at d inches (1 − t, or the variant's falloff curve).
float distance_gain(const bank::SoundAlias& alias, float d_inches);

// The block for a sound seen from an ear: p is the sound in the ear's frame
// (x right, −z ahead), d the distance in inches, W the distance gain,
// occlusion 0..1, silent zeroes the gains. Without occlusion this is also
// the block a new sound starts with.
std::array<float, 7> ear_params(glm::vec3 p, float d_inches, float w, float gain, float occlusion, bool silent);

// The Ear entity's global transform nearest to a point (identity without ears).
eng::GlobalTransform nearest_ear(const eng::World& world, glm::vec3 point);

// Per-sample stereo rendering of a decoded sound from its EarParams.
class Spatializer final : public eng::audio::SampleSource {
 public:
  Spatializer(std::unique_ptr<eng::audio::SampleSource> inner, std::shared_ptr<const EarParams> params);
  std::uint16_t channels() const override { return 2; }
  std::uint32_t sample_rate() const override { return rate_; }
  base::Result<std::size_t> read(std::span<float> out) override;

 private:
  void refresh();
  std::unique_ptr<eng::audio::SampleSource> inner_;
  std::shared_ptr<const EarParams> params_;
  std::array<float, 128> ring_{};
  std::size_t index_ = 0;
  float gain_[2] = {0, 0}, delay_[2] = {0, 0}, lp_[2] = {0, 0}, rear_[2] = {0, 0}, coef_[2] = {1, 1};
  float behind_ = 0.0f, rear_coef_ = 1.0f;
  std::uint32_t rate_ = 48000;
  int countdown_ = 0;
  std::uint16_t inner_channels_ = 1;
  bool initialised_ = false;
  std::vector<float> frame_;
  std::vector<float> block_;
  std::size_t block_at_ = 0, block_frames_ = 0;
  bool ended_ = false;
};

void update_spatial_sounds(eng::World& world);
void register_spatial(eng::App& app);

}  // namespace audio::spatial
