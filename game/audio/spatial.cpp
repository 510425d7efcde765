/*
 * Places sounds around the listener. Once per frame update_spatial_sounds finds the nearest ear
 * for each emitter, works out distance gain and occlusion, and stores seven values from ear_params
 * in the emitter's parameter block. SpatialSound::decoder wraps the decoded sound in a
 * Spatializer, which mixes it to mono and shapes it into two ears with gain, delay and low-pass
 * filters. That block is the link between the two sides: the Spatializer rereads it every 64
 * frames and glides towards new gains and delays.
 */
#include "game/audio/spatial.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "base/env.hpp"
#include "engine/core/configure_system.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/order_set.hpp"
#include "game/collision/layers.hpp"
#include "game/state/phase.hpp"

namespace audio::spatial {

namespace {
// Metres per inch; alias distances are compared in inches, world positions are in metres.
constexpr float kInch = 0.0254f;

// Plays the whole sound again when it ends (the asset of a repeating placed sound).
class Repeating final : public eng::audio::SampleSource {
 public:
  Repeating(bank::Bytes bytes, std::unique_ptr<eng::audio::SampleSource> first)
      : bytes_(std::move(bytes)), src_(std::move(first)) {}
  std::uint16_t channels() const override { return src_->channels(); }
  std::uint32_t sample_rate() const override { return src_->sample_rate(); }
  // Counts frames, not samples. If 4 stereo frames are wanted and the sound ends after 3, it is
  // reopened and the fourth is written at float 6.
  base::Result<std::size_t> read(std::span<float> out) override {
    std::size_t ch = src_->channels(), want = out.size() / ch, got = 0;
    bool fresh = false;
    while (got < want) {
      auto n = src_->read(out.subspan(got * ch, (want - got) * ch));
      if (!n) return base::fail(n.error());
      got += *n;
      if (*n > 0) {
        fresh = false;
        continue;
      }
      if (fresh) break;  // an empty sound: end instead of spinning
      auto next = eng::audio::open_decoder(bytes_);
      if (!next) return base::fail(next.error());
      // The caller's buffer is laid out for ch channels, so a decoder with another count ends the
      // sound.
      if ((*next)->channels() != ch) break;
      src_ = std::move(*next);
      fresh = true;
    }
    return got;
  }

