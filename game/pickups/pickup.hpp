#pragma once
// A weapon lying on the ground, with the ammunition it still holds.
#include <cstdint>
#include <string>
#include <vector>

namespace pickups {

struct Pickup {
  std::string weapon;  // such as m16_mp
  std::uint32_t magazine = 0;
  std::uint32_t reserve = 0;
};

// "m16_mp 30+90": the name, a blank, the magazine count, "+", the reserve count.
std::string ground_weapon_label(const Pickup& pickup);

// One label per ground weapon, in the order given.
template <class Range>
std::vector<std::string> ground_weapon_labels(const Range& pickups) {
  std::vector<std::string> out;
  for (const Pickup& p : pickups) out.push_back(ground_weapon_label(p));
  return out;
}

}  // namespace pickups
