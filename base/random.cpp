/*
 * Generates repeatable random numbers: the seed is expanded into a key, refill turns key and
 * counter into blocks of 16 words, and the draws consume those words in order. A change in how
 * many words one draw takes therefore shifts all later results.
 */
#include "base/random.hpp"

#include <bit>

namespace base {

std::uint32_t pcg32_expand_step(std::uint64_t& state) {
  state = state * 0x5851f42d4c957f2dULL + 0xa17654e46fbe17f3ULL;
  const auto x = static_cast<std::uint32_t>((state >> 45) ^ (state >> 27));
  return std::rotr(x, static_cast<int>(state >> 59));
}

namespace {
void quarter(std::array<std::uint32_t, 16>& s, int a, int b, int c, int d) {
  s[a] += s[b], s[d] = std::rotl(s[d] ^ s[a], 16);
  s[c] += s[d], s[b] = std::rotl(s[b] ^ s[c], 12);
  s[a] += s[b], s[d] = std::rotl(s[d] ^ s[a], 8);
  s[c] += s[d], s[b] = std::rotl(s[b] ^ s[c], 7);
}
}  // namespace

std::array<std::uint32_t, 16> chacha_block(const std::array<std::uint32_t, 16>& input, int rounds) {
  std::array<std::uint32_t, 16> s = input;
  // Each pass makes two rounds, columns and then diagonals, so 12 rounds are six passes; an odd
  // count is rounded up.
  for (int i = 0; i < rounds; i += 2) {
    quarter(s, 0, 4, 8, 12), quarter(s, 1, 5, 9, 13), quarter(s, 2, 6, 10, 14), quarter(s, 3, 7, 11, 15);
    quarter(s, 0, 5, 10, 15), quarter(s, 1, 6, 11, 12), quarter(s, 2, 7, 8, 13), quarter(s, 3, 4, 9, 14);
  }
  for (int i = 0; i < 16; ++i) s[i] += input[i];
  return s;
}

ChaCha12Rng::ChaCha12Rng(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (auto& w : key_) w = pcg32_expand_step(state);
}

ChaCha12Rng ChaCha12Rng::from_key(const std::array<std::uint32_t, 8>& key) {
  ChaCha12Rng r;
  r.key_ = key;
  return r;
}

void ChaCha12Rng::refill() {
  std::array<std::uint32_t, 16> in{0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u};
  for (int i = 0; i < 8; ++i) in[4 + i] = key_[i];
  in[12] = static_cast<std::uint32_t>(counter_);
  in[13] = static_cast<std::uint32_t>(counter_ >> 32);
  block_ = chacha_block(in, 12);
  ++counter_;
  index_ = 0;
}

std::uint32_t ChaCha12Rng::next_u32() {
  // index_ starts at 16, so the first draw makes the block for counter 0.
  if (index_ >= 16) refill();
  return block_[index_++];
}

std::uint64_t ChaCha12Rng::next_u64() {
  // A statement of its own fixes which word is drawn first; within one expression the order of the
  // two calls would be unspecified.
  const std::uint64_t lo = next_u32();
  return lo | (std::uint64_t(next_u32()) << 32);
}

std::uint64_t ChaCha12Rng::uniform_index(std::uint64_t lo, std::uint64_t hi) {
  if (hi <= lo) return lo;
  const std::uint64_t range = hi - lo;
  // Rejection below the largest multiple of the range.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
  // For a range of 7, 2^64 leaves a remainder of 2, so limit is UINT64_MAX - 2 and the two highest
  // values are drawn again.
  for (;;) {
    const std::uint64_t v = next_u64();
    if (v <= limit) return lo + v % range;
  }
}

// A float holds 24 bits exactly, so the largest result is 16777215/16777216; converting all 32
// bits could round up to 1.
float ChaCha12Rng::uniform_float() { return float(next_u32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace base
