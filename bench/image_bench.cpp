// Decoding a large qzi image (DXT and wavelet) beside a plain copy of the
// same output size, so the decoders' cost reads against memory bandwidth;
// the wavelet decoder on a noisy and a smooth picture, each beside the plain
// decoder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "drelk/qzi/bc.hpp"
#include "drelk/qzi/qzi.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"
#include "testing/drelk/wavelet/reference_decoder.hpp"
#include "drelk/wavelet/decode.hpp"

namespace {

constexpr std::uint16_t kDxtSide = 2048;
constexpr std::uint16_t kWaveletSide = 1024;

const std::vector<std::uint8_t>& dxt_file() {
  static const std::vector<std::uint8_t> file = [] {
    testing::QziHeader h{.version = 6, .format = 11, .flags = 0, .width = kDxtSide, .height = kDxtSide};
    std::size_t total = 0;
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

const std::vector<std::uint8_t>& wavelet_file() {
  static const std::vector<std::uint8_t> file = [] {
    testing::QziHeader h{.version = 6, .format = 6, .flags = 0, .width = kWaveletSide, .height = kWaveletSide};
    return testing::write_qzi(h, wavelet_body());
  }();
  return file;
}

std::size_t wavelet_output_bytes() {
  std::size_t out = 0;
  for (std::uint32_t s = kWaveletSide; s >= 1; s /= 2) out += std::size_t{s} * s * 4;
  return out;
}

void copy_bytes(benchmark::State& state, std::size_t n) {
  std::vector<std::uint8_t> src(n, 1), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_ParseDxt1(benchmark::State& state) {
  const auto& file = dxt_file();
  for (auto _ : state) benchmark::DoNotOptimize(drelk::parse_qzi(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
void BM_MemcpyDxt1Size(benchmark::State& state) { copy_bytes(state, dxt_file().size()); }

void BM_Dxt1ToRgba(benchmark::State& state) {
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
// The decoder alone beside its plain form (one checked bit read at a time).
void BM_DecodeWavelet(benchmark::State& state) {
  const auto& body = wavelet_body();
  for (auto _ : state) benchmark::DoNotOptimize(drelk::decode_qzi_wavelet(0, kWaveletSide, kWaveletSide, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wavelet_output_bytes()));
}
void BM_DecodeWaveletPlain(benchmark::State& state) {
  const auto& body = wavelet_body();
  for (auto _ : state)
    benchmark::DoNotOptimize(testing::decode_qzi_wavelet_reference(0, kWaveletSide, kWaveletSide, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wavelet_output_bytes()));
}

void BM_DecodeWaveletSmooth(benchmark::State& state) {
  const auto& body = smooth_wavelet_body();
  for (auto _ : state) benchmark::DoNotOptimize(drelk::decode_qzi_wavelet(0, kWaveletSide, kWaveletSide, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wavelet_output_bytes()));
}
void BM_DecodeWaveletSmoothPlain(benchmark::State& state) {
  const auto& body = smooth_wavelet_body();
  for (auto _ : state)
    benchmark::DoNotOptimize(testing::decode_qzi_wavelet_reference(0, kWaveletSide, kWaveletSide, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wavelet_output_bytes()));
}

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
BENCHMARK(BM_DecodeWavelet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWaveletSmoothPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWaveletOutputSize)->Unit(benchmark::kMillisecond);

}  // namespace
