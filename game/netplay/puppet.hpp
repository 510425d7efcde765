#pragma once
#include <cstdint>
#include <string>

#include "engine/core/world.hpp"
#include "game/movement/net_posed.hpp"

namespace netplay {
// Marks a guest's copy of a remote player's pawn, posed from the network.
struct Puppet {
  std::string weapon;  // weapon spec last applied
  std::uint16_t id = 0;
  bool shown = false;
  std::uint8_t shots = 0;
  using required_components = eng::Requires<movement::NetPosed>;
};
}  // namespace netplay
