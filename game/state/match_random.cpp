/*
 * Chooses the seed for each match and derives separate seeds for cosmetic generators. The
 * environment is read afresh on each request, and a missing or unreadable value gives way to the
 * system's random source. Cosmetic seeds mix the match seed, the start count and a salt in a
 * throwaway generator, so deriving one draws nothing from the match's own sequence.
 */
#include "game/state/match_random.hpp"

#include <random>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"

namespace state {

std::optional<std::uint64_t> parse_match_seed(std::string_view text) { return base::parse_u64(text); }

std::uint64_t system_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::optional<std::uint64_t> requested_match_seed() {
  const std::optional<std::string> text = base::env_text("TARNWICK_SEED");
  return text ? parse_match_seed(*text) : std::nullopt;
}

namespace {
// Words of their own stream: the seed, the start and the salt mixed into one.
std::uint64_t mixed_seed(std::uint64_t seed, std::uint64_t start, std::uint64_t salt) {
  // Multiplying by an odd constant maps different starts, or different salts, to different 64-bit
  // values. With start and salt both 0 the seed goes in unchanged.
  base::ChaCha12Rng mix(seed ^ (start * 0x9E3779B97F4A7C15ull) ^ (salt * 0xC2B2AE3D27D4EB4Full));
  return mix.next_u64();
}
}  // namespace

std::uint64_t coming_match_cosmetic_seed(const eng::World& world, std::uint64_t salt) {
  const std::optional<std::uint64_t> seed = requested_match_seed();
  if (!seed) return system_seed();
  const MatchRandom* old = world.try_resource<MatchRandom>();
  // Must count as start_match_random does: 0 in a world without a source, else one more than the
  // present start. Otherwise seeds made during loading would differ from those the match derives
  // itself.
  const std::uint64_t start = old ? old->start() + 1 : 0;
  return mixed_seed(*seed, start, salt);
}

std::uint64_t requested_cosmetic_seed(std::uint64_t salt) {
  const std::optional<std::uint64_t> seed = requested_match_seed();
  return seed ? mixed_seed(*seed, 0, salt) : system_seed();
}

std::uint64_t match_cosmetic_seed(const MatchRandom& source, std::uint64_t salt) {
  return mixed_seed(source.seed(), source.start(), salt);
}

base::ChaCha12Rng& CosmeticRandom::at(const MatchRandom* source, std::uint64_t salt) {
  // Once a generator exists, the salt is ignored here.
  if (!source) {
    // Outside a match the stream keeps going, whatever seeded it last.
    if (!rng_) {
      // from_source is false, so the first call with a source always compares unequal and reseeds.
      seeded_ = Seeded{false, 0, 0, salt};
      rng_.emplace(system_seed());
    }
    return *rng_;
  }
  const Seeded now{true, source->seed(), source->start(), salt};
  // A restart with seed 77 again still differs in its start count, and so reseeds.
  if (seeded_ != now) {
    seeded_ = now;
    rng_.emplace(match_cosmetic_seed(*source, salt));
  }
  return *rng_;
}

MatchRandom& start_match_random(eng::World& world) {
  const std::optional<std::string> text = base::env_text("TARNWICK_SEED");
  std::optional<std::uint64_t> seed = text ? parse_match_seed(*text) : std::nullopt;
  // A variable set to empty text counts as unset and gives no warning.
  if (text && !text->empty() && !seed) eng::log::warn("match: TARNWICK_SEED {:?} is not a whole number; a seed from the system", base::debug_quote(*text));
  if (!seed) seed = system_seed();
  eng::log::info("match: seed {}", *seed);
  // The old start has to be read before the insert below replaces the source.
  const MatchRandom* old = world.try_resource<MatchRandom>();
  const std::uint64_t start = old ? old->start() + 1 : 0;
  return world.insert_resource(MatchRandom(*seed, start));
}

MatchRandom& match_random(eng::World& world) {
  if (auto* r = world.try_resource_mut<MatchRandom>()) return *r;
  return start_match_random(world);
}

}  // namespace state
