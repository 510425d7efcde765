// Decoding a large qzi image (DXT and wavelet) beside a plain copy of the
// same output size, so the decoders' cost reads against memory bandwidth;
// the wavelet decoder on a noisy and a smooth picture and on many small mip
// chains, each beside the plain decoder, with the ratios printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <time.h>
#include <vector>

#include "drelk/qzi/bc.hpp"
#include "drelk/qzi/qzi.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"
#include "testing/drelk/wavelet/reference_decoder.hpp"
#include "drelk/wavelet/decode.hpp"

namespace {

// Sides are powers of two, so the halving loops below pass through every mip size down to 1 and
// stop when the integer division gives 0.
constexpr std::uint16_t kDxtSide = 2048;
constexpr std::uint16_t kWaveletSide = 1024;

// Built once, on the first call, and shared by reference afterwards. Callers fetch it before their
// timing loop, so generating the file never counts towards a result.
const std::vector<std::uint8_t>& dxt_file() {
  static const std::vector<std::uint8_t> file = [] {
    testing::QziHeader h{.version = 6, .format = 11, .flags = 0, .width = kDxtSide, .height = kDxtSide};
    std::size_t total = 0;
    // Each level takes 8 bytes per 4 x 4 block, with the side rounded up to whole blocks: 2048
    // gives 512 x 512 blocks, while 4, 2 and 1 each give a single block. Over the chain that is
    // 349,527 blocks, or 2,796,216 bytes.
    for (std::uint32_t s = kDxtSide; s >= 1; s /= 2) total += std::size_t((s + 3) / 4) * ((s + 3) / 4) * 8;
    return testing::write_qzi(h, testing::pattern_bytes(total, 1));
  }();
  return file;
}

const std::vector<std::uint8_t>& wavelet_body() {
  static const std::vector<std::uint8_t> body = [] {
    const auto levels = testing::wavelet_test_levels(0, kWaveletSide, kWaveletSide, 5);
    return testing::encode_qzi_wavelet(0, kWaveletSide, kWaveletSide, levels);
  }();
  return body;
}

// A smooth picture (lower levels its averages): short codes, no refinement.
const std::vector<std::uint8_t>& smooth_wavelet_body() {
  static const std::vector<std::uint8_t> body = [] {
    const auto levels = testing::wavelet_smooth_test_levels(0, kWaveletSide, kWaveletSide);
    return testing::encode_qzi_wavelet(0, kWaveletSide, kWaveletSide, levels);
  }();
  return body;
}

// Wraps the same stream that wavelet_body() hands straight to the decoders, so the whole-file
// parse and the bare decode work on identical data.
const std::vector<std::uint8_t>& wavelet_file() {
  static const std::vector<std::uint8_t> file = [] {
    testing::QziHeader h{.version = 6, .format = 6, .flags = 0, .width = kWaveletSide, .height = kWaveletSide};
    return testing::write_qzi(h, wavelet_body());
  }();
  return file;
}

// Counts four bytes a pixel over the whole mip chain, not just the top level: 1024 x 1024 down to
// 1 x 1 is 1,398,101 pixels, so 5,592,404 bytes.
std::size_t wavelet_output_bytes() {
  std::size_t out = 0;
  for (std::uint32_t s = kWaveletSide; s >= 1; s /= 2) out += std::size_t{s} * s * 4;
  return out;
}

void copy_bytes(benchmark::State& state, std::size_t n) {
  // Both vectors are filled on construction, so their memory has already been touched before the
  // loop and first-use page faults stay out of the copy time.
  std::vector<std::uint8_t> src(n, 1), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    // Without these two barriers the compiler could drop the copy, since nothing ever reads dst.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_ParseDxt1(benchmark::State& state) {
  const auto& file = dxt_file();
  for (auto _ : state) benchmark::DoNotOptimize(drelk::parse_qzi(file));
  // Throughput here is counted in file bytes, the same size BM_MemcpyDxt1Size copies. The wavelet
  // benchmarks count decoded bytes instead.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
void BM_MemcpyDxt1Size(benchmark::State& state) { copy_bytes(state, dxt_file().size()); }

void BM_Dxt1ToRgba(benchmark::State& state) {
  // Parsing happens once, outside the loop, so only the block decode of the top level is timed.
  // Its output is 2048 x 2048 x 4 = 16,777,216 bytes, matching BM_MemcpyRgbaSize.
  auto img = drelk::parse_qzi(dxt_file());
  const std::size_t out = std::size_t{kDxtSide} * kDxtSide * 4;
  for (auto _ : state)
    benchmark::DoNotOptimize(drelk::bc_decode_to_rgba(drelk::BcFormat::Bc1, kDxtSide, kDxtSide, img->levels[0]));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
void BM_MemcpyRgbaSize(benchmark::State& state) { copy_bytes(state, std::size_t{kDxtSide} * kDxtSide * 4); }

void BM_ParseWavelet(benchmark::State& state) {
  const auto& file = wavelet_file();
  std::size_t out = 0;
  for (std::uint32_t s = kWaveletSide; s >= 1; s /= 2) out += std::size_t{s} * s * 4;
  for (auto _ : state) benchmark::DoNotOptimize(drelk::parse_qzi(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
// Printed when the program ends: the plain decoder's time over the
// decoder's for each picture, from the last run of each (CPU time per
// iteration).
struct RatioSummary {
  // Seconds per iteration, keyed by picture name. The two decoders' benchmarks for a picture must
  // pass the same name to timed(), or the pair is not matched up.
  std::map<std::string, double> fast, plain;
  ~RatioSummary() {
    // With a filter that leaves out one side entirely there is nothing to compare. A picture timed
    // on one side only is skipped in the loop below, and so is a decoder time of zero, which would
    // be the divisor.
    if (fast.empty() || plain.empty()) return;
    std::printf("\nwavelet decoder beside the plain decoder (plain time / decoder time)\n");
    for (const auto& [picture, t] : fast)
      if (auto it = plain.find(picture); it != plain.end() && t > 0)
        std::printf("%12s %6.2fx\n", picture.c_str(), it->second / t);
    std::fflush(stdout);
  }
};
// Constructed on the first call from timed(), so a run without wavelet decode benchmarks prints no
// summary. The static's destructor does the printing during normal exit.
RatioSummary& ratios() {
  static RatioSummary r;
  return r;
}

// CPU time of the whole process, all threads together, so time spent waiting is left out. Seconds
// and nanoseconds are joined into one number: 2 s and 500,000,000 ns give 2.5.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs `decode` as the benchmark's body and notes its time per iteration.
template <class Decode>
void timed(benchmark::State& state, const char* picture, bool plain, std::size_t bytes, Decode decode) {
  // The clock starts here, so any input `decode` needs must be built before this call; a lazily
  // built one would be charged to the first run.
  const double t0 = cpu_seconds();
  for (auto _ : state) decode();
  // The average over the run: 0.5 s for 100 iterations stores 0.005. A later run of the same
  // benchmark overwrites the entry.
  const double per = state.iterations() > 0 ? (cpu_seconds() - t0) / static_cast<double>(state.iterations()) : 0;
  (plain ? ratios().plain : ratios().fast)[picture] = per;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The decoder alone beside its plain form (one checked bit read at a time).
void BM_DecodeWavelet(benchmark::State& state) {
  const auto& body = wavelet_body();
  timed(state, "noisy", false, wavelet_output_bytes(),
        [&] { benchmark::DoNotOptimize(drelk::decode_qzi_wavelet(0, kWaveletSide, kWaveletSide, body)); });
}
// Same body, picture name and byte count as BM_DecodeWavelet; only the decoder differs, which is
// what makes the printed ratio meaningful.
void BM_DecodeWaveletPlain(benchmark::State& state) {
  const auto& body = wavelet_body();
  timed(state, "noisy", true, wavelet_output_bytes(),
        [&] { benchmark::DoNotOptimize(testing::decode_qzi_wavelet_reference(0, kWaveletSide, kWaveletSide, body)); });
}

void BM_DecodeWaveletSmooth(benchmark::State& state) {
  const auto& body = smooth_wavelet_body();
  timed(state, "smooth", false, wavelet_output_bytes(),
        [&] { benchmark::DoNotOptimize(drelk::decode_qzi_wavelet(0, kWaveletSide, kWaveletSide, body)); });
}
void BM_DecodeWaveletSmoothPlain(benchmark::State& state) {
  const auto& body = smooth_wavelet_body();
  timed(state, "smooth", true, wavelet_output_bytes(),
        [&] { benchmark::DoNotOptimize(testing::decode_qzi_wavelet_reference(0, kWaveletSide, kWaveletSide, body)); });
}

// Many small pictures of every variant, where each level's setup and the
// raw smallest levels weigh most.
constexpr std::uint16_t kSmallSide = 64;
// Eight images for each of five variants make 40 in the set.
constexpr int kSmallPerVariant = 8;

// The variant is kept beside the body because the decoders take it as an argument.
struct SmallImage {
  int variant;
  std::vector<std::uint8_t> body;
};

const std::vector<SmallImage>& small_images() {
  static const std::vector<SmallImage> images = [] {
    std::vector<SmallImage> out;
    for (int variant = 0; variant < 5; ++variant)
      for (int i = 0; i < kSmallPerVariant; ++i) {
        // Seeds are distinct across the set because i stays below 100: variant 3, image 2 gets
        // 302. Only the even images use theirs; the odd ones are smooth pictures, which take no
        // seed.
        const auto seed = static_cast<std::uint32_t>(variant * 100 + i);
        const auto levels = i % 2 == 0 ? testing::wavelet_test_levels(variant, kSmallSide, kSmallSide, seed)
                                       : testing::wavelet_smooth_test_levels(variant, kSmallSide, kSmallSide);
        out.push_back({variant, testing::encode_qzi_wavelet(variant, kSmallSide, kSmallSide, levels)});
      }
    return out;
  }();
  return images;
}

// One 64 x 64 chain is 5,461 pixels, or 21,844 bytes at four a pixel; the 40 images come to
// 873,760. Every variant is counted at the same rate.
std::size_t small_output_bytes() {
  std::size_t one = 0;
  for (std::uint32_t s = kSmallSide; s >= 1; s /= 2) one += std::size_t{s} * s * 4;
  return one * small_images().size();
}

template <class Decode>
void decode_small(benchmark::State& state, bool plain, Decode decode) {
  // Fetching the set here builds it before timed() reads the clock. One iteration decodes all the
  // images, so the stored time is for a full pass, not for one picture.
  const auto& images = small_images();
  timed(state, "small mips", plain, small_output_bytes(), [&] {
    for (const SmallImage& im : images) benchmark::DoNotOptimize(decode(im.variant, kSmallSide, kSmallSide, im.body));
  });
}
void BM_DecodeWaveletSmallMips(benchmark::State& state) {
  decode_small(state, false, [](int v, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& b) {
    return drelk::decode_qzi_wavelet(v, w, h, b);
  });
}
void BM_DecodeWaveletSmallMipsPlain(benchmark::State& state) {
  decode_small(state, true, [](int v, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& b) {
    return testing::decode_qzi_wavelet_reference(v, w, h, b);
  });
}
// The size is worked out before copy_bytes starts, so building the images is not timed. The copy
// is one contiguous block, not 40 separate ones.
void BM_MemcpySmallMipsOutputSize(benchmark::State& state) { copy_bytes(state, small_output_bytes()); }

void BM_MemcpyWaveletOutputSize(benchmark::State& state) {
  std::size_t out = 0;
  for (std::uint32_t s = kWaveletSide; s >= 1; s /= 2) out += std::size_t{s} * s * 4;
  copy_bytes(state, out);
}

BENCHMARK(BM_ParseDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDxt1Size)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1ToRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRgbaSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWavelet)->Unit(benchmark::kMillisecond);
// A ratio needs both this and the plain form to run in the same process, so a filter should select
// them together.
BENCHMARK(BM_DecodeWavelet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmoothPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWaveletOutputSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmallMips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmallMipsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySmallMipsOutputSize)->Unit(benchmark::kMillisecond);

}  // namespace
