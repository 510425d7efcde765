#pragma once
#include <cstdint>
#include <string>

namespace netplay {
// Marks a guest's copy of a remote player's pawn, posed from the network.
struct Puppet {
  std::string weapon;  // weapon spec last applied
  std::uint16_t id = 0;
  bool shown = false;
  std::uint8_t shots = 0;
};
}  // namespace netplay
