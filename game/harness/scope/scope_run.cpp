/*
 * Runs a timed script that photographs the scope in two styles and then ends the program. The
 * plugin stores the folder from the environment as the ScopeTest resource and registers
 * scope_test_script, which runs in a match while the UI records are present. On each run the
 * script puts back the held view, movement and aim, then moves through five stages whose number
 * lives in its system-local state.
 */
#include "game/harness/scope/scope_run.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/laptop_screen/laptop_screen.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace harness::scope {
namespace {

bool ui_exists(const eng::World& world) { return ::ui::ui_records_present(world); }
bool scope_test_on(const eng::World& world) { return world.try_resource<ScopeTest>() != nullptr; }

// Holds the local player still and aiming, switches the style and takes
// the two screenshots.
struct ScopeTestState {
  std::uint32_t stage = 0;
  std::optional<movement::ViewAngles> held;
};

}  // namespace

void scope_test_script(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (now < 6.0f) return;
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, weapons::WeaponInput>{})) pawn = e, ++pawns;
  // With no local pawn, or more than one, the frame is skipped and the stage stays where it is.
  if (pawns != 1) return;
  ScopeTestState& st = world.local<ScopeTestState>();
  if (const auto* angles = world.get<movement::ViewAngles>(*pawn)) {
    // The first view seen is the one held, so both pictures are framed alike.
    if (!st.held) st.held = *angles;
    if (!(*angles == *st.held)) world.insert(*pawn, *st.held);
  }
  // This and the aim below replace what was read from the player's input, so the system has to run
  // after InputSet::Read.
  if (world.get<movement::MoveInput>(*pawn)) world.insert(*pawn, movement::MoveInput{0, 0, 1, 0, 0, false, false});
  if (auto* in = world.get_mut<weapons::WeaponInput>(*pawn)) in->aim = true;
  const std::string folder = world.resource<ScopeTest>().folder;
  auto shot = [&](const char* name) {
    std::error_code ec;
    // An error here is dropped and the screenshot is requested regardless.
    std::filesystem::create_directories(folder, ec);
    world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / name, {}});
  };
  // The second at which each stage falls due. A style gets 3 s and then 1.7 s on screen before its
  // picture, and the exit comes half a second after the last request.
  static constexpr float kAt[5] = {6.0f, 9.0f, 9.3f, 11.0f, 11.5f};
  // The bound is tested first, so kAt is not indexed at 5 if frames follow the exit request. A
  // call runs at most one stage: with a first call at 10 s, stages 0 to 2 run on successive calls
  // and stage 3 waits for 11 s.
  if (st.stage >= 5 || now < kAt[st.stage]) return;
  switch (st.stage) {
    case 0: {
      ::ui::dvar_set(world.resource_mut<::ui::MenuCore>(), world.resource_mut<::ui::StatsStore>(), "cg_scopestyle",
                     "classic");
      break;
    }
    case 1: shot("classic.png"); break;
    case 2: {
      ::ui::dvar_set(world.resource_mut<::ui::MenuCore>(), world.resource_mut<::ui::StatsStore>(), "cg_scopestyle",
                     "lens");
      break;
    }
    case 3: shot("lens.png"); break;
    case 4: world.send(eng::AppExit::success()); break;
  }
  ++st.stage;
}


void ScopeRunPlugin::build(eng::App& app) {
  if (auto folder = base::env_text("TARNWICK_SCOPETEST")) {
    app.insert_resource(ScopeTest{*folder});
    // The script aims down the scope of the gun the start gave and photographs it.
    harness::skip_spawn_class_menu(app);
    // After the laptop screen's target pick, where the UI's systems had it.
    app.add_systems(eng::Update, scope_test_script)
        .in_set(state::Step::Streaks)
        .after(player::InputSet::Read)
        .after(::ui::laptop_screen::LaptopScreenOrder::LaptopTargetPick)
        .run_if(eng::and_(eng::in_state(GameState::InGame), eng::and_(ui_exists, scope_test_on)));
  }
}

}  // namespace harness::scope
