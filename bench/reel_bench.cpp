// Decoding speed of a synthetic 1280x720 reel stream at 30 frames per second
// with one stereo audio track, reported as frames per second and as a
// multiple of real time.
#include <benchmark/benchmark.h>

#include <random>

#include "reel/decoder.hpp"
#include "testing/reel/audio_writer.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/synthetic.hpp"

namespace {

namespace enc = testing::reel_enc;

constexpr std::uint32_t kWidth = 1280, kHeight = 720, kFps = 30, kFrames = 60;

const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::mt19937 rng(2024);
    enc::BlockMix key{};
    const unsigned key_w[10] = {0, 6, 0, 3, 0, 60, 10, 0, 10, 2};
    std::copy(key_w, key_w + 10, key.weight);
    enc::BlockMix delta{};
    const unsigned delta_w[10] = {30, 4, 20, 3, 5, 6, 5, 15, 5, 1};
    std::copy(delta_w, delta_w + 10, delta.weight);
    key.ac_count = delta.ac_count = 10;
    key.ac_peak = delta.ac_peak = 200;

    enc::AudioEncoder audio(44100, 2, true);
    std::vector<float> tone(audio.values_per_block() * 4);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
    const auto audio_packets = audio.encode(tone, 1);

    const auto planes = reel::frame_planes(kWidth, kHeight, false);
    enc::FileSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.rate_num = kFps;
    spec.tracks = {{44100, 0x3000}};
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      const enc::BlockMix& mix = f % 30 == 0 ? key : delta;
      enc::FramePlanes fp;
      fp.luma = enc::random_blocks(rng, enc::block_columns(kWidth, false), enc::block_rows(kHeight, false),
                                   planes[0].stride, mix);
      fp.cr = enc::random_blocks(rng, enc::block_columns(kWidth, true), enc::block_rows(kHeight, true),
                                 planes[2].stride, mix);
      fp.cb = enc::random_blocks(rng, enc::block_columns(kWidth, true), enc::block_rows(kHeight, true),
                                 planes[1].stride, mix);
      spec.frames.push_back(
          {{audio_packets[f % audio_packets.size()]}, enc::write_video_packet(fp, kWidth, kHeight, f), f % 30 == 0});
    }
    return enc::write_file(spec);
  }();
  return bytes;
}

void run(benchmark::State& state, bool convert) {
  const auto& bytes = stream();
  std::vector<std::uint8_t> rgba;
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = reel::Decoder::open(bytes);
    state.ResumeTiming();
    if (!d) {
      state.SkipWithError(d.error().message().c_str());
      return;
    }
    for (;;) {
      auto f = d->next_frame();
      if (!f) {
        state.SkipWithError(f.error().message().c_str());
        return;
      }
      if (!*f) break;
      if (convert) d->to_rgba(rgba);
      ++frames;
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["realtime_fps"] = kFps;
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kFps, benchmark::Counter::kIsRate);
}

void BM_ReelDecode720p(benchmark::State& state) { run(state, false); }
void BM_ReelDecodeAndConvert720p(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_ReelDecode720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelDecodeAndConvert720p)->Unit(benchmark::kMillisecond);
