/*
 * Covers seed parsing, the restart of the sequence at each match start, and the cosmetic seeds and
 * streams derived from it. Most tests fix the seed at 77 and compare drawn words with those of a
 * second generator built from the same seed. Tests that go through the environment set
 * TARNWICK_SEED first and unset it at their end, since it is shared by the whole process.
 */
#include "game/state/match_random.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"

namespace state {
namespace {

TEST(MatchRandom, TheSeedSwitchIsAWholeNumber) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> seed;
  };
  // The largest 64-bit value is accepted, and one more gives none instead of wrapping to 0.
  for (const Case& c : {Case{"0", 0}, Case{"4242", 4242}, Case{"18446744073709551615", 18446744073709551615ull},
                        Case{"", std::nullopt}, Case{"-1", std::nullopt}, Case{"12x", std::nullopt},
                        Case{"18446744073709551616", std::nullopt}})
    EXPECT_EQ(parse_match_seed(c.text), c.seed) << c.text;
}

TEST(MatchRandom, EachMatchStartLogsItsSeedAndRestartsTheSequence) {
  ::setenv("TARNWICK_SEED", "77", 1);
  // Has to exist before the start whose log line is checked.
  eng::log::Capture log;
  eng::World world;
  MatchRandom& first = start_match_random(world);
  EXPECT_TRUE(log.contains("match: seed 77"));
  EXPECT_EQ(first.seed(), 77u);
  const std::uint64_t a = first.next_u64(), b = first.next_u64();
  EXPECT_NE(a, b);
  // Copied out because the next start puts a new source in the world.
  const std::uint64_t start = first.start();
  MatchRandom& again = start_match_random(world);
  EXPECT_EQ(again.start(), start + 1) << "generators seeded from the source see a new match";
  EXPECT_EQ(again.next_u64(), a);
  EXPECT_EQ(again.next_u64(), b);
  EXPECT_EQ(&match_random(world), &again) << "an existing source is used, not replaced";
  ::setenv("TARNWICK_SEED", "78", 1);
  EXPECT_NE(start_match_random(world).next_u64(), a);
  ::unsetenv("TARNWICK_SEED");
}

// A generator set up while a match loads takes the seed the match will have
// and the start it will count, without drawing from the match's sequence.
TEST(MatchRandom, ACosmeticSeedBeforeTheMatchFollowsTheComingSeedAndStart) {
  ::setenv("TARNWICK_SEED", "77", 1);
  eng::log::Capture log;
  eng::World world;
  // The world has no source yet, so this counts start 0, the number the first match will get.
  const std::uint64_t first = coming_match_cosmetic_seed(world, 1);
  EXPECT_EQ(coming_match_cosmetic_seed(world, 1), first) << "the same seed, start and salt give the same seed";
  EXPECT_NE(coming_match_cosmetic_seed(world, 2), first) << "another generator gets another seed";
  // A separate generator with the same seed tells what the match's first word must be, without
  // drawing from the match.
  const std::uint64_t drawn = MatchRandom(77).next_u64();
  MatchRandom& match = start_match_random(world);
  EXPECT_EQ(match.next_u64(), drawn) << "the match's own sequence is untouched";
  // The world now holds start 0, so the coming match counts 1 and the mixed seed changes.
  EXPECT_NE(coming_match_cosmetic_seed(world, 1), first) << "the next match counts another start";
  ::setenv("TARNWICK_SEED", "78", 1);
  // A fresh world counts from start 0 again, which leaves the seed as the only difference.
  eng::World other;
  EXPECT_NE(coming_match_cosmetic_seed(other, 1), first) << "another seed dresses another match";
  ::unsetenv("TARNWICK_SEED");
}

// A use's cosmetic stream: the same words for the same match and salt, the
// match's own sequence left alone, and a fresh start when a new match
// starts, also one whose seed repeats.
TEST(CosmeticRandom, FollowsTheMatchItDrawsFor) {
  auto words = [](CosmeticRandom& c, const MatchRandom* source, std::uint64_t salt) {
    std::vector<std::uint32_t> out;
    // Asks for the stream before every draw, as its users do; it reseeds only when the match or
    // the salt has changed.
    for (int i = 0; i < 4; ++i) out.push_back(c.at(source, salt).next_u32());
    return out;
  };
  MatchRandom match(77);
  const std::uint64_t drawn = MatchRandom(77).next_u64();
  CosmeticRandom a, b, other_salt;
  const auto first = words(a, &match, 1);
  EXPECT_EQ(words(b, &match, 1), first) << "one match and salt, one stream";
  EXPECT_NE(words(other_salt, &match, 2), first) << "another use draws another stream";
  EXPECT_EQ(match.next_u64(), drawn) << "the match's own sequence is untouched";
  // Nothing changed since the first call, so these are words five to eight of the same stream.
  EXPECT_NE(words(a, &match, 1), first) << "the stream goes on within the match";
  const MatchRandom again(77, 1);
  // Same seed and salt, but start 1 in place of 0, which is enough to reseed.
  EXPECT_NE(words(a, &again, 1), first) << "a new start of the same seed draws anew";
  CosmeticRandom c;
  const MatchRandom replayed(77, 1);
  // b last drew for start 0, so it reseeds here and gives the first four words of start 1, as the
  // new c does. a could not stand in: it has already drawn those four.
  EXPECT_EQ(words(c, &replayed, 1), words(b, &again, 1)) << "a replayed match draws the same again";
  CosmeticRandom outside;
  // Leaves the stream seeded from the system, so the next check shows that a source replaces a
  // generator already in use.
  words(outside, nullptr, 1);
  EXPECT_EQ(words(outside, &match, 1), first) << "a match reseeds a stream used outside one";
}

TEST(MatchRandom, AWorldWithoutAMatchGetsASourceFromTheSystem) {
  ::unsetenv("TARNWICK_SEED");
  eng::log::Capture log;
  eng::World world;
  const MatchRandom& r = match_random(world);
  // The seed cannot be known beforehand, so the log is compared with what the source itself
  // reports.
  EXPECT_TRUE(log.contains(fmt::format("match: seed {}", r.seed())));
}

}  // namespace
}  // namespace state
