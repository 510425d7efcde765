#pragma once
// The cameras of one local player's split-screen slot: its world camera, its
// view-model camera, and the full-screen UI camera of split screen.
#include <cstdint>

namespace splitscreen {

struct SlotCamera {
  std::uint64_t slot = 0;
  friend bool operator==(const SlotCamera&, const SlotCamera&) = default;
};

struct SlotViewModelCamera {
  std::uint64_t slot = 0;
  friend bool operator==(const SlotViewModelCamera&, const SlotViewModelCamera&) = default;
};

// The 2-D camera that draws the UI over every slot in split screen.
struct OverlayCamera {};

}  // namespace splitscreen
