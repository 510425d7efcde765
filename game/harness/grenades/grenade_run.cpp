/*
 * Plays a scripted throw by the local player and photographs it. One system runs each frame of a
 * running match: it writes the grenade buttons and the view pitch from the elapsed time, then asks
 * for at most one picture. A stage counter kept with the system orders the pictures: six are due
 * at fixed times, two follow the blast, and then the program exits. The system runs after the
 * player's input is read and before the throw, so the buttons written here are the ones the throw
 * sees.
 */
#include "game/harness/grenades/grenade_run.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/app.hpp"
#include "engine/core/message.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/core/state.hpp"
#include "game/grenades/grenades.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::grenades {
namespace {

// Stages 0 to 5 index kStages, 6 is the blast, 7 the picture after it, and from 8 on the run
// exits. The start is empty until the blast has been noticed.
struct HarnessState {
  std::uint32_t stage = 0;
  std::optional<float> start;
  bool by_smoke = false;
};

struct Stage {
  float time;
  const char* label;
};
constexpr Stage kStages[] = {{5.8f, "ready"}, {6.12f, "drop"}, {6.5f, "pin"},
                             {6.85f, "cook"}, {7.05f, "throw"}, {7.6f, "raise"}};

// Saves the window as "grenade_<stage>_<label>.png" in the test folder.
void grenade_test_shot(eng::World& world, const std::string& folder, std::uint32_t& stage, std::string_view label) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Without a renderer's queue no request is sent, but the stage still advances, so the run
  // reaches its exit either way.
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("grenade_{}_{}.png", stage, label), {}});
  ++stage;
}

}  // namespace

void grenade_test(eng::World& world) {
  const float t = world.resource<eng::Time>().elapsed_secs();
  const std::string folder = world.resource<::grenades::GrenadeTest>().folder;
  auto& state = world.local<HarnessState>();
  std::optional<eng::Entity> pawn;
  int locals = 0;
  for (auto [e, local] : world.query<const movement::LocalPlayer>()) {
    pawn = e;
    ++locals;
  }
  // The count is tested first: with no local player the optional is empty and must not be
  // dereferenced.
  if (locals != 1 || !world.has<::grenades::GrenadeInput>(*pawn)) return;

  const auto special = base::env_text("TARNWICK_GRENADETEST_SPECIAL");
  // The special is written again each frame until just before the button goes down at 6.0 s, so a
  // loadout handed out earlier does not replace it. Any value other than "smoke" or "stun" gives a
  // flash.
  if (special && t < 5.9f)
    if (::grenades::Grenades* g = world.get_mut<::grenades::Grenades>(*pawn)) {
      ::grenades::GrenadeKind kind = ::grenades::GrenadeKind::Flash;
      if (*special == "smoke") kind = ::grenades::GrenadeKind::Smoke;
      else if (*special == "stun") kind = ::grenades::GrenadeKind::Stun;
      g->special_kind = static_cast<std::uint8_t>(kind);
      g->specials = 1;
    }
  // The hold spans the drop, pin and cook pictures (6.12, 6.5 and 6.85 s); letting go at 6.9 s is
  // the throw, pictured at 7.05 s.
  const bool held = t >= 6.0f && t < 6.9f;
  ::grenades::GrenadeInput input{held && !special, held && special.has_value()};
  world.set_if_changed(*pawn, input);
  if (t >= 5.5f && t < 6.9f)
    if (auto* view = world.get_mut<movement::ViewAngles>(*pawn)) {
      // This pitch also stands when the variable's text is not a number.
      float pitch = -0.25f;
      if (auto text = base::env_text("TARNWICK_GRENADETEST_PITCH"))
        if (auto v = base::parse_f32(*text)) pitch = *v;
      view->pitch = pitch;
    }

  if (state.stage < 6) {
    // One picture a frame: a match first seen at 6.6 s takes ready, drop and pin on three frames
    // in a row.
    if (t >= kStages[state.stage].time) grenade_test_shot(world, folder, state.stage, kStages[state.stage].label);
    return;
  }
  if (!(t > 8.0f)) return;
  if (!state.start) {
    bool any = false, smoking = false;
    for (auto [e, g] : world.query<const combat::LiveGrenade>()) {
      any = true;
      // A smoke grenade counts from the moment it goes off, while it is still live; without one
      // gone off, the clock starts once no live grenade is left.
      if (g.kind == static_cast<std::uint8_t>(::grenades::GrenadeKind::Smoke) && g.went_off) smoking = true;
    }
    if (any && smoking) {
      state.start = t;
      state.by_smoke = true;
    } else if (!any) {
      state.start = t;
    }
    if (!state.start) return;
  }
  // With a smoke noticed at 9.0 s the blast picture comes after 12.0 s and the last after 13.5 s;
  // otherwise the waits are 0.12 s and 1.62 s.
  const float wait = state.by_smoke ? 3.0f : 0.12f;
  const float s = t - *state.start;
  if (state.stage == 6) {
    if (s > wait) grenade_test_shot(world, folder, state.stage, "blast");
  } else if (state.stage == 7) {
    if (s > wait + 1.5f) grenade_test_shot(world, folder, state.stage, "after");
  } else {
    world.send(eng::AppExit::success());
  }
}

void GrenadeRunPlugin::build(eng::App& app) {
  if (auto folder = base::env_text("TARNWICK_GRENADETEST")) {
    app.insert_resource(::grenades::GrenadeTest{*folder});
    // The script throws from the spawn with the class it was given.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, grenade_test)
        .before(::grenades::GrenadeSet::Throw)
        .after(player::InputSet::Read)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Players);
  }
}

}  // namespace harness::grenades
