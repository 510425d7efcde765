/*
 * Plays a fixed timetable on the player's key, mouse buttons and pitch, requests a screenshot at
 * each stage and then ends the app. The plugin adds the folder resource and the system together,
 * and the system runs after the frame's input update, so its presses and releases stand over the
 * real ones. Times are the app clock's elapsed seconds, not seconds since the match began.
 */
#include "game/harness/explosives/equip_run.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/message.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/explosives/explosives.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/phase.hpp"

namespace harness::explosives {
namespace {

struct Stage {
  float time;
  const char* name;
};
// Times must ascend, because equip_test waits for one entry at a time and never looks ahead.
constexpr Stage kStages[] = {{5.4f, "before"}, {6.6f, "equipped"}, {7.15f, "fired"},
                             {7.6f, "flight"}, {9.12f, "detonated"}, {10.5f, "after"}};

struct EquipState {
  std::size_t stage = 0;
};

template <class T>
void hold(eng::ButtonInput<T>& input, T button, bool down) {
  if (down) input.press(button);
  else input.release(button);
}

}  // namespace

void equip_test(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  const std::string folder = world.resource<EquipTest>().folder;
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>())
    hold(*keys, eng::KeyCode::Digit3, t >= 5.5f && t < 5.6f);
  // With c4_mp the right button comes first, at 7.0 s, and the left at 9.0 s; other equipment
  // takes them the other way round.
  const bool c4 = base::env_text("TARNWICK_INVENTORY") == std::optional<std::string>("c4_mp");
  if (auto* mouse = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) {
    const eng::MouseButton first = c4 ? eng::MouseButton::right() : eng::MouseButton::left();
    const eng::MouseButton second = c4 ? eng::MouseButton::left() : eng::MouseButton::right();
    hold(*mouse, first, t >= 7.0f && t < 7.1f);
    hold(*mouse, second, t >= 9.0f && t < 9.1f);
  }
  // Pitch is in radians and is written again each frame, so nothing else can move it for long
  // until just after the first press at 7.0 s.
  if (t >= 5.0f && t < 7.2f)
    for (auto [e, view] : world.query<eng::Mut<movement::ViewAngles>>(eng::With<movement::LocalPlayer>{}))
      view.pitch = -0.3f;
  auto& state = world.local<EquipState>();
  if (state.stage < std::size(kStages)) {
    // At most one stage passes per frame: after a long stall the overdue shots follow on
    // successive frames, and the exit waits until the table is used up.
    if (t >= kStages[state.stage].time) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
        world.send(eng::ScreenshotRequest{
            std::filesystem::path(folder) / fmt::format("equip_{}_{}.png", state.stage, kStages[state.stage].name), {}});
      ++state.stage;
    }
  } else if (t > 11.5f) {
    world.send(eng::AppExit::success());
  }
}

void EquipRunPlugin::build(eng::App& app) {
  if (auto folder = base::env_text("TARNWICK_EQUIPTEST")) {
    app.insert_resource(EquipTest{*folder, true});
    // The script plants from the spawn with the class it was given.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::PreUpdate, equip_test).after(eng::InputSystems::Update).in_set(state::Step::Players);
  }
}

}  // namespace harness::explosives
