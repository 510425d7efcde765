#pragma once
// Test drives of a networked match (TARNWICK_NETLOOK): the host's player
// keeps facing the first guest's soldier and, with "bring" or "kill", puts
// it 8 m in front once ("kill" waits for it alive, shoots it 3 s later, and
// brings it again if another killed it first); with "fire" a guest's
// soldier aims at the nearest enemy and fires in 150 ms pulses.
// Four more set a guest's scene up on the host and leave its play to the
// guest: "bot" holds an enemy bot 8 m in front of the first guest's living
// soldier, facing away; "plant" gives that soldier, on the attacking side
// of search and destroy, the bomb and puts it at the first site standing,
// nobody taking damage until the bomb is planted; "defuse" has the host's
// player, attacking, plant the bomb at the first site standing and puts the
// soldier, defending, beside it; "capture" puts the soldier in the
// domination flag its side does not hold farthest from the host's player.
// With "defuse" and "capture" the bots stand still and nobody takes damage.
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::netplay {

// The view that looks from `from` along `d` (yaw about +y, 0 facing -z).
float look_yaw(glm::vec3 d);
// The guest's fire pulse: held in even 150 ms windows of the app's real
// clock (and before its start), only within 35 m.
bool netlook_fire_pulse(float distance, std::int64_t ms);

// Resource: the switch's text, put in when the plugin is built with it.
struct NetLookDrive {
  std::string value;
};

void netlook_bring_or_kill(eng::World& world);
void netlook_aim_and_fire(eng::World& world);

// Adds the two drives always, in the input phase where the networked match
// ran them; each runs only in its role and with its switch (read when the
// plugin is built: NetLookDrive holds its text).
struct NetLookRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::netplay
