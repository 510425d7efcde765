#pragma once
// The reserve a fresh weapon starts with. The weapon state itself is the
// weapons' own: they hand it to a pawn on combat::LifeStarted.
#include <algorithm>
#include <cstdint>

namespace combat {

// Reserve of a fresh weapon: three magazines, no more than the maximum
// ammunition (never negative, whatever the definition says).
constexpr std::int32_t starting_reserve(std::int32_t magazine, std::int32_t max_ammo) {
  const std::int64_t three = 3 * static_cast<std::int64_t>(std::max(magazine, 0));
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(three, max_ammo)));
}

}  // namespace combat
