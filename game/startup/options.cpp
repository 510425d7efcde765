/*
 * Turns the process environment and the command line into the state the game starts in and the
 * match it plays. Parsing fills a CommandLine whose config holds no bot names yet, only a team
 * size beside it. A later step takes that result with a bot lobby and returns a config with the
 * names added. The starting state is settled last, from the parsed line and the state the
 * environment scan gave.
 */
#include "game/startup/options.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/dev/program_env.hpp"
#include "game/match/bot_names.hpp"

namespace startup {
// One TARNWICK_ variable that is not a startup setting is enough for InGame; its value is not
// looked at. TARNWICK_UISHOT overrides that wherever it stands in the list, so the order of the
// variables doesn't matter.
GameState scan_environment(const std::vector<std::pair<std::string, std::string>>& env) {
  GameState state = GameState::Frontend;
  bool uishot = false;
  for (const auto& [name, value] : env) {
    if (name == "TARNWICK_UISHOT") uishot = true;
  }
  for (const auto& [name, value] : env) {
    if (!name.starts_with("TARNWICK_")) continue;
    if (is_startup_setting(name)) continue;
    state = GameState::InGame;
    break;
  }
  if (uishot) state = GameState::Frontend;
  return state;
}

// Blank pieces are dropped and any word other than kbm, in either case, counts as a pad: "KBM,,x"
// gives KeyboardMouse, AnyPad. Pieces after the fourth device are ignored.
std::vector<SplitscreenDevice> parse_splitscreen_devices(std::string_view list) {
  std::vector<SplitscreenDevice> out;
  std::size_t start = 0;
  // After a trailing comma start equals the size, which substr still accepts, giving an empty last
  // piece.
  while (start <= list.size() && out.size() < 4) {
    auto comma = list.find(',', start);
    std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    piece = base::trim_unicode(piece);
    if (!piece.empty())
      out.push_back(base::iequals(piece, "kbm") ? SplitscreenDevice::KeyboardMouse : SplitscreenDevice::AnyPad);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

base::Result<CommandLine> parse_command_line(std::span<const std::string> args,
                                             const std::function<void(std::string_view)>& on_unknown) {
  CommandLine cli;
  std::uint32_t& team_size = cli.team_size;
  const GameMode* mode = find_game_mode("war");  // the table's first row, the default
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i past the value it returns, so the loop doesn't read it again as an option. It takes
    // the next argument even when that begins with "--".
    auto value = [&](const char* missing) -> base::Result<std::string> {
      if (i + 1 >= args.size()) return base::fail(missing);
      return args[++i];
    };
    if (a == "--map") {
      cli.map = TW_TRY(value("--map needs a name"));
      cli.map_given = true;
    } else if (a == "--mode") {
      std::string name = TW_TRY(value("--mode needs a game type"));
      mode = find_game_mode(name);
      if (mode == nullptr) return base::fail("--mode: war, dm, dom, sd, koth or sab");
    } else if (a == "--bots") {
      std::string n = TW_TRY(value("--bots needs a number"));
      auto parsed = base::parse_u32(n);
      if (!parsed) return base::fail("--bots needs a number");
      if (*parsed > state::kMaxTeamPlayers)
        return base::fail("--bots " + n + ": a team holds at most " + std::to_string(state::kMaxTeamPlayers) +
                          " players");
      team_size = *parsed;
    } else if (a == "--skill") {
      std::string s = TW_TRY(value("--skill needs 0..1"));
      auto parsed = base::parse_f32(s);
      if (!parsed) return base::fail("--skill needs 0..1");
      cli.config.bot_skill = *parsed;
    } else if (a == "--hardcore") {
      cli.config.hardcore = true;
    } else if (a == "--bodycam") {
      cli.bodycam.value = true;
    } else if (a == "--record") {
      cli.record.value = true;
    } else if (a == "--spectate") {
      SpectateRequest req;
      // The target is optional, so a following option is left for the next turn of the loop.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) req.target = args[++i];
      cli.spectate = req;
    } else if (a == "--bot-profile") {
      cli.bot_profile = BotProfilePath{TW_TRY(value("--bot-profile needs a file"))};
    } else if (a == "--splitscreen") {
      cli.splitscreen = TW_TRY(value("--splitscreen needs devices, e.g. kbm,pad"));
    } else {
      if (on_unknown) on_unknown(a);
    }
  }
  // NaN compares false both ways and would slip through a clamp; it reads as 0.
  float& skill = cli.config.bot_skill;
  if (!(skill >= 0.0f)) skill = 0.0f;
  if (skill > 1.0f) skill = 1.0f;

  // Applied after the loop, so the last --mode given sets the number and both limits together.
  cli.config.mode = mode->number;
  cli.config.time_limit = mode->time_limit;
  cli.config.score_limit = mode->score_limit;
  cli.config.local_team = match::Team::Allies;
  return cli;
}

// A team size of 3 gives friendly bots 0 and 1 and enemies 2, 3 and 4; a size of 1 gives a single
// enemy, number 0. Size 0 adds none.
MatchConfig name_command_line_bots(const CommandLine& cli, bots::persona::BotLobby& lobby) {
  MatchConfig config = cli.config;
  if (cli.team_size > 0) {
    // Names are numbered 0..2N-2: the friendly bots first, then the enemies.
    // The command line refuses a larger team; a value set otherwise is held to it.
    const std::uint32_t n = std::min(cli.team_size, state::kMaxTeamPlayers);
    for (std::uint32_t k = 0; k + 1 < n; ++k) config.friendly_bots.push_back(match::bot_default_name(lobby, k));
    for (std::uint32_t k = 0; k < n; ++k) config.enemy_bots.push_back(match::bot_default_name(lobby, n - 1 + k));
  }
  return config;
}

// A map on the command line wins even over a scan that chose the frontend.
GameState initial_state(const CommandLine& cli, GameState scanned) {
  if (cli.map_given) return GameState::InGame;
  return scanned;
}

}  // namespace startup