 private:
  bank::Bytes bytes_;
  std::unique_ptr<eng::audio::SampleSource> src_;
};
}  // namespace

base::Result<std::unique_ptr<eng::audio::SampleSource>> SpatialSound::decoder() const {
  auto inner = eng::audio::open_decoder(bytes);
  if (!inner) return base::fail(inner.error());
  std::unique_ptr<eng::audio::SampleSource> src = std::move(*inner);
  // Repeating sits inside the Spatializer, so delay and filter state carry over the loop point.
  if (looping) src = std::make_unique<Repeating>(bytes, std::move(src));
  return std::unique_ptr<eng::audio::SampleSource>(std::make_unique<Spatializer>(std::move(src), params));
}

// With dist_min 100, dist_max 500 and no curve, d = 200 gives t = 0.25 and a gain of 0.75.
float distance_gain(const bank::SoundAlias& a, float d) {
  if (d <= a.dist_min) return 1.0f;
  // An empty or reversed range cuts off at dist_min, which also keeps the division below from a
  // zero span.
  if (a.dist_min >= a.dist_max || d >= a.dist_max) return 0.0f;
  float t = (d - a.dist_min) / (a.dist_max - a.dist_min);
  if (a.falloff.size() <= 1) return 1.0f - t;
  // Used when t lies beyond the last knot.
  float y = a.falloff.back().y;
  for (std::size_t i = 1; i < a.falloff.size(); ++i) {
    const bank::Knot& k0 = a.falloff[i - 1];
    const bank::Knot& k1 = a.falloff[i];
    if (k1.x >= t) {
      // Two knots at the same x form a step: the later y is taken and no division by zero happens.
      y = k1.x > k0.x ? k0.y + (k1.y - k0.y) * (t - k0.x) / (k1.x - k0.x) : k1.y;
      break;
    }
  }
  return std::isnan(y) ? 0.0f : std::clamp(y, 0.0f, 1.0f);
}

// p is in the ear's own frame, with +x to the right and +z behind; only its horizontal direction
// counts. d is in inches. The result holds left and right gain, delay in seconds and cutoff in Hz,
// then the rear amount.
std::array<float, 7> ear_params(glm::vec3 p, float d, float w, float gain, float occlusion, bool silent) {
  float h2 = p.x * p.x + p.z * p.z;
  float pan = 0.0f, back = -1.0f;
  // A source straight above or below has no horizontal direction, so it stays centred and not
  // behind.
  if (h2 > 1e-8f) {
    float h = std::sqrt(h2);
    pan = p.x / h;
    back = p.z / h;
  }
  // Panning narrows within 40 inches: at 20 it is halved, so a source passing through the listener
  // does not jump sides.
  float width = std::min(1.0f, d / 40.0f);
  pan *= width;
  float a = std::abs(pan);
  // The far ear drops by up to 14 dB: fully sideways far is about 0.2 and near about 1.39, while
  // centred both are 1.
  float far = std::pow(10.0f, -14.0f * a / 20.0f);
  float near = std::sqrt(2.0f / (far * far + 1.0f));
  // Air halves the cutoff every 1500 inches and full occlusion limits it to 1200 Hz; the lower
  // wins, but never below 200.
  float c = 20000.0f * std::exp2(-d / 1500.0f);
  float o = 20000.0f - 18800.0f * occlusion;
  c = std::isnan(c) ? o : std::min(c, o);
  c = std::max(c, 200.0f);
  float farcut = std::min(20000.0f * std::exp2(-3.0f * a), c);
  float g = gain * w * (silent ? 0.0f : 1.0f) * (1.0f - 0.55f * occlusion);
  float behind = width * std::max(back, 0.0f) * 0.45f;
  // The far ear hears up to 0.63 ms later, about 30 samples at 48 kHz.
  if (pan >= 0.0f) return {far * g, near * g, a * 0.00063f, 0.0f, farcut, c, behind};
  return {near * g, far * g, 0.0f, a * 0.00063f, c, farcut, behind};
}

// Compares squared distances; the first ear wins a tie. With no ears it returns a default
// transform, a case update_spatial_sounds rules out beforehand.
eng::GlobalTransform nearest_ear(const eng::World& world, glm::vec3 point) {
  eng::GlobalTransform best{};
  float best_d = 0.0f;
  bool found = false;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<Ear>{})) {
    glm::vec3 v = gt.translation() - point;
    float d = glm::dot(v, v);
    // A NaN distance sorts last.
    if (!found || (std::isnan(best_d) && !std::isnan(d)) || d < best_d) {
      best = gt;
      best_d = d;
      found = true;
    }
  }
  return best;
}

// ---- Spatializer ------------------------------------------------------------

Spatializer::Spatializer(std::unique_ptr<eng::audio::SampleSource> inner, std::shared_ptr<const EarParams> params)
    : inner_(std::move(inner)), params_(std::move(params)) {
  rate_ = inner_->sample_rate();
  // At least one, since the mono mix divides by it.
  inner_channels_ = std::max<std::uint16_t>(inner_->channels(), 1);
  block_.resize(256 * inner_channels_);
}

