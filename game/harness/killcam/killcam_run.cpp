#include "game/harness/killcam/killcam_run.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bots/bots.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/replay.hpp"
#include "game/modes/order_set.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness::killcam {
namespace {

std::optional<eng::Entity> local_pawn(const eng::World& world) {
  for (auto [e, pawn] : world.query<combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

}  // namespace

void killcam_test_walk(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  if (now < 3.0f || now >= 8.0f) return;
  std::optional<eng::Entity> me;
  for (auto [e, input, view] : world.query<movement::MoveInput, movement::ViewAngles>(eng::With<movement::LocalPlayer>{}))
    me = e;
  if (!me) return;
  auto* input = world.get_mut<movement::MoveInput>(*me);
  input->forward = 1.0f;
  input->jump = std::fmod(now, 1.5f) < 0.1f;
  world.get_mut<movement::ViewAngles>(*me)->yaw += 0.7f * time.delta_secs();
}

void killcam_test_script(eng::World& world) {
  struct Run {
    std::uint32_t step = 0;
    std::optional<float> seen;
    std::optional<float> killed_at;
    bool death_view_taken = false;
    bool asked_final = false;
    bool said_waiting = false;
    std::string_view waiting_for;
    harness::PawnWait pawn_wait;
  };
  auto& run = world.local<Run>();
  const auto* test = world.try_resource<KillcamTest>();
  if (!test) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const float kill_due = test->ads ? 12.0f : 8.0f;
  const auto me = local_pawn(world);
  // A run with no local pawn (a spectated match) ends after the harnesses'
  // bounded wait instead of waiting for ever.
  if (run.step == 0 &&
      harness::pawn_wait_step(run.pawn_wait, now, me ? 1 : 0, kill_due) == harness::PawnWaitStep::GiveUp) {
    harness::end_without_pawn(world, "killcam test", 0, kill_due);
    run.step = 5;
    return;
  }
  if (!me) return;
  const bool showing = world.resource<::killcam::Killcam>().replay.has_value();
  // Without a window (a headless run) there is no picture to take; the
  // steps still follow one another.
  const bool drawn = !world.query<>(eng::With<eng::PrimaryWindow>{}).empty();
  auto photograph = [&](std::string_view label, const std::string& file) {
    eng::log::info("killcam test: {} picture at {:.1f} s{}", label, now, drawn ? "" : " (no window: not taken)");
    if (drawn) {
      std::error_code ec;
      std::filesystem::create_directories(test->folder, ec);
      world.send(eng::ScreenshotRequest{std::filesystem::path(test->folder) / file, {}});
    }
  };
  auto screenshot = [&](std::string_view label) {
    photograph(label, fmt::format("killcam_{}_{}.png", run.step, label));
    ++run.step;
  };
  auto wait_note = [&](std::string_view what) {
    if (!run.said_waiting) eng::log::info("killcam test: the kill waits: {}", what);
    run.said_waiting = true;
    run.waiting_for = what;
  };
  if (run.step == 1 && !run.seen && test->final_killcam && !run.asked_final) {
    // Ending the match is the match flow's; the final killcam is asked for
    // as at a round end.
    ::killcam::request_final_killcam(world, now);
    run.asked_final = true;
  }
  if (run.step == 0 && now >= kill_due) {
    if (world.has<player::AwaitingClass>(*me) && !drawn) {
      // A class menu opened by something other than the spawn holds the
      // player until a class is chosen, and a run without a window has
      // nobody to choose one.
      eng::log::error(
          "killcam test: the local player is held at the class menu, which nobody answers without a window: "
          "no kill to replay (run it on an install without class menus)");
      world.send(eng::AppExit::error());
      run.step = 5;
      return;
    }
    if (world.has<player::AwaitingClass>(*me)) wait_note("the local player has no class yet");
    else if (world.has<movement::Dead>(*me)) wait_note("the local player is dead");
  }
  if (run.step == 0 && now >= kill_due && !world.has<movement::Dead>(*me)) {
    // A copy: a walk's first run may reorder the storages it walks.
    const combat::Pawn mine = *world.get<combat::Pawn>(*me);
    std::optional<eng::Entity> killer;
    for (auto [e, pawn, state] : world.query<combat::Pawn, weapons::WeaponState>()) {
      if (killer || e == *me || combat::same_side(mine, pawn, combat::match_mode(world))) continue;
      if (test->ads && state.ads < 0.99f) continue;
      killer = e;
    }
    if (killer) {
      const auto* state = world.get<weapons::WeaponState>(*killer);
      const std::string weapon = state && state->stats ? state->stats->name : std::string();
      eng::log::info("killcam test: {} kills the local player at {:.1f} s", world.get<combat::Pawn>(*killer)->name, now);
      world.send(combat::Damage{*me, weapon, *killer, 500.0f, combat::HitLocation::Torso});
      run.step = 1;
      run.killed_at = now;
    } else {
      wait_note(test->ads ? "no enemy aims down its sights" : "no enemy");
    }
  }
  // A kill that cannot come (no enemy, none that aims, a player who stays
  // dead) ends the run with an error once the wait is over.
  if (run.step == 0 && now >= kill_due + kKillWaitSecs) {
    eng::log::error("killcam test: no kill {:.0f} s after {:.0f} s ({}): no kill to replay", kKillWaitSecs, kill_due,
                    run.waiting_for.empty() ? std::string_view("no local player") : run.waiting_for);
    world.send(eng::AppExit::error());
    run.step = 5;
    return;
  }
  // The replay of the script's own kill, not of one the bots made before it.
  if (showing && !run.seen && run.step >= 1) {
    run.seen = now;
    eng::log::info("killcam test: the replay shows at {:.1f} s", now);
  }
  // The death view the player sees before the replay, once the camera has
  // come down to the body.
  if (run.step == 1 && !run.seen && run.killed_at && !run.death_view_taken && now >= *run.killed_at + 0.6f &&
      world.has<movement::Dead>(*me)) {
    run.death_view_taken = true;
    photograph("dead", "killcam_0_dead.png");
  }
  // Where the killcam is off (hardcore, split screen) no replay comes: the
  // death view is photographed once more as the player still lies there, and
  // the run ends.
  if (run.step == 1 && !run.seen && run.death_view_taken && now >= *run.killed_at + 4.0f &&
      !::killcam::killcam_busy(world)) {
    eng::log::info("killcam test: no replay comes (the killcam is off)");
    photograph("still", "killcam_0_still.png");
    eng::log::info("killcam test: done at {:.1f} s", now);
    world.send(eng::AppExit::success());
    run.step = 5;
    return;
  }
  if (!run.seen) return;
  const float s = *run.seen;
  if (run.step == 1 && now >= s + 1.0f) screenshot("early");
  else if (run.step == 2 && now >= s + 3.5f) screenshot("late");
  else if (run.step == 3 && !showing && now >= ::killcam::killcam_finish_time(world) + 1.2f) screenshot("after");
  else if (run.step == 4 && now >= s + 10.0f) {
    eng::log::info("killcam test: done at {:.1f} s", now);
    world.send(eng::AppExit::success());
    run.step = 5;
  }
}

void KillcamRunPlugin::build(eng::App& app) {
  if (base::env_present("TARNWICK_KILLCAMTEST_ORBIT")) app.insert_resource(::killcam::ReplayOrbit{});
  if (!base::env_present("TARNWICK_KILLCAMTEST")) return;
  app.insert_resource(KillcamTest{base::env_text("TARNWICK_KILLCAMTEST").value_or(std::string()),
                                  base::env_present("TARNWICK_KILLCAMTEST_FINAL"),
                                  base::env_present("TARNWICK_KILLCAMTEST_ADS")});
  app.insert_resource(::killcam::ReplayLog{});
  // The script walks and kills the player from its spawn and photographs the
  // replay: no class menu holds the player or covers the pictures.
  harness::skip_spawn_class_menu(app);
  // Before the mission's ticked chain and the bipod, which touch the pawns
  // and guns it reads, where the script ran.
  // The script's damage reaches the bots' decisions and cover and the pad's
  // rumble in its own frame, where it ran.
  app.add_systems(eng::Update, killcam_test_script)
      .in_set(state::Step::Network)
      .before(gamepad::GamepadOrder::PadRumble)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, ::killcam::Killcam, ::killcam::KillcamBusy,
             harness::killcam::KillcamTest, weapons::WeaponState>()
      .writes<::killcam::FinalKillcamRequest>()
      .sends<combat::Damage, eng::AppExit>();
  // The walk presses after the input is read and before the objectives'
  // use input and everything after it that changes the same input.
  app.add_systems(eng::Update, killcam_test_walk)
      .in_set(state::Step::Players)
      .after(player::InputSet::Read)
      .before(modes::ModesOrder::UseObjectiveInput)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time>()
      .writes<movement::MoveInput, movement::ViewAngles>();
}

}  // namespace harness::killcam
