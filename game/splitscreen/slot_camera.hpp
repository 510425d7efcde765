#pragma once
// The world camera of one local player's split-screen slot.
#include <cstdint>

namespace splitscreen {

struct SlotCamera {
  std::uint64_t slot = 0;
  friend bool operator==(const SlotCamera&, const SlotCamera&) = default;
};

}  // namespace splitscreen
