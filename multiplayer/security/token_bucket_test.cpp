/*
 * Checks the token bucket against instants computed from t0, so no test sleeps and the expected
 * counts are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "multiplayer/security/token_bucket.hpp"

namespace multiplayer::security {
namespace {

using namespace std::chrono_literals;
const Instant t0 = Instant{} + 1000s;

// Counts payments up to the first refusal. With `now` fixed nothing refills in between, and
// `limit` ends the loop for a cost of 0, which is never refused.
int takes_at(TokenBucket& b, std::uint64_t cost, Instant now, int limit = 100000) {
  int n = 0;
  while (n < limit && b.try_take(cost, now)) ++n;
  return n;
}

TEST(TokenBucket, BurstThenRefill) {
  TokenBucket b(90, 180, t0);
  EXPECT_EQ(takes_at(b, 1, t0), 180);  // the 181st is refused
  EXPECT_EQ(takes_at(b, 1, t0 + 1s), 90);
  // A refused call still keeps its refill for the next one.
  TokenBucket c(90, 180, t0);
  takes_at(c, 1, t0);
  EXPECT_FALSE(c.try_take(100, t0 + 500ms));  // 45 there, 100 asked
  // The 45 kept from the refused call plus 45 for the next half second.
  EXPECT_EQ(takes_at(c, 1, t0 + 1s), 90);
}

TEST(TokenBucket, NeverAboveBurst) {
  TokenBucket b(400, 800, t0);
  takes_at(b, 1, t0);
  // An hour at 400 a second would add 1,440,000; the cap leaves 800.
  EXPECT_EQ(takes_at(b, 1, t0 + 3600s), 800);
}

TEST(TokenBucket, EarlierInstantRefillsNothing) {
  TokenBucket b(10, 10, t0);
  takes_at(b, 1, t0);
  EXPECT_FALSE(b.try_take(1, t0 - 5s));
  // `last` moved back: a call at t0 now sees five seconds of refill.
  EXPECT_EQ(takes_at(b, 1, t0), 10);
}

TEST(TokenBucket, Costs) {
  TokenBucket b(1, 2, t0);
  takes_at(b, 1, t0);
  // An empty bucket still pays a cost of 0, as 0 <= 0.
  EXPECT_TRUE(b.try_take(0, t0));
  EXPECT_EQ(b.tokens(), 0.0);

  TokenBucket bytes(512000, 1024000, t0);
  // A cost above the burst is refused however long the wait.
  EXPECT_FALSE(bytes.try_take(1024001, t0 + 100000s));
  EXPECT_TRUE(bytes.try_take(1024000, t0 + 100000s));

  TokenBucket player(12000, 24000, t0);
  EXPECT_TRUE(player.try_take(24000, t0));
  EXPECT_FALSE(player.try_take(1, t0));
}

TEST(TokenBucketDeathTest, RejectsNonPositiveRates) {
  EXPECT_DEATH(TokenBucket(0, 1, t0), "assertion failed: per_second > 0.0 && burst > 0.0");
  EXPECT_DEATH(TokenBucket(1, -1, t0), "assertion failed");
  EXPECT_DEATH(TokenBucket(1, std::nan(""), t0), "assertion failed");
}

}  // namespace
}  // namespace multiplayer::security
