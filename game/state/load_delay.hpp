#pragma once
// A pause the match's background loads (the bots' demo reader, the menus of
// a match started without the front end) take on their worker before they
// read, as a loaded machine would make them late. Tests insert it before the
// app is built to show that a late load does not change the match's course.
#include <chrono>
#include <thread>

#include "engine/core/world.hpp"

namespace state {

struct LoadDelay {
  std::chrono::milliseconds pause{0};
};

// The world's pause, zero without one.
inline std::chrono::milliseconds load_delay(const eng::World& world) {
  const auto* d = world.try_resource<LoadDelay>();
  return d ? d->pause : std::chrono::milliseconds(0);
}

inline void take_load_delay(std::chrono::milliseconds pause) {
  if (pause.count() > 0) std::this_thread::sleep_for(pause);
}

}  // namespace state
