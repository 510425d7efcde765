#include "game/startup/stop_signal.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "game/state/game_state.hpp"

namespace startup {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void note_stop_signal(int signal) { g_signal = signal; }

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  // The handler is used once: a second signal finds the default and ends the program.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

void ignore_write_signals() {
  // A console pipe whose reader has gone, or a file past the size limit:
  // the write returns its error (EPIPE, EFBIG) to the code that made it.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::string file_size_limit_note(std::optional<std::uint64_t> limit) {
  if (!limit) return {};
  return "startup: files are limited to " + std::to_string(*limit) +
         " bytes (ulimit -f): a file that would grow past that is not written whole, and its writer says so";
}

std::optional<std::uint64_t> file_size_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

int stop_signal_seen() { return g_signal; }
void set_stop_signal_seen(int signal) { g_signal = signal; }

void stop_on_signal(eng::World& world) {
  const int signal = g_signal;
  if (signal == 0) return;
  bool& said = world.local<bool>();
  if (!said) {
    said = true;
    eng::log::info("startup: {} received: ending the program", signal == SIGINT ? "SIGINT" : "SIGTERM");
  }
  const auto* state = world.try_resource<eng::State<GameState>>();
  if (state && state->get() == GameState::InGame) {
    // Left as the menus leave it: the match's exit systems close its
    // recording and save the stats on the way out.
    world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
    return;
  }
  world.send(eng::AppExit::error(128 + signal));
}

std::vector<std::filesystem::path> leftover_folders() {
  std::vector<std::filesystem::path> out;
  if (auto dir = base::user_data_dir()) out.push_back(*dir);
  if (auto dir = base::env_text("TARNWICK_PROFILEDIR"); dir && !dir->empty()) out.emplace_back(*dir);
  out.emplace_back("recordings");
  return out;
}

void remove_leftover_temp_files(eng::World&) {
  for (const auto& folder : leftover_folders()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    const auto removed = base::remove_stale_temp_files(folder);
    for (const auto& path : removed)
      eng::log::info("startup: removed {}, left by a run that ended while writing it", path.string());
  }
}

}  // namespace startup
