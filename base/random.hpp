#pragma once
// Seeded random generators that give the same sequence on every run.
//
// ChaCha12Rng: the ChaCha stream cipher with 12 rounds as a generator (key
// from a 64-bit seed, counter from 0, stream 0), words in block order.
//   base::ChaCha12Rng rng(2);  std::uint32_t w = rng.next_u32();
//   std::size_t r = rng.uniform_index(k, n);   // k <= r < n
#include <array>
#include <cstdint>

namespace base {

// The 64-bit state step and 32-bit output of the key expansion: state =
// state * 0x5851f42d4c957f2d + 0xa17654e46fbe17f3, then ((state >> 45) ^
// (state >> 27)) rotated right by (state >> 59).
std::uint32_t pcg32_expand_step(std::uint64_t& state);

class ChaCha12Rng {
 public:
  // The key is eight words from pcg32_expand_step starting at the seed.
  explicit ChaCha12Rng(std::uint64_t seed);
  static ChaCha12Rng from_key(const std::array<std::uint32_t, 8>& key);

  std::uint32_t next_u32();
  std::uint64_t next_u64();  // two words, the first the low half
  // Uniform in [lo, hi) (lo when the range is empty), without modulo bias.
  std::uint64_t uniform_index(std::uint64_t lo, std::uint64_t hi);
  // Uniform in [0, 1) from the top 24 bits of a word.
  float uniform_float();

  const std::array<std::uint32_t, 8>& key() const { return key_; }

 private:
  ChaCha12Rng() = default;
  void refill();
  std::array<std::uint32_t, 8> key_{};
  std::uint64_t counter_ = 0;
  std::array<std::uint32_t, 16> block_{};
  unsigned index_ = 16;
};

// SplitMix64: the state advances by 0x9e3779b97f4a7c15 and each output is
// the standard mix of the new state.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next_u64() {
    state_ += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// lowbias32: the 32-bit integer hash x ^= x >> 16; x *= 0x7feb352d;
// x ^= x >> 15; x *= 0x846ca68b; x ^= x >> 16.
constexpr std::uint32_t lowbias32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// The ChaCha block function: `rounds` rounds over the 16-word input.
std::array<std::uint32_t, 16> chacha_block(const std::array<std::uint32_t, 16>& input, int rounds);

}  // namespace base
