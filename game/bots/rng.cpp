/*
 * Each draw advances one 64-bit state, and the uniform, jitter and normal samples are all built on
 * those draws, so an extra draw anywhere shifts every later value from that generator.
 */
#include "game/bots/rng.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "game/state/match_random.hpp"

namespace bots {

BotRng::BotRng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x14057B7EF767814Full) { next_u32(); }

std::uint32_t BotRng::next_u32() {
  std::uint64_t old = state_;
  state_ = old * 6364136223846793005ull + 1442695040888963407ull;
  auto xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
  auto rot = std::uint32_t(old >> 59u);
  return std::rotr(xorshifted, int(rot));
}

float BotRng::unit() { return float(next_u32() >> 8) * (1.0f / 16777216.0f); }

float BotRng::range(float lo, float hi) { return lo + (hi - lo) * unit(); }

float BotRng::jitter() {
  float f = std::bit_cast<float>((next_u32() >> 9) | 0x3F800000u);
  return (f - 1.0f) * 0.3f + 0.85f;
}

// While the stored start matches the source's, the source is left untouched; otherwise one word of
// it seeds a replacement.
BotRng& bot_rng(eng::World& world) {
  state::MatchRandom& source = state::match_random(world);
  BotRandom* r = world.try_resource_mut<BotRandom>();
  if (r && r->source_start == source.start()) return r->rng;
  return world.insert_resource(BotRandom{source.start(), BotRng(source.next_u64())}).rng;
}

float bot_rng_normal(BotRng& rng) {
  // unit() can return 0, whose logarithm is infinite; this floor keeps samples within about 5.68
  // of zero.
  float u1 = std::max(rng.unit(), 1e-7f);
  float u2 = rng.unit();
  return std::sqrt(-2.0f * std::log(u1)) * std::cos(2.0f * std::numbers::pi_v<float> * u2);
}

}  // namespace bots
