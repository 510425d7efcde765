#include "game/harness/lobby_online/nettest_driver.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/user_files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/netplay/netlook_runs.hpp"
#include "game/match/match.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/matchmaking/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/order_set.hpp"
#include "game/online/online.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace harness::lobby_online {

namespace {

// When a guest walks in its match and for how long, in seconds of the
// match's clock: from its first second, once the match runs (its clock
// stands still while the match settles, when moving shows nothing).
constexpr float kWalkFrom = 1.0f, kWalkSeconds = 3.0f;
// Frames the program lives on after leaving its lobby, so the session's
// close reaches the relay before the process goes.
constexpr int kLingerFrames = 30;

enum class Step { Open, WaitCode, WaitFriend, Started, Back, Linger };

struct NetTestDriver {
  bool host = false;  // opens the lobby (the relay's election may make the other program the match's host)
  bool match_host = false;
  std::string code_file;
  std::optional<LeavePlan> leave;
  std::optional<std::string> mode;  // the lobby's mode word (TARNWICK_NETTEST_MODE)
  // A file whose appearance ends the host's match (TARNWICK_NETTEST_END):
  // the test ends it once the guest has done what the run is for, whatever
  // either program's clock says.
  std::optional<std::string> end_file;
  bool ended = false;
  bool walk = true;                 // a guest walks its first seconds (not when the pad test plays it)
  Step step = Step::Open;
  bool in_match_seen = false;
  bool lobby_seen = false;
  bool left_match = false;
  // When the match began on this program's clock (a guest who joined a
  // running match may find it before its own clock's start); none before.
  std::optional<double> match_began;
  int last_second = -1;
  std::uint32_t allies = 0, axis = 0;
  int linger = 0;
};

void run_script(::ui::MenuRecords state, std::initializer_list<const char*> words) {
  std::vector<std::string> tokens(words.begin(), words.end());
  ::ui::lobby::lobby_ui_script(state, tokens);
}

std::optional<glm::vec3> own_soldier(eng::World& world) {
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer, movement::MoveInput>{}))
    return tf.translation;
  return std::nullopt;
}

void begin_linger(NetTestDriver& d, ::ui::MenuRecords state) {
  if (state.lobby.lobby.in_lobby || state.lobby.lobby.connecting) run_script(state, {"lobbyleave"});
  d.step = Step::Linger;
  d.linger = kLingerFrames;
}

// The match's part: progress lines, the planned leave. Times are the
// match's own (the engine clock from the match's start), so a match held
// back while it settles has not begun.
void in_match(eng::World& world, NetTestDriver& d, ::ui::MenuRecords state) {
  const auto* match = world.try_resource<match::MatchState>();
  if (!match) return;
  const double now = world.resource<eng::Time>().elapsed_secs();
  if (!d.match_began) {
    d.match_began = match->start_time;
    const auto* start = world.try_resource<match::NetStart>();
    d.match_host = !start || start->player == 0;
    eng::log::info("nettest: in the match as {}", d.match_host ? "its host" : "a guest");
  }
  d.allies = match->allies_score;
  d.axis = match->axis_score;
  const double t = now - *d.match_began;
  if (static_cast<int>(t) != d.last_second) {
    d.last_second = static_cast<int>(t);
    if (const auto at = own_soldier(world))
      eng::log::info("nettest: t={}s soldier at ({:.2f}, {:.2f}, {:.2f}), allies {} axis {}", d.last_second, at->x,
                     at->y, at->z, d.allies, d.axis);
    // The host's view of each friend's soldier.
    std::vector<eng::Entity> friends;
    for (auto [e, rp] : world.query<const ::netplay::RemotePlayer>()) friends.push_back(e);
    for (eng::Entity e : friends)
      eng::log::info("nettest: t={}s friend {}", d.last_second, ::netplay::pawn_debug_line(world, e));
  }
  if (d.end_file && d.match_host && !d.ended && match->outcome == match::kRunning) {
    std::error_code ec;
    if (std::filesystem::exists(*d.end_file, ec)) {
      d.ended = true;
      eng::log::info("nettest: ending the match");
      world.insert_resource(match::EndMatchNow{});
    }
  }
  if (d.leave && !d.left_match && t >= d.leave->after && (!d.leave->role || *d.leave->role == d.match_host)) {
    d.left_match = true;
    eng::log::info("nettest: leaving the match");
    if (d.match_host) begin_linger(d, state);
    else ::ui::console_commands_run(state, "disconnect");  // the pause menu's Leave, answered yes
  }
}

