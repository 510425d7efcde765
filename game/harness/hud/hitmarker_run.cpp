/*
 * Writes a hit, and later a kill, straight into the HUD state, then asks for pictures of the
 * marker at set delays. One counter, kept with the system, drives it all: its value modulo 7 picks
 * the delay, and from 7 on it means the kill. The counter moves by one a frame at most, after each
 * picture's turn, and the program ends once it reaches 14.
 */
#include "game/harness/hud/hitmarker_run.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/order_set.hpp"

namespace harness::hud {
namespace {

template <class M>
bool has_queue(const eng::World& world) {
  return world.has_resource<eng::Messages<M>>();
}

}  // namespace

std::string hitmarker_capture_name(std::uint32_t e) {
  return fmt::format("{}_{}.png", e < 7 ? "hit" : "kil", e % 7);
}
float hitmarker_capture_delay(std::uint32_t e) {
  static constexpr std::array<float, 7> kDelays = {0, 0.017f, 0.035f, 0.06f, 0.1f, 0.2f, 0.4f};
  return kDelays[e % 7];
}

void hud_hitmarker_test(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::uint32_t& e = world.local<std::uint32_t>();
  if (e < 14) {
    const std::filesystem::path folder = base::env_text("TARNWICK_HITMARKERTEST").value_or("");
    const bool kill = e >= 7;
    const float start = kill ? 8.0f : 6.0f;
    auto& hud = world.resource_mut<::ui::hud::HudState>();
    // Only a group's first capture sets the marker off, and only while the last hit is older than
    // the group's start; once the hit is stamped with the present time, this no longer holds.
    if (e % 7 == 0 && now >= start && start > hud.hit_time) {
      hud.hit_time = hud.hit_start_time = now;
      if (kill) {
        hud.kill_time = now;
        // Kills less than 1.75 s apart add up: with 10 points from a kill at 7.0 s, one at 8.0 s
        // shows 20. Otherwise the count starts again at 10.
        hud.kill_points = now - hud.kill_chain_time < 1.75f ? hud.kill_points + 10 : 10;
        hud.kill_chain_time = now;
      }
    }
    // Comparing with the start keeps the kill's pictures from being timed by the hit at 6 s. A
    // slow frame takes a picture late but does not skip it.
    if (start <= hud.hit_time && now - hud.hit_time >= hitmarker_capture_delay(e)) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (has_queue<eng::ScreenshotRequest>(world))
        world.send(eng::ScreenshotRequest{folder / hitmarker_capture_name(e), {}});
      ++e;
    }
  }
  // The last picture is due no sooner than 8.4 s, so the exit does not come in the same moment as
  // its request on a normal run.
  if (e >= 14 && now > 9) world.send(eng::AppExit::success());
}

void HitmarkerRunPlugin::build(eng::App& app) {
  // After the airstrike map's click, where it ran among the HUD's systems.
  if (!base::env_text("TARNWICK_HITMARKERTEST")) return;
  // The script shoots from the spawn and photographs the marker: no class menu covers it.
  harness::skip_spawn_class_menu(app);
  app.add_systems(eng::Update, hud_hitmarker_test)
      .in_set(state::Step::Players)
      .after(::ui::hud::HudOrder::AirstrikeMapClick)
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness::hud
