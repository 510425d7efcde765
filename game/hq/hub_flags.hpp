#pragma once
// The headquarters hub's flags that other features read. Whether the hub
// runs is process-wide (hq::hub_active, in game/hq/process_wide.hpp);
// the player's place and the hub's use and travel requests are resources,
// written and read by systems that declare them.
#include <cstdint>

#include "game/hq/process_wide.hpp"

namespace eng {
class World;
}

namespace hq {

// Resource: the local player stands in one of the hub's armed areas (the
// range and the course). Written by the training base's frame every frame.
struct HubArmed {
  bool on = false;
};
// Resource: the player stands near the landed supply crate (the crate, not
// the stations, takes the use press). Written by the supply reveal.
struct RevealNear {
  bool on = false;
};
// Resource: the use key is held while the player is not armed (the supply
// drop's call-in hold). Written by the hub's use input.
struct HubUseHeld {
  bool on = false;
};
// Resource: a use press away from every station, on a travel pad: travel.
// Raised by the stations, taken by the travel pads.
struct TravelRequest {
  bool raised = false;
};

// The hub's frame that the HUD shows (the training base's frame, the supply
// reveal): the HUD runs after it.
enum class HubSet : std::uint8_t { Frame };

// Message: the player used a station with the menus closed; the menus run
// its script (ui/hub_menus.hpp).
struct StationUsed {
  const char* script = "";
};
// Message: a run of the training base set a new best time; the menus keep
// the course's list in the player's stats (0 the shoot house, 1 the course).
struct BestTimesChanged {
  std::uint32_t course = 0;
};

// The flags as the world holds them (false without their resources).
bool hub_armed(const eng::World& world);
bool reveal_near(const eng::World& world);

}  // namespace hq
