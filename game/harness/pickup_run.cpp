// The scripted drop-and-swap run (TARNWICK_PICKUPTEST): a pawn killed in
// front of the local player, the ground and the hint reported once the drop
// shows in the hint, use pressed until the weapon in hand changes, the
// result reported once the old weapon lies on the ground, two screenshots,
// then the program ends. Each step waits on the match itself, never on a
// time, and the run gives up with an error line when a step never comes.
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/pickup_run.hpp"

#include <filesystem>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pose_history.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/harness/swap_gun.hpp"
#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/order_set.hpp"
#include "game/pickups/pickup.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness {
namespace {

constexpr float kVictimDistance = 1.778f;  // 70 in
constexpr float kGiveUp = 60.0f;           // program seconds after the first frame

void pickup_screenshot(eng::World& world, const std::string& folder, std::string_view label) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("pickup_{}.png", label), {}});
}

std::string hint_text(const pickups::PickupHint* hint) {
  if (!hint || !hint->name) return "None";
  return fmt::format("Some({})", base::debug_quote(*hint->name));
}

std::string held_name(const eng::World& world, eng::Entity e) {
  const auto* s = world.get<weapons::WeaponState>(e);
  return s && s->stats ? s->stats->name : std::string();
}

}  // namespace

void pickup_test_run(eng::World& world) {
  struct Run {
    std::uint32_t phase = 0;
    float phase_time = 0.0f;
    float started = -1.0f;  // the first frame in the match
    std::uint32_t step_frames = 0;
    std::optional<eng::Entity> victim;
    std::string held_before;
  };
  auto& run = world.local<Run>();
  const auto folder = base::env_text("TARNWICK_PICKUPTEST");
  if (!base::env_present("TARNWICK_PICKUPTEST")) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (run.started < 0.0f) run.started = now;
  eng::Commands cmds = world.commands();
  if (run.phase >= 1)
    for (auto [e, dead] : world.query<eng::Mut<movement::Dead>>()) dead.respawn_at = std::numeric_limits<float>::infinity();

  std::vector<eng::Entity> locals;
  for (auto [e, local] : world.query<movement::LocalPlayer>()) locals.push_back(e);
  // Without its one local pawn the run waits, but only so long.
  if (harness::pawn_wait_from_first_frame(world, world.local<harness::PawnWait>(), "pickup test", now, locals.size()) !=
      harness::PawnWaitStep::Go)
    return;
  const eng::Entity me = locals[0];
  auto ground_names = [&] {
    std::vector<std::string> out;
    for (auto [e, p] : world.query<const pickups::Pickup>()) out.push_back(pickups::ground_weapon_label(p));
    return out;
  };
  if (now - run.started > kGiveUp && run.phase < 5) {
    eng::log::error("pickup test: gave up at step {}; on the ground [{}]", run.phase, fmt::join(ground_names(), ", "));
    world.send(eng::AppExit::error());
    run.phase = 6;
    return;
  }
  cmds.entity(me).insert(combat::DamageScale{0.0f});
  const auto* tf = world.get<eng::Transform>(me);
  const auto* mover = world.get<movement::Mover>(me);
  const auto* state = world.get<weapons::WeaponState>(me);
  if (!tf || !mover || !state) return;
  auto holding = [&] { return held_name(world, me); };
  auto ground = [&](bool long_form) {
    std::vector<std::string> out;
    // Copies: a walk's first run may reorder the storages it walks.
    const glm::vec3 at = tf->translation;
    const float eye_height = mover->eye_height;
    for (auto [e, p, ptf] : world.query<pickups::Pickup, eng::Transform>()) {
      const std::string name = p.weapon ? p.weapon->name : std::string();
      if (long_form)
        out.push_back(
            combat::pickup_hint_line(at, eye_height, {name, p.entry.spec, p.clip, p.reserve, ptf.translation}));
      else
        out.push_back(pickups::ground_weapon_label(p));
    }
    std::vector<std::string> quoted;
    for (const auto& s : out) quoted.push_back(base::debug_quote(s));
    return fmt::format("[{}]", fmt::join(quoted, ", "));
  };
  auto place_victim = [&] {
    const auto* view = world.get<movement::ViewAngles>(me);
    const float yaw = view ? view->yaw : 0.0f;
    if (auto* vtf = world.get_mut<eng::Transform>(*run.victim))
      vtf->translation = tf->translation + kVictimDistance * glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw));
  };
  const float since = now - run.phase_time;
  const std::string dir = folder.value_or(std::string());
  switch (run.phase) {
    case 0: {
      // Late enough in the match that the dead drop their weapons, with a
      // living enemy to kill.
      const std::optional<float> start = combat::match_start_time(world);
      if (!start || now - *start < pickups::kNoDropsAfterStart) return;
      for (auto [e, pawn] : world.query<combat::Pawn>(eng::Without<movement::Dead>{}))
        if (e != me && !run.victim) run.victim = e;
      if (!run.victim) return;
      place_victim();
      // The enemy's gun in hand is one the player does not carry, loaded in
      // full (an empty gun is not dropped), so that its drop can be swapped
      // for: set the frame before the kill, so that the drop remembers it.
      harness::hand_victim_a_gun_the_player_lacks(world, me, *run.victim, now);
      break;
    }
    case 1:
      if (!world.is_alive(*run.victim)) {
        eng::log::error("pickup test: the enemy {} went before the kill", *run.victim);
        world.send(eng::AppExit::error());
        run.phase = 6;
        return;
      }
      place_victim();
      // A shot to the head: a death even when the bot's class has last stand.
      world.send(combat::Damage{*run.victim, "m16_mp", me, 1000.0f, combat::HitLocation::Head});
      eng::log::info("pickup test: holding {}, killed {}", holding(), *run.victim);
      run.held_before = holding();
      break;
    case 2: {
      // The enemy's weapon on the ground and named by the player's hint.
      bool dropped = false;
      for (auto [e, p] : world.query<const pickups::Pickup>())
        if (p.dropped_by && *p.dropped_by == *run.victim) dropped = true;
      const auto* hint = world.get<pickups::PickupHint>(me);
      if (!dropped || !hint || !hint->name) return;
      eng::log::info("pickup test: dropped {}, hint {}", ground(true), hint_text(hint));
      pickup_screenshot(world, dir, "1_hint");
      break;
    }
    case 3:
      // Use pressed and let go on every other frame until the weapon in
      // hand changes: a press on a frame that could not swap (the gun still
      // falling, the hands busy) is followed by another.
      if (holding() == run.held_before) {
        if (run.step_frames++ % 2 == 0)
          if (auto* input = world.get_mut<pickups::PickupInput>(me)) input->pressed = true;
        return;
      }
      break;
    case 4: {
      // The weapon given up lies where the taken one lay.
      bool left = false;
      for (auto [e, p] : world.query<const pickups::Pickup>())
        if (p.weapon && p.weapon->name == run.held_before) left = true;
      if (!left) return;
      eng::log::info("pickup test: now holding {} {}+{}, on the ground {}", holding(), state->clip, state->reserve,
                     ground(false));
      pickup_screenshot(world, dir, "2_swapped");
      break;
    }
    case 5:
      // Time for the last screenshot to be written where a window renders.
      if (since < 1.0f) return;
      eng::log::info("pickup test: done");
      world.send(eng::AppExit::success());
      break;
    default:
      return;
  }
  ++run.phase;
  run.phase_time = now;
  run.step_frames = 0;
}

void PickupRunPlugin::build(eng::App& app) {
  if (!base::env_present("TARNWICK_PICKUPTEST")) return;
  // The script kills a bot from the spawn and swaps for its gun: no class menu holds the player.
  harness::skip_spawn_class_menu(app);
  // Between the pickups' own steps, which react to the frame's play: the
  // press it sets is taken by this frame's swap.
  app.add_systems(eng::Update, pickup_test_run)
      .after(pickups::PickupsOrder::PickupAttachInputs)
      .before(pickups::PickupsOrder::PickupSwap)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Effects);
}

}  // namespace harness
