#pragma once
// The match's random source: every random number that reaches the
// simulation is drawn from it, so a match run again with the same seed
// plays the same. Cosmetic generators take their seeds from it.
//   float u = state::match_random(world).unit();
//   std::mt19937 local(state::match_random(world).next_u32());  // for code that takes a std::mt19937
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/random.hpp"
#include "engine/core/world.hpp"

namespace state {

class MatchRandom {
 public:
  using result_type = std::uint32_t;
  explicit MatchRandom(std::uint64_t seed, std::uint64_t start = 0) : seed_(seed), start_(start), rng_(seed) {}

  std::uint64_t seed() const { return seed_; }
  // Counts the match starts of this world: generators seeded from the source
  // compare it to know when a new match began (the seed alone may repeat).
  std::uint64_t start() const { return start_; }
  std::uint32_t next_u32() { return rng_.next_u32(); }
  std::uint64_t next_u64() { return rng_.next_u64(); }
  // [0, 1) from the top 24 bits of a word.
  float unit() { return rng_.uniform_float(); }
  // lo + (hi - lo) x unit().
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  // Uniform in [0, n); 0 when n is 0.
  std::uint64_t below(std::uint64_t n) { return rng_.uniform_index(0, n); }

  // A standard uniform random bit generator, for the standard distributions.
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  result_type operator()() { return next_u32(); }

 private:
  std::uint64_t seed_;
  std::uint64_t start_;
  base::ChaCha12Rng rng_;
};

// The TARNWICK_SEED value: a whole number in decimal; none when unset, empty
// or not a number (the caller then draws one from the system).
std::optional<std::uint64_t> parse_match_seed(std::string_view text);

// A seed from the system's random source.
std::uint64_t system_seed();

// The seed TARNWICK_SEED asks the next match for; none when it is unset or
// not a number (the match then takes one from the system).
std::optional<std::uint64_t> requested_match_seed();

// A seed for a cosmetic generator set up before the match's source exists
// (as the match is being loaded): made from the seed TARNWICK_SEED asks for,
// the start count the match will have and the generator's own salt, so the
// match's own sequence is left as it is; from the system when no seed is asked for.
std::uint64_t coming_match_cosmetic_seed(const eng::World& world, std::uint64_t salt);

// A seed for a cosmetic draw made as a match is entered, in no fixed order
// with the match's start (the body cam's grain): from the seed TARNWICK_SEED
// asks for and the salt, so every match of a seeded run draws the same; from
// the system when no seed is asked for. Reads no resource.
std::uint64_t requested_cosmetic_seed(std::uint64_t salt);

// A seed for a cosmetic generator of the running match (the body's death
// animation): made from the source's seed, its start count and the
// generator's own salt, so the match's own sequence is left as it is and a
// seeded match gives the generator the same words every time.
std::uint64_t match_cosmetic_seed(const MatchRandom& source, std::uint64_t salt);

// A cosmetic stream of one use (a sound's variation, an effect's spin, a
// camera shake's phase), kept by its user (world.local, a resource): seeded
// with match_cosmetic_seed and the use's salt, and again whenever the world's
// source belongs to another match, so a seeded match replays these draws too
// while the match's own sequence is left as it is. Without a source (the
// front end, a tool) it is seeded once from the system.
//   auto& rng = world.local<state::CosmeticRandom>().at(world.try_resource<state::MatchRandom>(), kSalt);
class CosmeticRandom {
 public:
  base::ChaCha12Rng& at(const MatchRandom* source, std::uint64_t salt);

 private:
  struct Seeded {
    bool from_source = false;
    std::uint64_t seed = 0, start = 0, salt = 0;
    bool operator==(const Seeded&) const = default;
  };
  std::optional<Seeded> seeded_;
  std::optional<base::ChaCha12Rng> rng_;
};

// Inserts a fresh MatchRandom, seeded from TARNWICK_SEED when set, else from
// the system, and logs "match: seed N". Called at every match start.
MatchRandom& start_match_random(eng::World& world);

// The world's match source; a world without one (a feature run outside a
// match) gets one as start_match_random does.
MatchRandom& match_random(eng::World& world);

}  // namespace state