void Spatializer::refresh() {
  auto p = params_ ? params_->get() : std::array<float, 7>{1, 1, 0, 0, 20000, 20000, 0};
  float sr = float(rate_);
  // Share of the remaining gap closed per refresh, for a time constant of about 30 ms: 64 / 1440,
  // or 0.044, at 48 kHz.
  float a = std::min(1.0f, 64.0f / (0.03f * sr));
  auto coefficient = [sr](float f) {
    float b = f > 0.0f ? 2.0f * std::numbers::pi_v<float> * f / sr : 2.0f * std::numbers::pi_v<float> * 20000.0f / sr;
    float c = b / (b + 1.0f);
    return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
  };
  coef_[0] = coefficient(p[EarParams::LeftCutoff]);
  coef_[1] = coefficient(p[EarParams::RightCutoff]);
  float target_gain[2] = {p[EarParams::LeftGain], p[EarParams::RightGain]};
  float target_delay[2] = {p[EarParams::LeftDelay] * sr, p[EarParams::RightDelay] * sr};
  // The first refresh jumps straight to the targets, so a new sound does not slide in from the
  // initial gains and delays.
  if (!initialised_) {
    for (int i = 0; i < 2; ++i) {
      gain_[i] = target_gain[i];
      delay_[i] = target_delay[i];
    }
    behind_ = p[EarParams::Behind];
    initialised_ = true;
  } else {
    for (int i = 0; i < 2; ++i) {
      gain_[i] += a * (target_gain[i] - gain_[i]);
      delay_[i] += a * (target_delay[i] - delay_[i]);
    }
    behind_ += a * (p[EarParams::Behind] - behind_);
  }
  rear_coef_ = coefficient(4000.0f);
  // The refreshing frame plus 63 countdown frames make the 64 that the smoothing step assumes.
  countdown_ = 63;
}

// Writes interleaved stereo and returns frames. Once the inner source gives zero frames, later
// calls return 0.
base::Result<std::size_t> Spatializer::read(std::span<float> out) {
  std::size_t want = out.size() / 2, done = 0;
  while (done < want && !ended_) {
    if (block_at_ == block_frames_) {
      auto n = inner_->read(block_);
      if (!n) return base::fail(n.error());
      block_at_ = 0;
      block_frames_ = *n;
      if (*n == 0) {
        ended_ = true;
        break;
      }
    }
    const float* s = block_.data() + block_at_ * inner_channels_;
    ++block_at_;
    float sum = 0.0f;
    for (std::uint16_t c = 0; c < inner_channels_; ++c) sum += s[c];
    float mono = sum / float(inner_channels_);
    if (countdown_ == 0) refresh();
    else --countdown_;
    index_ = (index_ + 1) % 128;
    ring_[index_] = mono;
    for (int ear = 0; ear < 2; ++ear) {
      // The ceiling of 126 keeps the neighbour one sample further back inside the 128-sample ring.
      float d = std::isnan(delay_[ear]) ? 0.0f : std::clamp(delay_[ear], 0.0f, 126.0f);
      std::size_t n = std::size_t(d);
      float x0 = ring_[(index_ + 128 - n) % 128];
      float x1 = ring_[(index_ + 128 - n - 1) % 128];
      // A delay of 30.24 samples reads 24% of the way from the sample 30 back to the one 31 back.
      float v = x0 + (d - float(n)) * (x1 - x0);
      lp_[ear] += coef_[ear] * (v - lp_[ear]);
      rear_[ear] += rear_coef_ * (lp_[ear] - rear_[ear]);
      // The difference from the 4 kHz low-pass is the treble; behind_ removes up to 45% of it for
      // sources at the rear.
      out[done * 2 + ear] = (lp_[ear] - behind_ * (lp_[ear] - rear_[ear])) * gain_[ear];
    }
    ++done;
  }
  return done;
}

// ---- per-frame update --------------------------------------------------------

namespace {
struct SpatialState {
  std::size_t cursor = 0;
  float next_log = 0.0f;
};
}  // namespace

