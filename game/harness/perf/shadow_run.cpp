/*
 * Photographs three cascade layouts from one fixed spot on a timetable read off the app clock. The
 * plugin registers the system only when the folder variable is set; the system then pins the
 * player each frame and, from 6 s on, derives layout and heading from the elapsed time. A step
 * counter kept between frames makes each layout change and each screenshot request happen once,
 * and from 15 s the exit is sent.
 */
#include "game/harness/perf/shadow_run.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::perf {

// Three cascade layouts, three headings each, one screenshot per heading,
// then the end. The local player is held where it stood.
void shadow_cascade_test(eng::World& world) {
  struct Local {
    bool saved = false;
    float yaw = 0;
    glm::vec3 position{0};
    std::uint64_t step = 0;
  };
  struct Phase {
    const char* name;
    std::uint32_t cascades;
    float distance;
  };
  static constexpr Phase kPhases[] = {{"now", 4, 120.0f}, {"c2_120", 2, 120.0f}, {"c2_60", 2, 60.0f}};
  std::vector<eng::Entity> players;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, movement::ViewAngles, eng::Transform, movement::Mover>{}))
    players.push_back(e);
  if (players.size() != 1) return;
  const eng::Entity p = players.front();
  Local& local = world.local<Local>();
  // The starting yaw is kept so that each turn is measured from it; adding to the current yaw
  // would pile up from frame to frame.
  if (!local.saved) {
    local.saved = true;
    local.yaw = world.get<movement::ViewAngles>(p)->yaw;
    local.position = world.get<eng::Transform>(p)->translation;
  }
  world.get_mut<eng::Transform>(p)->translation = local.position;
  world.get_mut<movement::Mover>(p)->velocity = glm::vec3(0.0f);
  const float s = world.resource<eng::Time>().elapsed_secs() - 6.0f;
  // Has to come before the cast below: a negative float has no defined conversion to an unsigned
  // integer.
  if (s < 0) return;
  const auto phase = static_cast<std::uint64_t>(s / 3.0f);
  if (phase >= 3) {
    world.send(eng::AppExit::success());
    return;
  }
  const float u = s - 3.0f * static_cast<float>(phase);
  std::optional<float> turn;
  // Headings of 0, 120 and 240 degrees from the saved yaw, 0.6 s each. At 10.2 s on the clock s is
  // 4.2, phase 1 and u 1.2, so the second layout is seen at its first heading.
  if (u >= 0.7f && u < 1.3f) turn = 0.0f;
  else if (u >= 1.3f && u < 1.9f) turn = 2.0943952f;
  else if (u >= 1.9f && u < 2.5f) turn = 4.1887903f;
  if (turn) {
    auto* angles = world.get_mut<movement::ViewAngles>(p);
    angles->yaw = local.yaw + *turn;
    angles->pitch = -0.08726646f;
  }
  // Each phase owns four steps, 0 to 3 for the first and 4 to 7 for the second; once its four are
  // done, nothing more happens until the clock reaches the next phase.
  if (local.step / 4 != phase) return;
  const std::uint64_t k = local.step % 4;
  const Phase& ph = kPhases[phase];
  if (k == 0) {
    ++local.step;
    eng::render::CascadeSettings c;
    c.count = ph.cascades;
    c.min_distance = 0.1f;
    c.max_distance = ph.distance;
    c.first_cascade_far_bound = 12.0f;
    c.overlap_proportion = 0.2f;
    for (auto [e, light] : world.query<const eng::DirectionalLight>()) world.commands().insert(e, eng::CascadeShadowConfig{c});
  } else if (u >= static_cast<float>(k - 1) * 0.6f + 1.0f) {
    // Shots 1, 2 and 3 come due at u = 1.0, 1.6 and 2.2, about 0.3 s after their turns begin. Step
    // 0 is handled first, so the unsigned k - 1 cannot wrap.
    ++local.step;
    const std::filesystem::path dir = world.resource<ShadowTestDir>().path;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
      world.send(eng::ScreenshotRequest{dir / fmt::format("{}_{}.png", ph.name, k), {}});
  }
}

void ShadowTestPlugin::build(eng::App& app) {
  if (auto dir = base::env_text("TARNWICK_SHADOWTEST")) {
    app.insert_resource(ShadowTestDir{*dir});
    // The cascades are photographed from the player's eye: no class menu covers them.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, shadow_cascade_test)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Draw);
  }
}

}  // namespace harness::perf
