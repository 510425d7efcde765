/*
 * Refills lazily inside try_take from the instant the caller passes, so it needs no timer; it
 * takes no lock, so threads sharing a bucket must serialise their calls.
 */
#include "multiplayer/security/token_bucket.hpp"

#include <algorithm>

#include "base/panic.hpp"

namespace multiplayer::security {

TokenBucket::TokenBucket(double per_second, double burst, Instant now)
    : tokens_(burst), burst_(burst), per_second_(per_second), last_(now) {
  // NaN fails here too, since it compares false.
  TW_ASSERT(per_second > 0.0 && burst > 0.0);
}

bool TokenBucket::try_take(std::uint64_t cost, Instant now) {
  const auto elapsed = now > last_ ? now - last_ : Instant::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  const double seconds = static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
  tokens_ = std::min(tokens_ + seconds * per_second_, burst_);
  // Moves on refusal too: that time is already in tokens_.
  last_ = now;
  const double c = static_cast<double>(cost);
  if (c <= tokens_) {
    tokens_ -= c;
    return true;
  }
  return false;
}

}  // namespace multiplayer::security
