#pragma once
// What a guest's soldier plays with, told in the log on both sides: on the
// host each time a guest's soldier comes into play, and each time it takes
// another class in play, the class and the gun in hand; on a guest each
// time the host's word on its own soldier's gun (the pawn table the
// snapshots' pawns are read with) changes.
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace netplay {

struct SpawnedWith {
  std::string name;               // the guest's name
  std::vector<std::string> guns;  // the class's guns (their specs)
  std::string item;               // the class's inventory item, empty for none
  std::string in_hand;            // the weapon in hand
  bool provisional = false;       // the class the host gave while none came
  bool spawned = true;            // came into play; else took the class in play
};
// "netplay: NAME's soldier spawned with GUN, GUN holding WEAPON" ("took"
// for a class taken in play), the item after the guns ("GUN, GUN and
// ITEM"), and " (the provisional class)" after it for a provisional one.
std::string spawned_with_line(const SpawnedWith& s);

// Host: logs each guest's soldier that came into play since the last frame.
void host_class_trace(eng::World& world);
// Guest: logs the host's word on the own soldier's gun when it changes.
void guest_weapon_trace(eng::World& world);

}  // namespace netplay
