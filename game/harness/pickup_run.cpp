// The scripted drop-and-swap run (TARNWICK_PICKUPTEST): a pawn killed in
// front of the local player, the ground and the hint reported, use pressed,
// the result reported, two screenshots, then the program ends.
#include "game/harness/pickup_run.hpp"

#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pose_history.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace pickups {
namespace {

constexpr float kRunStart = 16.0f;
constexpr float kVictimDistance = 1.778f;  // 70 in

void pickup_screenshot(eng::World& world, const std::string& folder, std::string_view label) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("pickup_{}.png", label), {}});
}

std::string hint_text(const PickupHint* hint) {
  if (!hint || !hint->name) return "None";
  return fmt::format("Some({})", base::debug_quote(*hint->name));
}

}  // namespace

void pickup_test_run(eng::World& world) {
  struct Run {
    std::uint32_t phase = 0;
    float phase_time = 0.0f;
  };
  auto& run = world.local<Run>();
  const auto folder = base::env_text("TARNWICK_PICKUPTEST");
  if (!base::env_present("TARNWICK_PICKUPTEST")) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  eng::Commands cmds = world.commands();
  if (run.phase >= 1)
    for (auto [e, dead] : world.query<eng::Mut<combat::Dead>>()) dead.respawn_at = std::numeric_limits<float>::infinity();

  std::vector<eng::Entity> locals;
  for (auto [e, local] : world.query<player::LocalPlayer>()) locals.push_back(e);
  // Without its one local pawn the run waits, but only so long.
  if (autoshot::pawn_wait_from_first_frame(world, world.local<autoshot::PawnWait>(), "pickup test", now, locals.size()) !=
      autoshot::PawnWaitStep::Go)
    return;
  const eng::Entity me = locals[0];
  cmds.entity(me).insert(combat::DamageScale{0.0f});
  const auto* tf = world.get<eng::Transform>(me);
  const auto* mover = world.get<movement::Mover>(me);
  const auto* state = world.get<weapons::WeaponState>(me);
  if (!tf || !mover || !state) return;
  auto holding = [&] { return state->stats ? state->stats->name : std::string(); };
  auto ground = [&](bool long_form) {
    std::vector<std::string> out;
    // Copies: a walk's first run may reorder the storages it walks.
    const glm::vec3 at = tf->translation;
    const float eye_height = mover->eye_height;
    for (auto [e, p, ptf] : world.query<Pickup, eng::Transform>()) {
      const std::string name = p.weapon ? p.weapon->name : std::string();
      if (long_form)
        out.push_back(
            combat::pickup_hint_line(at, eye_height, {name, p.entry.spec, p.clip, p.reserve, ptf.translation}));
      else
        out.push_back(ground_weapon_label(p));
    }
    std::vector<std::string> quoted;
    for (const auto& s : out) quoted.push_back(base::debug_quote(s));
    return fmt::format("[{}]", fmt::join(quoted, ", "));
  };
  const float since = now - run.phase_time;
  const std::string dir = folder.value_or(std::string());
  switch (run.phase) {
    case 0: {
      if (now < kRunStart) return;
      std::optional<eng::Entity> victim;
      for (auto [e, pawn] : world.query<combat::Pawn>())
        if (e != me && !victim) victim = e;
      if (!victim) return;
      const auto* view = world.get<movement::ViewAngles>(me);
      const float yaw = view ? view->yaw : 0.0f;
      if (auto* vtf = world.get_mut<eng::Transform>(*victim))
        vtf->translation = tf->translation + kVictimDistance * glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw));
      // A shot to the head: a death even when the bot's class has last stand.
      world.send(combat::Damage{*victim, "m16_mp", me, 1000.0f, combat::HitLocation::Head});
      eng::log::info("pickup test: holding {}, killed {}", holding(), *victim);
      break;
    }
    case 1:
      if (since < 2.5f) return;
      eng::log::info("pickup test: dropped {}, hint {}", ground(true), hint_text(world.get<PickupHint>(me)));
      pickup_screenshot(world, dir, "1_hint");
      break;
    case 2:
      if (since < 0.5f) return;
      if (auto* input = world.get_mut<PickupInput>(me)) input->pressed = true;
      break;
    case 3:
      if (since < 1.5f) return;
      eng::log::info("pickup test: now holding {} {}+{}, on the ground {}", holding(), state->clip, state->reserve,
                     ground(false));
      pickup_screenshot(world, dir, "2_swapped");
      break;
    case 4:
      if (since < 1.0f) return;
      world.send(eng::AppExit::success());
      break;
    default:
      return;
  }
  ++run.phase;
  run.phase_time = now;
}

void PickupRunPlugin::build(eng::App& app) {
  if (!base::env_present("TARNWICK_PICKUPTEST")) return;
  app.add_systems(eng::Update, pickup_test_run)
      .after(pickup_attach_inputs)
      .before(pickup_swap)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Phase::Input);
}

}  // namespace pickups
