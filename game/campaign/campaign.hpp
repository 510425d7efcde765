#pragma once
// The campaign's mission state and the values it shares with the rest of
// the game: the running mission (`campaign::Campaign`), the hand-over
// records between two missions, the start override, and what the HUD, the
// menus and the world loader read of the running mission.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/campaign/missions.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/state/match_config.hpp"

namespace campaign {

enum class MissionState : std::uint8_t { Complete = 0, Failed = 1, Playing = 2 };

// An objective as the level scripts keep it (position in the level's inches).
struct ScriptObjective {
  std::string state;
  std::string text;
  std::optional<Vec3> position;
  friend bool operator==(const ScriptObjective&, const ScriptObjective&) = default;
};

// The mission being played (a resource, one per running campaign).
struct Campaign {
  Mission mission;
  MissionState state = MissionState::Playing;
  bool started = false;
  std::optional<float> start_time;  // engine seconds at the first objective frame
  float end_time = 0;               // engine seconds when the state left Playing
  std::size_t objective = 0;        // the current waypoint objective
  std::size_t waypoint = 0;         // its next waypoint
  std::uint32_t kills = 0;
  std::optional<std::string> next_level;
  bool level_actors = true;  // the level scripts run the mission
  // Written by the level scripts' runner.
  std::optional<std::string> use_hint;
  std::vector<std::pair<std::string, float>> messages;  // printed lines and engine time (campaign_add_message)
  std::optional<std::string> dead_quote;
  std::map<std::int32_t, ScriptObjective> objectives;
  std::int32_t current_objective = -1;
};

// Script messages show for kScriptMessageSeconds. The list keeps only those
// still shown, at most kMaxScriptMessages of the newest, each cut to at most
// kMaxScriptMessageBytes (at a character boundary), so that scripts printing
// without end hold a bounded list.
inline constexpr float kScriptMessageSeconds = 5.0f;
inline constexpr std::size_t kMaxScriptMessages = 32;
inline constexpr std::size_t kMaxScriptMessageBytes = 1024;
void campaign_add_message(Campaign& c, std::string_view text, float now);

// The mission to start once the current match has been left.
struct NextMission {
  Mission mission;
};
// The hop through the menus' state between two missions.
struct Advancing {};
// Replaces the mission's start pose: x, y, z (inches) and yaw (degrees).
struct CampaignStartOverride {
  std::array<float, 4> pose{};
};

// A new mission state for the row: Playing, no objective progress; the
// scripts run when the row says so, or when TARNWICK_CAMPAIGN_SCRIPT is set
// to anything but "0".
Campaign campaign_script_runner_new(const Mission& mission);

// The match a mission runs in: no bots, no time or score limit.
state::MatchConfig campaign_match_config();

// The title of the mission the world holds (the loading card, the in-match
// menus); none without one.
std::optional<std::string> campaign_title(const eng::World& world);

// Whether a level runs and what its scripts did to the player:
// game/campaign/campaign_flags.hpp.

// The vision file the level scripts ask for: the vision::ScriptVisionRequest
// resource (game/vision/script_vision.hpp).

}  // namespace campaign

// The campaign's plugin: the start switch TARNWICK_CAMPAIGN and every
// campaign system with its schedule, order and run condition.
namespace campaign {

// The set of the campaign's per-frame script systems.
enum class CampaignSet : std::uint8_t { Ticked };

// The campaign's part of the local player's input filter (Update, before
// the input is gathered): no weapon keys while the level's script has taken
// the weapons away.
void campaign_input_context(eng::World& world);

struct CampaignPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace campaign