void nettest_driver(eng::World& world) {
  auto state = ::ui::try_menu_records_mut(world);
  auto& d = world.resource_mut<NetTestDriver>();
  if (!state || !state->content.content) return;
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  const bool front_end = app_state && app_state->get() == GameState::Frontend;
  const bool playing = app_state && app_state->get() == GameState::InGame;
  ::ui::LobbyState& lobby = state->lobby.lobby;

  if (d.step == Step::Linger) {
    if (--d.linger <= 0) world.send(eng::AppExit::success());
    return;
  }
  if (playing) {
    d.in_match_seen = true;
    d.step = Step::Started;
    in_match(world, d, *state);
    return;
  }
  if (d.in_match_seen && front_end) {
    if (d.step != Step::Back) {
      d.step = Step::Back;
      eng::log::info("nettest: back in the menus; final score: allies {} axis {}", d.allies, d.axis);
    }
    // A guest goes at once; the lobby's host once nobody else is in it. A
    // guest that left its match as a player does stays in the menus until
    // the game has taken it out of the lobby itself.
    if (d.left_match && !d.match_host) {
      if (lobby.in_lobby || lobby.connecting) return;
      eng::log::info("nettest: out of the lobby after leaving the match");
    }
    if (!lobby.in_lobby || lobby.own_peer != 0 || lobby.members.size() <= 1) begin_linger(d, *state);
    return;
  }
  if (!front_end || d.in_match_seen) return;
  // A lobby that could not be opened or joined ends the run.
  if (d.step != Step::Open)
    if (const auto* session = world.try_resource<online::OnlineState>())
      if (const auto* failed = std::get_if<online::status::Failed>(&session->status)) {
        eng::log::error("nettest: no lobby: {}", failed->message);
        world.send(eng::AppExit::error(1));
        d.step = Step::Linger;
        d.linger = kLingerFrames;
        return;
      }

  switch (d.step) {
    case Step::Open:
      if (lobby.in_lobby || lobby.connecting) return;
      if (d.host) {
        // The mode asked for, by its word, and the host's side after it
        // (the joiner then comes onto the other); a bot on each team beside
        // the two players.
        if (d.mode) {
          const std::string_view text = *d.mode;
          const std::string_view word = text.substr(0, text.find(':'));
          const std::string_view side = word.size() < text.size() ? text.substr(word.size() + 1) : std::string_view();
          const auto modes = ::ui::lobby::lobby_modes();
          const auto row = std::find_if(modes.begin(), modes.end(), [&](const auto& m) { return m.key == word; });
          if (row == modes.end() || (side != "" && side != "allies" && side != "axis")) {
            eng::log::error("nettest: no lobby mode {}", *d.mode);
            world.send(eng::AppExit::error(1));
            d.step = Step::Linger;
            d.linger = kLingerFrames;
            return;
          }
          const std::string position = std::to_string(row - modes.begin());
          run_script(*state, {"lobbymode", position.c_str()});
          if (side == (lobby.teams[0] == 0 ? "axis" : "allies")) run_script(*state, {"lobbyteam"});
        }
        run_script(*state, {"lobbyadd", "0"});
        run_script(*state, {"lobbyadd", "1"});
        run_script(*state, {"lobbyinvite"});
        d.step = Step::WaitCode;
      } else {
        const auto code = nettest_read_code(d.code_file);
        if (!code) return;
        ::ui::dvar_set(state->core, state->stats, "ui_pm_code", *code);
        run_script(*state, {"lobbyjoincode"});
        eng::log::info("nettest: joining by the code in the file");
        d.step = Step::WaitFriend;
      }
      return;
    case Step::WaitCode:
      if (!lobby.in_lobby || !lobby.code_display) return;
      if (!nettest_write_code(d.code_file, *lobby.code_display)) {
        eng::log::error("nettest: couldn't write the lobby's code to {}", d.code_file);
        world.send(eng::AppExit::error(1));
        return;
      }
      eng::log::info("nettest: the lobby's code is in {}", d.code_file);
      d.step = Step::WaitFriend;
      return;
    case Step::WaitFriend:
      if (!d.host) {
        // A joiner the host refused (or that gave up waiting) ends its run
        // with the reason it was shown.
        if (lobby.in_lobby) d.lobby_seen = true;
        else if (d.lobby_seen && !lobby.connecting) {
          eng::log::info("nettest: out of the lobby: {}", lobby.status_text);
          begin_linger(d, *state);
        }
        return;
      }
      if (lobby.in_lobby && lobby.members.size() >= 2) {
        eng::log::info("nettest: {} players in the lobby; starting", lobby.members.size());
        run_script(*state, {"lobbystart"});
        d.step = Step::Started;
      }
      return;
    default: return;
  }
}

