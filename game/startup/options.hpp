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
#include "game/bots/persona/lobby.hpp"
#include "game/dev/program_env.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"

namespace startup {

using state::BodycamRequested;
using state::BotProfilePath;
using state::find_game_mode;
using state::GameMode;
using state::kDefaultMap;
using state::MatchConfig;
using state::RecordRequested;
using state::SelectedMap;
using state::SpectateRequest;
using state::SplitscreenDevice;
using state::SplitscreenDevices;
using dev::env_u32_or;
using dev::env_var_is_benign;
using dev::is_startup_setting;
using dev::parse_perfold;
using dev::perf_old_paths;
using dev::perfold_has;
using dev::program_env_vars;

// The initial state from the environment scan: InGame at the first test
// switch, then Frontend again when TARNWICK_UISHOT is present.
GameState scan_environment(const std::vector<std::pair<std::string, std::string>>& env);

std::vector<SplitscreenDevice> parse_splitscreen_devices(std::string_view list);

struct CommandLine {
  std::string map = kDefaultMap;
  bool map_given = false;
  // The match configuration, its bot lists still empty: the app names them
  // from its own lobby (name_command_line_bots).
  MatchConfig config;
  std::uint32_t team_size = 6;  // --bots: players a team, the local player included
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

// The command line's configuration with its bots named from the app's
// lobby: the team size less the local player as friends, then as many
// enemies, numbered 0..2N-2 in that order.
MatchConfig name_command_line_bots(const CommandLine& cli, bots::persona::BotLobby& lobby);

// The state the program starts in, by precedence: --map, TARNWICK_UISHOT, a
// test switch, else Frontend.
GameState initial_state(const CommandLine& cli, GameState scanned);

}  // namespace startup
