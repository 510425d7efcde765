#pragma once
// The match configuration and the start-up resources that every layer may
// read: start-up, the hub, the campaign and the lobby fill them; the match
// set-up reads them when a match starts.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "game/match/records/team.hpp"

namespace state {

// The built-in default map: the base game's small training map.
inline constexpr const char* kDefaultMap = "mp_drillyard";

// A match without a score limit (the hub's and a campaign mission's) carries this one.
inline constexpr std::uint32_t kNoScoreLimit = std::numeric_limits<std::uint32_t>::max();

// A team holds at most this many players, bots and local players included:
// a match holds twice as many.
inline constexpr std::uint32_t kMaxTeamPlayers = 9;

struct MatchConfig {
  std::vector<std::string> friendly_bots;
  std::vector<std::string> enemy_bots;
  float time_limit = 600;  // seconds; infinite: none
  std::uint32_t score_limit = 75;  // kNoScoreLimit: none
  float bot_skill = 0.6f;
  match::Team local_team = match::Team::Allies;
  bool hardcore = false;
  std::uint8_t mode = 0;
};

struct SelectedMap {
  std::string name;
};
struct BodycamRequested {
  bool value = false;
};
struct RecordRequested {
  bool value = false;
};
// Present only when --spectate was given; empty text when it had no value.
struct SpectateRequest {
  std::string target;
};
// Present only when --bot-profile was given.
struct BotProfilePath {
  std::string path;
};

enum class SplitscreenDevice : std::uint8_t { KeyboardMouse, AnyPad };
struct SplitscreenDevices {
  std::vector<SplitscreenDevice> devices;  // at most four
};

// A row of the game-type table: its name on the command line, its mode
// number and its default limits.
struct GameMode {
  const char* name;
  std::uint8_t number;
  float time_limit;
  std::uint32_t score_limit;
};
const GameMode* find_game_mode(std::string_view name);

}  // namespace state
