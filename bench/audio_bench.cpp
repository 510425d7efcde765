// One second of 48 kHz stereo output from 64 spatial sources: mixed by the
// engine on OpenAL Soft's loopback device (voices fed through their buffer
// queues with per-ear gains), beside the same decoded samples summed with
// the same gains in a plain loop, in the same run.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/audio.hpp"
#include "engine/audio/output.hpp"

namespace {

using namespace eng::audio;

constexpr std::uint32_t kRate = 48000;
constexpr int kSources = 64;

std::shared_ptr<const Pcm> tone(float hz) {
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = 1;
  pcm->sample_rate = kRate;
  pcm->samples.resize(kRate);
  for (std::uint32_t i = 0; i < kRate; ++i)
    pcm->samples[i] = 0.1f * float(std::sin(2 * std::numbers::pi * hz * i / kRate));
  return pcm;
}

struct Scene {
  std::vector<std::shared_ptr<const Pcm>> sounds;
  std::vector<EarGains> gains;
  Scene() {
    for (int i = 0; i < kSources; ++i) {
      sounds.push_back(tone(200.0f + 13.0f * float(i)));
      float angle = 2 * std::numbers::pi_v<float> * float(i) / kSources;
      glm::vec3 at{4 * std::cos(angle), 0, 4 * std::sin(angle)};
      gains.push_back(ear_gains(at, {-0.125f, 0, 0}, {0.125f, 0, 0}, 1.0f));
    }
  }
};
const Scene& scene() {
  static Scene s;
  return s;
}

void BM_LoopbackMix(benchmark::State& state) {
  auto out = Output::open_loopback(kRate);
  if (!out) {
    state.SkipWithError("no loopback device");
    return;
  }
  std::vector<float> mix(2 * kRate);
  for (auto _ : state) {
    std::vector<Output::VoiceId> ids;
    for (int i = 0; i < kSources; ++i)
      ids.push_back((*out)->play(pcm_source(scene().sounds[i]), {}, {}, scene().gains[i]));
    (*out)->render(mix);
    benchmark::DoNotOptimize(mix.data());
    for (auto id : ids) (*out)->stop(id);
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_LoopbackMix)->Unit(benchmark::kMillisecond);

void BM_PlainSum(benchmark::State& state) {
  std::vector<float> mix(2 * kRate);
  for (auto _ : state) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (int i = 0; i < kSources; ++i) {
      const float* s = scene().sounds[i]->samples.data();
      EarGains g = scene().gains[i];
      for (std::uint32_t f = 0; f < kRate; ++f) {
        mix[2 * f] += s[f] * g.left;
        mix[2 * f + 1] += s[f] * g.right;
      }
    }
    benchmark::DoNotOptimize(mix.data());
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
