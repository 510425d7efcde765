#pragma once
// The relay's one rate limiter: a bucket that refills continuously and is
// asked whether a cost can be paid now. It never blocks.
#include <chrono>
#include <cstdint>

namespace multiplayer::security {

using Instant = std::chrono::steady_clock::time_point;

class TokenBucket {
 public:
  // A full bucket. Both numbers must be above zero.
  TokenBucket(double per_second, double burst, Instant now);

  // Refills for the time since the last call, then pays `cost` if it can.
  bool try_take(std::uint64_t cost, Instant now);

  double tokens() const { return tokens_; }
  double burst() const { return burst_; }
  double per_second() const { return per_second_; }

 private:
  double tokens_;
  double burst_;
  double per_second_;
  Instant last_;
};

}  // namespace multiplayer::security
