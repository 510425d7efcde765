#include "game/harness/split_swap_run.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/loadout/ground.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/pads/device/devices.hpp"
#include "game/pickups/pickup.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/weapons/state.hpp"

namespace harness {
namespace {

using B = eng::GamepadButton;
using gamepad::playstation::PadChange;

constexpr float kVictimDistance = 1.778f;  // 70 in
constexpr float kGiveUp = 60.0f;           // program seconds after the first frame

struct Run {
  std::vector<eng::Entity> pads;  // pads[k]: the pad of slot k (none for the keyboard)
  std::uint32_t phase = 0;
  float phase_time = 0.0f;
  float started = -1.0f;  // the first frame in the match
  std::optional<eng::Entity> victim;
  std::string held_before;
};

PadChange button(B b, bool on) { return {false, {}, b, on ? 1.0f : 0.0f}; }

void screenshot(eng::World& world, std::string_view label) {
  const auto folder = base::env_text("TARNWICK_SPLITSWAPTEST").value_or(std::string("."));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("splitswap_{}.png", label), {}});
}

std::optional<eng::Entity> slot_pawn(eng::World& world, std::uint64_t slot) {
  for (auto [e, ls, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>(eng::Without<combat::Dead>{}))
    if (ls.slot == slot) return e;
  return std::nullopt;
}

std::string held_name(const eng::World& world, eng::Entity e) {
  const auto* s = world.get<weapons::WeaponState>(e);
  return s && s->stats ? s->stats->name : std::string("none");
}

}  // namespace