// A guest walks toward the middle of the map for its first seconds in the
// match, whichever way it looks, before its inputs are sampled for the host.
void nettest_walk(eng::World& world) {
  const auto& d = world.resource<NetTestDriver>();
  if (!d.walk || d.match_host || !d.match_began || d.left_match) return;
  const double t = world.resource<eng::Time>().elapsed_secs() - *d.match_began;
  if (t < kWalkFrom || t > kWalkFrom + kWalkSeconds) return;
  for (auto [e, tf, view, input] :
       world.query<const eng::Transform, const movement::ViewAngles, eng::Mut<movement::MoveInput>>(
           eng::With<movement::LocalPlayer>{})) {
    const glm::vec2 to(-tf.translation.x, -tf.translation.z);
    const float length = std::sqrt(to.x * to.x + to.y * to.y);
    if (length < 1.0f) continue;
    const glm::vec2 forward(-std::sin(view.yaw), -std::cos(view.yaw)), right(std::cos(view.yaw), -std::sin(view.yaw));
    input.forward = (to.x * forward.x + to.y * forward.y) / length;
    input.right = (to.x * right.x + to.y * right.y) / length;
  }
}

}  // namespace

bool nettest_write_code(const std::string& path, std::string_view code) {
  const std::filesystem::path to(path);
  std::filesystem::path temp = to;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << code << '\n';
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, to, ec);
  return !ec;
}

std::optional<std::string> nettest_read_code(const std::string& path) {
  // One short line: a larger file, a device or a pipe is no code file.
  auto text = base::read_user_file(path, 4096);
  if (!text || !*text) return std::nullopt;
  std::string line = (*text)->substr(0, (*text)->find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<LeavePlan> nettest_leave_plan(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  LeavePlan plan;
  if (text.starts_with("host:")) {
    plan.role = true;
    text.remove_prefix(5);
  } else if (text.starts_with("guest:")) {
    plan.role = false;
    text.remove_prefix(6);
  }
  const auto v = base::parse_f32(text);
  if (!v || !std::isfinite(*v) || *v < 0.0f) return std::nullopt;
  plan.after = *v;
  return plan;
}

void NetTestDriverPlugin::build(eng::App& app) {
  const auto host = base::env_text("TARNWICK_NETTEST_HOST");
  const auto join = base::env_text("TARNWICK_NETTEST_JOIN");
  if (!host && !join) return;
  NetTestDriver d;
  d.host = host.has_value();
  d.code_file = host ? *host : *join;
  d.leave = nettest_leave_plan(base::env_text("TARNWICK_NETTEST_LEAVE"));
  d.mode = base::env_text("TARNWICK_NETTEST_MODE");
  d.end_file = base::env_text("TARNWICK_NETTEST_END");
  // The pad test's inputs alone play a guest that runs it.
  d.walk = !base::env_present("TARNWICK_PADTEST");
  app.insert_resource(std::move(d));
  // After the frame's matchmaking, right before the lobby's own system,
  // where it always ran.
  app.add_systems(eng::Update, nettest_driver)
      .in_set(state::Step::Menus)
      .after(matchmaking::MatchmakingOrder::MatchmakerSystem)
      .before(::ui::lobby_online::LobbyOnlineOrder::OnlineLobbySystem)
      .writes<match::EndMatchNow>();
  // After the networked match's look test, where the lobby's systems had it.
  app.add_systems(eng::Update, nettest_walk)
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .after(harness::netplay::netlook_aim_and_fire)
      .before(::netplay::NetplayOrder::SendGuestInputs);
}

}  // namespace harness::lobby_online
