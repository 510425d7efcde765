#pragma once
// Which local player (split-screen slot 0..3) a pawn belongs to.
#include <cstdint>

namespace splitscreen {

struct LocalSlot {
  std::uint64_t slot = 0;
  friend bool operator==(const LocalSlot&, const LocalSlot&) = default;
};

}  // namespace splitscreen
