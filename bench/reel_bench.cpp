// Decoding speed of a synthetic 1280x720 reel stream at 30 frames per second
// with one stereo audio track, reported as frames per second and as a
// multiple of real time, beside two references in the same run: the plain
// per-pixel conversion and a ready RGBA frame copied.
#include <benchmark/benchmark.h>

#include <random>

#include "reel/decoder.hpp"
#include "reel/video/rgba.hpp"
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

void report(benchmark::State& state, std::int64_t frames) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["realtime_fps"] = kFps;
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kFps, benchmark::Counter::kIsRate);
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
  report(state, frames);
}

// A decoder holding a delta frame's picture, for the conversion runs.
const reel::Decoder& decoded_picture() {
  static const reel::Decoder d = [] {
    auto opened = reel::Decoder::open(stream());
    for (int i = 0; i < 10; ++i) (void)opened->next_frame();
    return std::move(*opened);
  }();
  return d;
}

void convert_only(benchmark::State& state, reel::ConvertPath path) {
  const reel::Decoder& d = decoded_picture();
  std::vector<std::uint8_t> rgba;
  std::int64_t frames = 0;
  for (auto _ : state) {
    reel::planes_to_rgba(d.video().current(), d.width(), d.height(), rgba, path);
    benchmark::DoNotOptimize(rgba.data());
    ++frames;
  }
  report(state, frames);
}

// The conversion into a new buffer for every frame, as a player that hands
// each frame's buffer away pays it: allocation, zero fill and first touch on
// top of the conversion into a reused buffer (BM_ReelConvert720p).
void convert_fresh(benchmark::State& state) {
  const reel::Decoder& d = decoded_picture();
  std::int64_t frames = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> rgba;
    reel::planes_to_rgba(d.video().current(), d.width(), d.height(), rgba, reel::ConvertPath::Fastest);
    benchmark::DoNotOptimize(rgba.data());
    benchmark::ClobberMemory();
    ++frames;
  }
  report(state, frames);
}

void BM_ReelDecode720p(benchmark::State& state) { run(state, false); }
void BM_ReelDecodeAndConvert720p(benchmark::State& state) { run(state, true); }
void BM_ReelConvert720p(benchmark::State& state) { convert_only(state, reel::ConvertPath::Fastest); }
// References: the same conversion by the plain per-pixel loop, and a ready
// RGBA frame copied, the least any player pays to deliver a frame.
void BM_ReelConvertPlain720p(benchmark::State& state) { convert_only(state, reel::ConvertPath::Plain); }
void BM_ReelConvertFreshBuffer720p(benchmark::State& state) { convert_fresh(state); }
void BM_ReelCopyFrame720p(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t{kWidth} * kHeight * 4, 7), to;
  std::int64_t frames = 0;
  for (auto _ : state) {
    to.assign(from.begin(), from.end());
    benchmark::DoNotOptimize(to.data());
    ++frames;
  }
  report(state, frames);
}

}  // namespace

BENCHMARK(BM_ReelCopyFrame720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelConvertPlain720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelConvert720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelConvertFreshBuffer720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelDecode720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReelDecodeAndConvert720p)->Unit(benchmark::kMillisecond);
