/*
 * Turns interleaved samples into packets by cutting them into blocks that overlap by a sixteenth
 * of the frame length and coding the spectrum of each. encode steps through the input and hands
 * blocks to write_channel, which transforms, quantises and writes them into the current packet's
 * BitWriter. Frame length, scale, band edges and quantisers are read from an AudioDecoder built in
 * the constructor, so both sides share one layout.
 */
#include "testing/reel/audio_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "reel/audio/audio_decoder.hpp"

namespace testing::reel_enc {

// Takes the smallest exponent whose rounded mantissa fits 23 bits, so the stored magnitude is m *
// 2^(e - 23). For 1.0, e = 0 gives 2^23, one too many, and e = 1 gives 2^22. A magnitude that fits
// no exponent is stored as the largest one.
void write_float29(BitWriter& w, double value) {
  const double mag = std::abs(value);
  unsigned e = 0;
  std::uint64_t m = 0;
  for (e = 0; e < 32; ++e) {
    m = static_cast<std::uint64_t>(std::llround(std::ldexp(mag, 23 - static_cast<int>(e))));
    if (m < (1u << 23)) break;
  }
  if (e == 32) {
    e = 31;
    m = (1u << 23) - 1;
  }
  w.put(e, 5);
  w.put(static_cast<std::uint32_t>(m), 23);
  w.bit(value < 0);
}

AudioEncoder::AudioEncoder(std::uint32_t sample_rate, unsigned channels, bool dct)
    : dct_(dct), channels_(channels == 2 ? 2 : 1) {
  // The decoder's own frame layout (sizes, band edges, quantisers) is what
  // the stream must follow; those values are checked by their own tests.
  const reel::AudioDecoder layout(sample_rate, channels_, dct);
  n_ = layout.frame_length();
  root_ = layout.root();
  for (float q : layout.quantisers()) quant_.push_back(q);
  edges_ = layout.band_edges();
}

void AudioEncoder::write_channel(BitWriter& w, const std::vector<double>& s) {
  const std::uint32_t n = n_;
  std::vector<double> c(n + 2, 0.0);
  if (dct_) {
    for (std::uint32_t k = 0; k < n; ++k) {
      double acc = 0;
      for (std::uint32_t t = 0; t < n; ++t)
        acc += s[t] * std::cos(std::numbers::pi * k * (2.0 * t + 1) / (2.0 * n));
      c[k] = k == 0 ? acc : 2 * acc;
    }
  } else {
    // A real Fourier transform: slot 0 holds the plain sum, slot 1 the sum with alternating signs,
    // then come pairs of real and negated imaginary parts.
    for (std::uint32_t t = 0; t < n; ++t) {
      c[0] += s[t];
      c[1] += (t % 2 ? -1.0 : 1.0) * s[t];
    }
    c[0] *= 2.0 / n;
    c[1] *= 2.0 / n;
    for (std::uint32_t k = 1; k < n / 2; ++k) {
      double re = 0, im = 0;
      for (std::uint32_t t = 0; t < n; ++t) {
        const double a = 2 * std::numbers::pi * k * t / n;
        re += s[t] * std::cos(a);
        im += s[t] * std::sin(a);
      }
      c[2 * k] = re * 2.0 / n;
      c[2 * k + 1] = -im * 2.0 / n;
    }
  }
  // The first two coefficients go out as floats, scaled by root_, which is why the quantised part
  // below starts at index 2.
  write_float29(w, c[0] / root_);
  write_float29(w, c[1] / root_);
  // Per band: the finest quantiser that keeps every value within 15 bits.
  const std::size_t bands = edges_.size() - 1;
  std::vector<double> band_q(bands);
  for (std::size_t b = 0; b < bands; ++b) {
    double peak = 0;
    for (std::uint32_t i = edges_[b]; i < edges_[b + 1]; ++i) peak = std::max(peak, std::abs(c[i]));
    unsigned x = 0;
    while (x < 95 && peak / quant_[x] > 32767.0) ++x;
    w.put(x, 8);
    band_q[b] = quant_[x];
  }
  std::vector<std::int32_t> q(n, 0);
  for (std::size_t b = 0; b < bands; ++b)
    for (std::uint32_t i = edges_[b]; i < edges_[b + 1]; ++i)
      q[i] = static_cast<std::int32_t>(std::clamp<double>(std::round(c[i] / band_q[b]), -32767, 32767));
  static constexpr unsigned kRuns[16] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
  for (std::uint32_t i = 2; i < n;) {
    // A long silent stretch goes as one zero-width segment.
    int chosen = -1;
    // Longest run first. A zero tail of 8 values or fewer is left to the normal form, which spends
    // 5 bits on it instead of 9.
    for (int r = 15; r >= 0 && chosen < 0; --r) {
      const std::uint32_t end = std::min(n, i + 8 * kRuns[r]);
      if (std::all_of(q.begin() + i, q.begin() + end, [](std::int32_t v) { return v == 0; }) && end - i > 8)
        chosen = r;
    }
    if (chosen >= 0) {
      w.bit(true);
      w.put(static_cast<std::uint32_t>(chosen), 4);
      w.put(0, 4);
      i = std::min(n, i + 8 * kRuns[chosen]);
      continue;
    }
    w.bit(false);
    const std::uint32_t end = std::min(n, i + 8);
    unsigned width = 0;
    for (std::uint32_t k = i; k < end; ++k)
      width = std::max(width, static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(std::abs(q[k])))));
    // Values were clamped to 32767, so the width is at most 15 and fits its 4 bits.
    w.put(width, 4);
    if (width != 0) {
      for (std::uint32_t k = i; k < end; ++k) {
        w.put(static_cast<std::uint32_t>(std::abs(q[k])), width);
        if (q[k] != 0) w.bit(q[k] < 0);
      }
    }
    i = end;
  }
}

std::vector<std::vector<std::uint8_t>> AudioEncoder::encode(const std::vector<float>& in, unsigned blocks_per_packet) {
  // Blocks start hop samples apart but read n, so the last l samples of one block are also the
  // first l of the next.
  const std::uint32_t n = n_, l = n_ / 16, hop = n - l;
  const std::size_t per_block = values_per_block();
  const std::size_t blocks = (in.size() + per_block - 1) / per_block;
  std::vector<std::vector<std::uint8_t>> packets;
  BitWriter w;
  unsigned in_packet = 0;
  auto flush = [&] {
    packets.push_back(w.bytes());
    w = BitWriter{};
    in_packet = 0;
  };
  for (std::size_t b = 0; b < blocks; ++b) {
    if (in_packet == 0) w.put(0, 32);
    if (dct_) {
      w.put(0, 2);
      for (unsigned ch = 0; ch < channels_; ++ch) {
        std::vector<double> s(n, 0.0);
        for (std::uint32_t t = 0; t < n; ++t) {
          const std::size_t idx = (b * hop + t) * channels_ + ch;
          if (idx < in.size()) s[t] = in[idx];
        }
        write_channel(w, s);
      }
    } else {
      // Without the DCT variant the interleaved input is transformed as one signal, whatever the
      // channel count.
      std::vector<double> s(n, 0.0);
      for (std::uint32_t t = 0; t < n; ++t) {
        const std::size_t idx = b * hop + t;
        if (idx < in.size()) s[t] = in[idx];
      }
      write_channel(w, s);
    }
    w.align32();
    // With blocks_per_packet at 0 this never matches, and the whole input ends up in one packet.
    if (++in_packet == blocks_per_packet) flush();
  }
  if (in_packet != 0) flush();
  return packets;
}

}  // namespace testing::reel_enc
