/*
 * Plays a fixed tour of matches and menus and ends the program after the third match. The plugin
 * stores the screenshot folder and adds the system together, because the system reads that folder.
 * On each update the system looks at one numbered step, which waits for the game state it expects
 * and for a delay since the previous action. It then requests a state, picks a map or asks for a
 * screenshot, and moves on. Until the final exit, a state that is not reached holds the run at its
 * step.
 */
#include "game/harness/match_exit/leave_run.hpp"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"

namespace harness::match_exit {
namespace {

struct LeaveTest {
  std::uint32_t step = 0;
  float last = 0;
};

// With no map list or no such item, the current selection stays and the caller requests loading
// all the same. SelectedMap gets the name set_current_map returns, not the raw item.
void leave_test_next_map(eng::World& world, int index) {
  auto maps = base::env_text("TARNWICK_LEAVETEST_MAPS");
  if (!maps) return;
  auto item = leave_test_map_item(*maps, index);
  if (!item) return;
  spdlog::info("leave test: next map {}", *item);
  std::string name = state::set_current_map(*item);
  world.commands().insert_resource(state::SelectedMap{name});
}

void leave_test_screenshot(eng::World& world, const std::string& file) {
  const auto& folder = world.resource<const LeaveTestFolder>().folder;
  // With the error code passed, a folder that can't be made is reported there instead of thrown,
  // and the run goes on.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The renderer takes screenshot requests when it runs (a windowed game).
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{(std::filesystem::path(folder) / file).string(), {}});
}

void leave_test(eng::World& world) {
  LeaveTest& t = world.local<LeaveTest>();
  const float now = world.resource<const eng::Time>().elapsed_secs();
  const GameState state = world.resource<const eng::State<GameState>>().get();
  auto request = [&](GameState s) { world.resource_mut<eng::NextState<GameState>>().set(s); };
  const std::size_t count = world.entity_count();
  const float since = now - t.last;
  bool acted = false;
  switch (t.step) {
    case 0:
      if (now > 8 && state == GameState::InGame) {
        spdlog::info("leave test: {} entities in the match; leaving", count);
        request(GameState::Frontend);
        acted = true;
      }
      break;
    case 1:
      if (state == GameState::Frontend && since > 3) {
        spdlog::info("leave test: {} entities in the menu", count);
        leave_test_screenshot(world, "menu.png");
        acted = true;
      }
      break;
    case 2:
    case 6:
      if (state == GameState::Frontend && since > 1) {
        leave_test_next_map(world, t.step == 2 ? 0 : 1);
        request(GameState::Loading);
        acted = true;
      }
      break;
    // The 8 seconds count from the Loading request made one step earlier, so time spent loading is
    // part of them.
    case 3:
    case 7:
      if (state == GameState::InGame && since > 8) {
        spdlog::info("leave test: {} entities in the {} match", count, t.step == 3 ? "second" : "third");
        leave_test_screenshot(world, t.step == 3 ? "second_match.png" : "third_match.png");
        acted = true;
      }
      break;
    case 4:
      if (state == GameState::InGame && since > 2) {
        spdlog::info("leave test: leaving again");
        request(GameState::Frontend);
        acted = true;
      }
      break;
    case 5:
      if (state == GameState::Frontend && since > 3) {
        leave_test_screenshot(world, "second_menu.png");
        acted = true;
      }
      break;
    default:
      // Returning here skips the increment below, which keeps the step at 8.
      if (since > 2) world.send(eng::AppExit::success());
      return;  // step 8 stays
  }
  if (acted) {
    ++t.step;
    t.last = now;
  }
}

}  // namespace

// For " mp_a , mp_b ,mp_c" and index 1 the first comma is at 6, the rest is " mp_b ,mp_c", and the
// cut at its comma trims to "mp_b". Without a comma, index 0 takes the whole text.
std::optional<std::string> leave_test_map_item(std::string_view maps, int index) {
  auto comma = maps.find(',');
  std::string_view item;
  if (index == 0) {
    item = maps.substr(0, comma);
  } else {
    if (comma == std::string_view::npos) return std::nullopt;
    auto rest = maps.substr(comma + 1);
    item = rest.substr(0, rest.find(','));
  }
  return std::string(base::trim_unicode(item));
}

void LeaveRunPlugin::build(eng::App& app) {
  if (auto folder = base::env_text("TARNWICK_LEAVETEST")) {
    app.insert_resource(LeaveTestFolder{*folder});
    app.add_systems(eng::Update, leave_test).in_set(state::Step::Players);
  }
}

}  // namespace harness::match_exit
