/*
 * Decodes packets of transform-coded audio into float samples. The constructor derives block size,
 * band edges, scaling and twiddles from the rate, channel count and transform type, and the later
 * steps rely on these staying fixed. decode_packet loops over blocks: read_coefficients unpacks a
 * spectrum into coefs_, transform turns it into samples through the FFT, and the block's start is
 * blended with the tail kept from the block before. That tail outlives a packet, so one decoder
 * serves one stream, with its packets in order.
 */
#include "reel/audio/audio_decoder.hpp"

#include <bit>
#include <cmath>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "reel/tables/tables.hpp"

namespace reel {

// Half the circle is enough, since the butterflies get the other half by subtracting. Angles are
// computed in double and rounded to float at the end. For size 8, entry 2 is close to (0, -1).
std::vector<Complex> fft_twiddles(std::size_t size) {
  std::vector<Complex> w(size / 2);
  for (std::size_t j = 0; j < w.size(); ++j) {
    const double a = -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(size);
    w[j] = Complex{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
  return w;
}

namespace {

// The bit-reversal permutation: `rev` is i with its bits reversed, kept by
// adding one at the top bit and carrying downwards.
void bit_reverse(std::span<Complex> z) {
  // The length must be a power of two. For 8, rev runs 0, 4, 2, 6, 1, 5, 3, 7. Swapping only when
  // rev is larger exchanges a pair once; a second swap would undo the first.
  const std::size_t t = z.size();
  for (std::size_t i = 0, rev = 0; i < t; ++i) {
    if (rev > i) std::swap(z[i], z[rev]);
    std::size_t bit = t >> 1;
    while (rev & bit) {
      rev ^= bit;
      bit >>= 1;
    }
    rev |= bit;
  }
}

// The butterflies of the stage whose groups are s long, from group g on.
inline void butterflies(std::span<Complex> z, std::span<const Complex> twiddles, std::size_t s, std::size_t from) {
  // step lets one table serve the different stages: with t = 8 and s = 4 it is 2, so entries 0 and
  // 2 are used.
  const std::size_t t = z.size(), half = s / 2, step = t / s;
  for (std::size_t g = from; g < t; g += s) {
    for (std::size_t i = 0; i < half; ++i) {
      const Complex w = twiddles[i * step];
      const Complex a = z[g + i], b = z[g + i + half];
      // This multiplies b by the conjugate of w, so the table's negative angles give a transform
      // with a positive exponent, the inverse direction, left unscaled.
      const Complex c{w.re * b.re + w.im * b.im, w.re * b.im - w.im * b.re};
      z[g + i] = Complex{a.re + c.re, a.im + c.im};
      z[g + i + half] = Complex{a.re - c.re, a.im - c.im};
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
bool cpu_has_avx() {
  static const bool yes = __builtin_cpu_supports("avx");
  return yes;
}

// The stages with at least four butterflies per group, four butterflies at a
// time: each lane does the scalar butterfly's multiplies, adds and subtracts
// in the same pairs, so every result is the same float.
__attribute__((target("avx"))) void wide_stages(std::span<Complex> z, std::span<const Complex> twiddles) {
  static_assert(sizeof(Complex) == 8);
  const std::size_t t = z.size();
  float* f = &z[0].re;
  const float* tw = &twiddles[0].re;
  const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u)));
  for (std::size_t s = 8; s <= t; s <<= 1) {
    const std::size_t half = s / 2, step = t / s;
    for (std::size_t g = 0; g < t; g += s) {
      for (std::size_t i = 0; i < half; i += 4) {
        __m256 w;
        if (step == 1) {
          w = _mm256_loadu_ps(tw + 2 * i);
        } else {
          // Reading a pair as one double moves re and im together; no arithmetic is done on it as
          // a double.
          const double* wd = reinterpret_cast<const double*>(tw);
          w = _mm256_castpd_ps(_mm256_setr_pd(wd[i * step], wd[(i + 1) * step], wd[(i + 2) * step],
                                              wd[(i + 3) * step]));
        }
        const __m256 a = _mm256_loadu_ps(f + 2 * (g + i));
        const __m256 b = _mm256_loadu_ps(f + 2 * (g + i + half));
        const __m256 t1 = _mm256_mul_ps(_mm256_moveldup_ps(w), b);  // re: w.re b.re, im: w.re b.im
        const __m256 t2 = _mm256_mul_ps(_mm256_movehdup_ps(w), _mm256_permute_ps(b, 0xB1));  // w.im b.im, w.im b.re
        // re: t1 + t2, im: t1 - t2 (subtracting the negated product adds it exactly).
        const __m256 c = _mm256_addsub_ps(t1, _mm256_xor_ps(t2, sign));
        _mm256_storeu_ps(f + 2 * (g + i), _mm256_add_ps(a, c));
        _mm256_storeu_ps(f + 2 * (g + i + half), _mm256_sub_ps(a, c));
      }
    }
  }
}
#endif

}  // namespace

void fft_in_place_plain(std::span<Complex> z, std::span<const Complex> twiddles) {
  const std::size_t t = z.size();
  if (t < 2) return;
  bit_reverse(z);
  for (std::size_t s = 2; s <= t; s <<= 1) butterflies(z, twiddles, s, 0);
}

void fft_in_place(std::span<Complex> z, std::span<const Complex> twiddles) {
  const std::size_t t = z.size();
#if defined(__x86_64__) || defined(__i386__)
  // The stages of 2 and 4 have fewer than four butterflies per group, so they stay scalar, and
  // below 8 points there is no wide stage at all.
  if (t >= 8 && cpu_has_avx()) {
    bit_reverse(z);
    butterflies(z, twiddles, 2, 0);
    butterflies(z, twiddles, 4, 0);
    wide_stages(z, twiddles);
    return;
  }
#endif
  fft_in_place_plain(z, twiddles);
}

AudioDecoder::AudioDecoder(std::uint32_t sample_rate, unsigned channels, bool dct)
    : dct_(dct), channels_(channels == 2 ? 2 : 1) {
  base_bits_ = sample_rate < 22050 ? 9 : (sample_rate < 44100 ? 10 : 11);
  if (dct_) {
    n_ = 1u << base_bits_;
    block_channels_ = channels_;
    effective_rate_ = sample_rate;
    root_ = static_cast<float>(n_) / (std::sqrt(static_cast<float>(n_)) * 32768.0f);
  } else {
    // Stereo at 44100 Hz becomes one block of 4096 at an effective 88200 Hz, where the DCT form
    // keeps two channels of 2048 each.
    n_ = 1u << (base_bits_ + (channels_ == 2 ? 1 : 0));
    block_channels_ = 1;
    effective_rate_ = sample_rate * channels_;
    // The 2 is undone by the 0.5f in transform, as n_ in the DCT form is by the 1/n there, so
    // neither side can change alone.
    root_ = 2.0f / (std::sqrt(static_cast<float>(n_)) * 32768.0f);
  }
  overlap_ = n_ / 16;
  for (int i = 0; i < 96; ++i) quant_[i] = std::exp(static_cast<float>(i) * 0.15289165f) * root_;

  const std::uint32_t half = effective_rate_ - effective_rate_ / 2;
  unsigned bands = 25;
  for (unsigned n = 1; n <= 24; ++n) {
    if (half <= static_cast<std::uint32_t>(tables::kCriticalFrequencies[n - 1])) {
      bands = n;
      break;
    }
  }
  edges_.assign(bands + 1, 0);
  // Coefficients 0 and 1 are stored apart as floats, so the bands start at 2. The mask below
  // rounds edges down to even numbers, which keeps a re/im pair within one band.
  edges_[0] = 2;
  for (unsigned i = 1; i < bands; ++i)
    edges_[i] = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(tables::kCriticalFrequencies[i - 1]) * n_ / half) &
                ~1u;
  edges_[bands] = n_;

  twiddles_ = fft_twiddles(dct_ ? 2 * std::size_t{n_} : n_);
  if (dct_) {
    rotation_.resize(n_);
    const float two_n = static_cast<float>(2 * n_);
    for (std::uint32_t k = 0; k < n_; ++k) {
      const float a = static_cast<float>(k) * 3.1415927f / two_n;
      rotation_[k] = Complex{std::cos(a), std::sin(a)};
    }
  }
  overlap_buffers_.assign(block_channels_, std::vector<float>(overlap_, 0.0f));
  coefs_.assign(n_ + 2, 0.0f);
  z_.assign(dct_ ? 2 * std::size_t{n_} : n_, Complex{});
  channel_samples_.assign(block_channels_, std::vector<float>(n_, 0.0f));
}

namespace {

// Takes 29 bits, and the value is m x 2^(e - 23): e = 24 and m = 3 give 6. Separate statements fix
// the order of the reads.
float float29(BitReader& r) {
  const int e = static_cast<int>(r.bits(5));
  const std::uint32_t m = r.bits(23);
  const bool negative = r.bit();
  const float v = std::ldexp(static_cast<float>(m), e - 23);
  return negative ? -v : v;
}

}  // namespace

void AudioDecoder::read_coefficients(BitReader& r) {
  std::fill(coefs_.begin(), coefs_.end(), 0.0f);
  coefs_[0] = float29(r) * root_;
  coefs_[1] = float29(r) * root_;
  const std::size_t bands = edges_.size() - 1;
  for (std::size_t b = 0; b < bands; ++b) {
    const unsigned x = r.bits(8);
    band_quant_[b] = quant_[x > 95 ? 95 : x];
  }
  std::uint32_t i = 2;
  std::size_t k = 0;
  float q = band_quant_[0];
  while (i < n_) {
    const std::uint32_t run = r.bit() ? 8u * static_cast<std::uint32_t>(tables::kAudioRunLengths[r.bits(4)]) : 8u;
    const std::uint32_t j = std::min(i + run, n_);
    const unsigned width = r.bits(4);
    // After a skipped run, k catches up with the edges passed on the way. An edge exactly at i is
    // left for the check in the next run that has values.
    if (width == 0) {
      // The coefficients are already zero.
      i = j;
      while (edges_[k] < i) q = band_quant_[k++];
      continue;
    }
    for (; i < j; ++i) {
      if (i == edges_[k]) q = band_quant_[k++];
      const std::uint32_t v = r.bits(width);
      // A zero has no sign bit in the stream, so reading one here would shift everything after it.
      if (v == 0) continue;
      const float value = static_cast<float>(v) * q;
      coefs_[i] = r.bit() ? -value : value;
    }
  }
}

void AudioDecoder::transform(std::vector<float>& samples) {
  const std::uint32_t n = n_;
  if (dct_) {
    for (std::uint32_t k = 0; k < n; ++k) z_[k] = Complex{rotation_[k].re * coefs_[k], rotation_[k].im * coefs_[k]};
    // The FFT works in place, so the upper half still holds results of the last transform and must
    // be cleared again.
    for (std::size_t k = n; k < 2 * std::size_t{n}; ++k) z_[k] = Complex{};
    fft_in_place(z_, twiddles_);
    const float inv = 1.0f / static_cast<float>(n);
    for (std::uint32_t s = 0; s < n; ++s) samples[s] = z_[s].re * inv;
  } else {
    // Slots 0 and 1 hold the two real bins, 0 and n/2. The mirrored conjugates below make the
    // result real, which is why only re is read.
    z_[0] = Complex{coefs_[0], 0.0f};
    z_[n / 2] = Complex{coefs_[1], 0.0f};
    for (std::uint32_t k = 1; k < n / 2; ++k) {
      z_[k] = Complex{coefs_[2 * k], coefs_[2 * k + 1]};
      z_[n - k] = Complex{coefs_[2 * k], -coefs_[2 * k + 1]};
    }
    fft_in_place(z_, twiddles_);
    for (std::uint32_t s = 0; s < n; ++s) samples[s] = 0.5f * z_[s].re;
  }
}

base::Result<void> AudioDecoder::decode_packet(std::span<const std::uint8_t> packet, std::vector<float>& out) {
  if (packet.size() <= 4) return {};
  const std::size_t original = out.size();
  BitReader r(packet);
  r.skip(32);
  const std::uint32_t cb = block_channels_, l = overlap_;
  while (r.before_end()) {
    if (dct_) r.skip(2);
    for (std::uint32_t ch = 0; ch < cb; ++ch) {
      // 58 bits are the two 29-bit floats that open a channel's data. On failure, blocks already
      // appended from this packet are dropped too, so out ends as it began.
      if (r.bits_left() < 58) {
        out.resize(original);
        return base::fail("audio block cut short");
      }
      read_coefficients(r);
      transform(channel_samples_[ch]);
    }
    for (std::uint32_t ch = 0; ch < cb; ++ch) {
      std::vector<float>& s = channel_samples_[ch];
      std::vector<float>& p = overlap_buffers_[ch];
      if (!first_) {
        // The weight moves from the old tail to the new block. With two channels and l = 128, v is
        // 256; at k = 64 channel 1 has h = 129, so it takes 129/256 of the new sample and 127/256
        // of the old.
        const float v = static_cast<float>(cb * l);
        for (std::uint32_t k = 0; k < l; ++k) {
          const float h = static_cast<float>(ch + k * cb);
          s[k] = (h * s[k] + (v - h) * p[k]) / v;
        }
      }
      std::copy(s.end() - l, s.end(), p.begin());
    }
    first_ = false;
    // The last l samples are held back and come out blended at the start of the next block, so
    // 2048 samples give 1920.
    const std::uint32_t emit = n_ - l;
    if (cb == 1) {
      out.insert(out.end(), channel_samples_[0].begin(), channel_samples_[0].begin() + emit);
    } else {
      for (std::uint32_t i = 0; i < emit; ++i)
        for (std::uint32_t ch = 0; ch < cb; ++ch) out.push_back(channel_samples_[ch][i]);
    }
    // The next block starts on a 32-bit boundary, and the padding must be passed before the loop
    // asks whether data is left.
    r.align32();
  }
  return {};
}

}  // namespace reel