void update_spatial_sounds(eng::World& world) {
  auto& state = world.local<SpatialState>();
  const auto& time = world.resource<const eng::Time>();
  float now = time.elapsed_secs(), dt = time.delta_secs();
  bool logs = false;
  if (base::env_present("TARNWICK_AUDIOLOG") && now >= state.next_log) {
    state.next_log = now + 5.0f;
    logs = true;
  }
  bool any_ear = false;
  for (auto [e] : world.query<>(eng::With<Ear>{})) {
    (void)e;
    any_ear = true;
    break;
  }
  if (!any_ear) return;
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  std::size_t count = world.query<const eng::GlobalTransform>(eng::With<Emitter>{}).count();
  // At least one, because it is used as a modulus.
  std::size_t f = std::max<std::size_t>(count, 1);
  // Makes the easing independent of frame rate: about 63% of the gap closes in 0.15 s.
  float rate = 1.0f - std::exp(-dt / 0.15f);
  bool silent = output_silent(world);
  std::size_t k = 0;
  for (auto [e, gt, em] : world.query<eng::GlobalTransform, eng::Mut<Emitter>>()) {
    glm::vec3 pos = gt.translation();
    eng::GlobalTransform ear = nearest_ear(world, pos);
    glm::vec3 ear_at = ear.translation();
    glm::vec3 v = pos - ear_at;
    float dist = glm::length(v);
    float d = dist / kInch;
    // Only eight emitters cast a ray per frame. With 20 emitters and cursor 16, these are 16 to 19
    // and 0 to 3; the rest keep their last answer.
    if ((k + f - (state.cursor % f)) % f <= 7) {
      // At zero or non-finite distance there is no ray direction, so the previous answer stands.
      bool unit_ok = dist > 0.0f && std::isfinite(dist);
      if (unit_ok) {
        if (dist > 0.5f) {
          // The ray stops 0.25 m short, so geometry right at the emitter does not count. Without a
          // spatial query nothing is occluded.
          em.occluded = spatial && spatial
                                       ->cast_ray({ear_at, v / dist, dist - 0.25f, true},
                                                  eng::physics::QueryFilter::layers(collision::kMaskWorld))
                                       .has_value();
        } else {
          em.occluded = false;
        }
      }
    }
    // Eased, because the ray's answer flips between 0 and 1 and would be heard as a jump.
    em.occlusion += ((em.occluded ? 1.0f : 0.0f) - em.occlusion) * rate;
    float w = distance_gain(em.alias, d);
    glm::vec3 p = glm::inverse(glm::mat3(ear.matrix)) * v;
    auto block = ear_params(p, d, w, em.gain, em.occlusion, silent);
    if (em.params) em.params->set(block);
    if (logs) {
      // Computed as if not silenced, so the log still shows levels while output is silent.
      auto loud = ear_params(p, d, w, em.gain, em.occlusion, false);
      float larger = std::max(loud[0], loud[1]);
      if (larger > 0.005f)
        eng::log::info("audiolog: {} at {:.1f} m, ear gain {:.3f} (falloff {:.3f})", em.name, dist, larger, w);
    }
    ++k;
  }
  state.cursor = (state.cursor + 8) % f;
}

void register_spatial(eng::App& app) {
  eng::audio::add_audio_source<SpatialSound>(app);
  // Both start players into the one output: the engine's own sources first,
  // as they were added, whatever the tie-break says of one place's systems.
  eng::configure_system(app, eng::PostUpdate, &eng::audio::detail::start_players<SpatialSound>)
      .after(&eng::audio::detail::start_players<eng::audio::AudioSource>);
  // After the physics has stepped and kept its tree, whose queries and
  // moved bodies the emitters read.
  app.add_systems(eng::PostUpdate, update_spatial_sounds)
      .after(eng::TransformSystems::Propagate)
      .after(eng::physics::PhysicsSet::MaintainTree)
      .in_set(state::Step::Follow)
      .reads<audio::Mixer, eng::GlobalTransform, eng::Time, eng::physics::SpatialQuery>()
      .writes<audio::spatial::Emitter>()
      .in_set(audio::spatial::SpatialOrder::UpdateSpatialSounds);
}

}  // namespace audio::spatial