void split_swap_test_run(eng::World& world) {
  Run& run = world.local<Run>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (run.started < 0.0f) run.started = now;
  const auto* players = world.try_resource<splitscreen::LocalPlayers>();
  if (!players || players->devices.size() < 2) return;
  // A made-up pad for every pad slot, then each slot given its own.
  if (run.pads.empty()) {
    for (std::size_t k = 0; k < players->devices.size(); ++k)
      run.pads.push_back(players->devices[k].kind == splitscreen::SlotDevice::Kind::KeyboardMouse
                             ? eng::Entity{}
                             : gamepad::spawn_virtual_gamepad(world, "Xbox Controller", 0x045E, 0x0B12));
    return;
  }
  {
    std::vector<splitscreen::SlotDevice> devices = players->devices;
    for (std::size_t k = 0; k < run.pads.size() && k < devices.size(); ++k)
      if (devices[k].kind != splitscreen::SlotDevice::Kind::KeyboardMouse)
        devices[k] = splitscreen::SlotDevice::with_pad(run.pads[k]);
    if (devices != players->devices) world.resource_mut<splitscreen::LocalPlayers>().devices = std::move(devices);
  }
  auto press = [&](B b, bool on) {
    if (run.pads.size() < 2) return;
    if (auto* pad = world.get_mut<eng::Gamepad>(run.pads[1])) gamepad::apply_pad_change(*pad, button(b, on));
  };
  auto next = [&] {
    ++run.phase;
    run.phase_time = now;
  };
  if (now - run.started > kGiveUp && run.phase < 6) {
    std::vector<std::string> ground;
    for (auto [e, p] : world.query<const pickups::Pickup>()) ground.push_back(p.weapon ? p.weapon->name : "none");
    eng::log::info("split swap test: gave up at step {}; on the ground [{}]", run.phase, fmt::join(ground, ", "));
    world.send(eng::AppExit::error());
    run.phase = 6;
    return;
  }
  // Once the steps begin, nobody respawns.
  if (run.phase >= 1)
    for (auto [e, dead] : world.query<eng::Mut<combat::Dead>>()) dead.respawn_at = std::numeric_limits<float>::infinity();
  const auto me = slot_pawn(world, 1);
  const auto* tf = me ? world.get<eng::Transform>(*me) : nullptr;
  const auto* view = me ? world.get<movement::ViewAngles>(*me) : nullptr;
  const auto* extra = world.try_resource<ui::hud::ExtraHuds>();
  const ui::hud::HudState* hud = extra && !extra->views.empty() ? &extra->views[0] : nullptr;
  switch (run.phase) {
    case 0: {
      // Both players and an enemy of theirs in play, late enough in the
      // match that the dead drop their weapons.
      const std::optional<float> start = combat::match_start_time(world);
      if (!start || now - *start < pickups::kNoDropsAfterStart) return;
      if (!me || !tf || !view || !slot_pawn(world, 0)) return;
      for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<combat::Dead>{}, eng::Without<splitscreen::LocalSlot>{}))
        if (!run.victim) run.victim = e;
      if (!run.victim) return;
      // The local players take no damage from here on.
      for (auto [e, ls, scale] : world.query<const splitscreen::LocalSlot, eng::Mut<combat::DamageScale>>()) scale.value = 0.0f;
      eng::log::info("split swap test: player 2 fires at {}", *run.victim);
      next();
      return;
    }
    case 1: {
      // The enemy held in front of player 2's eyes while player 2's right
      // trigger is pulled and let go in turns, until player 2's view shows a hit.
      if (!me || !tf || !view) return;
      if (auto* vtf = world.get_mut<eng::Transform>(*run.victim))
        vtf->translation = tf->translation + kVictimDistance * glm::vec3(-std::sin(view->yaw), 0.0f, -std::cos(view->yaw));
      // Player 2 looks at the middle of the enemy's body, whether it stands,
      // crouches or lies: a level look passes over a crouching bot this close.
      const auto* my_mover = world.get<movement::Mover>(*me);
      const auto* its_mover = world.get<movement::Mover>(*run.victim);
      if (my_mover && its_mover)
        if (auto* look = world.get_mut<movement::ViewAngles>(*me))
          look->pitch = std::atan2(movement::stance_center(its_mover->stance) - my_mover->eye_height,
                                   kVictimDistance);
      const bool pull = std::fmod(now - run.phase_time, 0.3f) < 0.15f;
      press(B::RightTrigger2, pull);
      if (!hud || !(hud->hit_time >= run.phase_time)) return;
      press(B::RightTrigger2, false);
      screenshot(world, "1_hit");
      // The enemy's gun in hand is one player 2 does not carry, so that its
      // drop can be swapped for: one of the enemy's own, the frame before
      // the kill, so that the drop remembers it.
      std::set<const weapons::WeaponStats*> carried;
      loadout::Loadout* kit = nullptr;
      weapons::WeaponState* live = nullptr;
      for (auto [e, k, w] : world.query<eng::Mut<loadout::Loadout>, eng::Mut<weapons::WeaponState>>())
        if (e == *me) {
          for (const loadout::HeldWeapon& h : loadout::loadout_held_weapons(k, w)) carried.insert(h.stats.get());
        } else if (e == *run.victim) {
          kit = &k;
          live = &w;
        }
      // Loaded in full: a gun emptied in the fight is not dropped.
      if (kit && live)
        for (std::size_t i = 0; i < kit->weapons.size() && i < kit->stats.size(); ++i)
          if (const weapons::WeaponRef s = kit->stats[i]; s && !carried.contains(s.get())) {
            loadout::loadout_swap_in_weapon(*kit, *live, kit->weapons[i], s, s->clip_size, s->max_ammo, now);
            break;
          }
      loadout::keep_loadout_facts(world);
      eng::log::info("split swap test: player 2 hit {}, which holds {}", *run.victim, held_name(world, *run.victim));
      next();
      return;
    }
    case 2:
      world.send(combat::Damage{*run.victim, held_name(world, *me), *me, 1000.0f, combat::HitLocation::Head});
      next();
      return;
    case 3: {
      // The kill shown in player 2's view and the enemy's weapon on the ground.
      if (!me || !tf || !hud || !(hud->kill_time >= run.phase_time)) return;
      std::vector<std::string> ground;
      for (auto [e, p, ptf] : world.query<const pickups::Pickup, const eng::Transform>())
        if (glm::length(ptf.translation - tf->translation) < 4.0f && p.weapon) ground.push_back(p.weapon->name);
      if (ground.empty()) return;
      run.held_before = held_name(world, *me);
      eng::log::info("split swap test: player 2 killed {}, holds {}, on the ground {}", *run.victim, run.held_before,
                     fmt::format("{}", fmt::join(ground, ", ")));
      next();
      return;
    }
    case 4:
      // West held until player 2 holds another weapon.
      press(B::West, true);
      if (!me || held_name(world, *me) == run.held_before) return;
      press(B::West, false);
      eng::log::info("split swap test: player 2 now holds {}", held_name(world, *me));
      screenshot(world, "2_swapped");
      next();
      return;
    case 5:
      if (now - run.phase_time < 0.5f) return;
      eng::log::info("split swap test: done");
      world.send(eng::AppExit::success());
      next();
      return;
    default:
      return;
  }
}

void SplitSwapRunPlugin::build(eng::App& app) {
  if (!base::env_present("TARNWICK_SPLITSWAPTEST")) return;
  app.add_systems(eng::First, split_swap_test_run)
      .in_set(gamepad::PadFeed::Produce)
      .writes<splitscreen::LocalPlayers>()
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness
