#pragma once
// What start-up reads from the command line and the environment: the match
// configuration, the start-up resources and the initial app state.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "game/state/game_state.hpp"
#include "game/tdm/team.hpp"

namespace startup {

// The built-in default map: the base game's small training map.
inline constexpr const char* kDefaultMap = "mp_drillyard";

struct MatchConfig {
  std::vector<std::string> friendly_bots;
  std::vector<std::string> enemy_bots;
  float time_limit = 600;
  std::uint32_t score_limit = 75;
  float bot_skill = 0.6f;
  tdm::Team local_team = tdm::Team::Allies;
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

struct GameMode {
  const char* name;
  std::uint8_t number;
  float time_limit;
  std::uint32_t score_limit;
};
const GameMode* find_game_mode(std::string_view name);

// The program's variables (names beginning with TARNWICK_).
bool env_var_is_benign(std::string_view name);
bool is_startup_setting(std::string_view name);
bool program_env_vars();
std::uint32_t env_u32_or(const char* name, std::uint32_t default_value);

// The initial state from the environment scan: InGame at the first test
// switch, then Frontend again when TARNWICK_UISHOT is present.
GameState scan_environment(const std::vector<std::pair<std::string, std::string>>& env);

std::vector<SplitscreenDevice> parse_splitscreen_devices(std::string_view list);

struct CommandLine {
  std::string map = kDefaultMap;
  bool map_given = false;
  MatchConfig config;
  BodycamRequested bodycam;
  RecordRequested record;
  std::optional<SpectateRequest> spectate;
  std::optional<BotProfilePath> bot_profile;
  std::optional<std::string> splitscreen;  // the --splitscreen list, when given
};

// Parses the arguments after the program name. A missing or unreadable
// option value is an error with the option's fixed message; each unknown
// argument is handed to `on_unknown` as it is met.
base::Result<CommandLine> parse_command_line(std::span<const std::string> args,
                                             const std::function<void(std::string_view)>& on_unknown = {});

// The state the program starts in, by precedence: --map, TARNWICK_UISHOT, a
// test switch, else Frontend.
GameState initial_state(const CommandLine& cli, GameState scanned);

}  // namespace startup

namespace startup {
// TARNWICK_PERFOLD as a list (read once): comma-separated, each entry trimmed,
// empty entries kept.
const std::vector<std::string>& perfold_entries();
std::vector<std::string> parse_perfold(std::string_view text);
// True when the list holds `entry` or "all".
bool perfold_has(std::string_view entry);
}  // namespace startup
