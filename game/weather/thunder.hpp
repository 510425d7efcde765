#pragma once
// Thunder after each lightning strike: near or distant, louder the nearer,
// and late by the time sound takes to travel from the strike.
#include <string_view>

#include "engine/core/world.hpp"

namespace weather::thunder {

struct Thunder {
  std::string_view alias;
  float volume;
  float delay;  // seconds
};
// The thunder of a strike `distance` metres from the listener.
Thunder thunder_for(float distance);

// Queues the thunder of a new strike of the storm.
void play_thunder(eng::World& world);

}  // namespace weather::thunder
