#pragma once
// The bots' random draws. Every bot draw in a match comes from the world's
// generator (a fast PCG32 seeded from the match's random source); tests seed
// their own.
#include <cstdint>

#include "engine/core/world.hpp"

namespace bots {

class BotRng {
 public:
  explicit BotRng(std::uint64_t seed);
  std::uint32_t next_u32();
  // The next word shifted right by 8, times 2^-24: [0, 1).
  float unit();
  // lo + (hi - lo) x unit().
  float range(float lo, float hi);
  // A factor in [0.85, 1.15): the word shifted right by 9 as the mantissa of
  // a float in [1, 2), minus 1, times 0.3, plus 0.85.
  float jitter();

 private:
  std::uint64_t state_;
};

// The resource bot_rng() keeps (named here so systems can declare it).
struct BotRandom {
  std::uint64_t source_start = 0;  // the match start of the source it was seeded from
  BotRng rng{0};
};

// The world's bot generator, held as a resource; seeded again from the
// match's random source whenever a match starts with a new one.
BotRng& bot_rng(eng::World& world);

// One standard normal sample (Box-Muller, cosine branch; two words).
float bot_rng_normal(BotRng& rng);

}  // namespace bots
