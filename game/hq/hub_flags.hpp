#pragma once
// The headquarters hub's flags that other features read: whether the hub
// runs, the player's place, the hub's use and travel requests, the station
// in reach and the supply reveal's state are resources, written and read by
// systems that declare them.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace hq {

// Resource: the headquarters hub runs (set as a match starts, from
// hq::Headquarters, cleared as it ends); the prompts, menus, pad hints and
// own body follow it.
struct HubActive {
  bool on = false;
};
// Resource: the station the hub's player stands at (-1 none), for the HUD's
// labels. Written by the stations.
struct HubStationAt {
  std::int32_t station = -1;
};
// Resource: one-shot latch of the hub's use key: raised by the use input,
// taken by the stations or the supply reveal.
struct HubUsePress {
  bool pressed = false;
};

// Resource: the local player stands in one of the hub's armed areas (the
// range and the course). Written by the training base's frame every frame.
struct HubArmed {
  bool on = false;
};
// Resource: the hub's training fire: the hub's developer driver
// (TARNWICK_HQRUN) has a target in its sights; while the player stands in a
// training area the player's input then fires on every other frame. Written
// by the driver, cleared as the hub ends.
struct TrainingFire {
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

namespace reveal {
// One reward card of the open supply drop as the HUD shows it.
struct RevealEntry {
  bool character = false;
  std::string key;
  bool is_new = false, shown = false;
  float age = 0;  // seconds since its reveal; negative before
  std::uint8_t tier = 0;  // the reward's rarity, 0 to 3, for its card
};
// Resource: the supply drop's reveal as the HUD shows it: its phase (0 none,
// 1 rising, 2 landed, 3 revealing, 4 revealed, 5 sinking), how far the open
// key has been held (0 to 1), its clock and the reward cards. Written by
// the reveal.
struct RevealShown {
  std::uint32_t phase = 0;
  float hold_progress = 0;
  float time = 0;
  std::vector<RevealEntry> entries;
};
}  // namespace reveal

// The hub's frame that the HUD shows (the training base's frame, the supply
// reveal): the HUD runs after it. Runs: the training base's chain after its
// frame (the shots and hits, the range, the runs, the pops, the course's
// clock and the targets' poses); the hub's driver runs ahead of it. Ambient:
// the hub's ambient life (its scenes, people and vehicles; Update, the Input
// phase), ahead of the bots' chatter and decisions, which draw from the
// match's generator too; the pads' hints and the map editor follow it.
enum class HubSet : std::uint8_t { Frame, Runs, Ambient };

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
bool hub_active(const eng::World& world);
bool hub_armed(const eng::World& world);
bool training_fire(const eng::World& world);
bool reveal_near(const eng::World& world);
std::int32_t hub_station_at(const eng::World& world);
// The reveal as the world holds it (nothing shown without its resource).
const reveal::RevealShown& reveal_shown(const eng::World& world);

}  // namespace hq
