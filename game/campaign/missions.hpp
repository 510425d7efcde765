#pragma once
// The campaign's mission table: one row per single-player mission, in the
// order of the base game's campaign (the first row is the default mission).
// The rows are the base game's content, so they are read from its install:
// the text file "campaign/missions.txt" of its archives, one mission a line,
// eight fields separated by tabs:
//
//   level  title  scripted  start weapons  offhand  failure text  start  objectives
//
// - level: the map key (one plain file-name component);
// - scripted: "1" when the level scripts run the mission's actors, "0" when
//   the campaign's own waypoint objectives drive it;
// - start weapons: "spec=display" entries joined by ";" (empty: the scripts decide);
// - offhand: the special grenade's weapon key, empty for the default;
// - start: "x y z yaw" (inches, degrees), empty to take the map's start;
// - objectives: "key=text=x y z/x y z/..." entries joined by ";".
// Blank lines are skipped; a bad row is left out with a reason.
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace campaign {

using Vec3 = std::array<float, 3>;

struct StartWeapon {
  std::string spec;     // weapon, colon, attachments joined by plus signs
  std::string display;  // the name shown to the player
};

struct MissionObjective {
  std::string key;
  std::string text;
  std::vector<Vec3> waypoints;  // inches, the base game's axes
};

struct Mission {
  std::string level;
  std::string title;
  std::vector<StartWeapon> start_weapons;
  std::vector<MissionObjective> objectives;
  std::string failure_text;
  std::optional<std::string> offhand;
  // x, y, z (inches) and yaw (degrees); NaN in x takes the start from the map.
  std::array<float, 4> start{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
  bool level_actors = true;

  bool has_start() const { return !std::isnan(start[0]); }
};

inline constexpr const char* kMissionTablePath = "campaign/missions.txt";

struct MissionTableRead {
  std::vector<Mission> missions;
  std::vector<std::string> errors;  // "line N: reason", one per row left out
};
MissionTableRead parse_mission_table(std::string_view text);

// The table of the installed base game, read once per process (empty when
// there is no install or it has no table; the reasons are logged once).
const std::vector<Mission>& campaign_missions();
// Replaces the process's table (tests and tools that make their own).
void set_campaign_missions(std::vector<Mission> missions);

// The first row whose level equals `name` under ASCII case folding, whole.
const Mission* mission_lookup(const std::vector<Mission>& table, std::string_view name);

// The start switch TARNWICK_CAMPAIGN: a mission name, optionally followed by
// ",x,y,z,yaw". The pose is kept only when exactly four items parse.
struct CampaignSwitch {
  std::string name;
  std::optional<std::array<float, 4>> start;
};
CampaignSwitch parse_campaign_switch(std::string_view value);

// The row the switch selects: the named one, else the first; none on an empty table.
const Mission* mission_for_switch(const std::vector<Mission>& table, const CampaignSwitch& sw);

}  // namespace campaign
