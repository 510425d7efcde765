#include "game/harness/split_swap_run.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/swap_gun.hpp"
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

using A = eng::GamepadAxis;
using B = eng::GamepadButton;
using pads::playstation::PadChange;

constexpr float kVictimDistance = 1.778f;                 // 70 in
constexpr float kGiveUp = 60.0f;                          // program seconds after the first frame
constexpr float kOpenAhead = kVictimDistance + 1.0f;      // room for the enemy and its falling gun
constexpr float kWalkReach = pickups::kSwapReach - 0.5f;  // near enough to the gun to stop walking

struct Run {
  std::vector<eng::Entity> pads;  // pads[k]: the pad of slot k (none for the keyboard)
  std::uint32_t phase = 0;
  float phase_time = 0.0f;
  float started = -1.0f;  // the first frame in the match
  std::optional<eng::Entity> victim;
  std::optional<float> yaw;        // the way player 2 faces for the hit
  std::uint32_t step_frames = 0;   // frames in the current step
  std::optional<eng::Entity> gun;  // the enemy's gun on the ground
  std::string held_before;
};

PadChange button(B b, bool on) { return {false, {}, b, on ? 1.0f : 0.0f}; }
PadChange stick(A a, float v) { return {true, a, {}, v}; }

glm::vec3 level(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

// The open floor ahead of a pawn standing at `feet`, facing `yaw`: the
// nearest world geometry at its eye and at its knees, up to `most` metres.
float open_ahead(const eng::World& world, glm::vec3 feet, float eye_height, float yaw, float most) {
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  float open = most;
  for (const float height : {eye_height, 0.5f}) {
    const auto hit = spatial.cast_ray({feet + glm::vec3(0.0f, height, 0.0f), level(yaw), most, true},
                                      eng::physics::QueryFilter::layers(::collision::kMaskWorld));
    if (hit) open = std::min(open, hit->distance);
  }
  return open;
}

void screenshot(eng::World& world, std::string_view label) {
  const auto folder = base::env_text("TARNWICK_SPLITSWAPTEST").value_or(std::string("."));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("splitswap_{}.png", label), {}});
}

std::optional<eng::Entity> slot_pawn(eng::World& world, std::uint64_t slot) {
  for (auto [e, ls, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>(eng::Without<movement::Dead>{}))
    if (ls.slot == slot) return e;
  return std::nullopt;
}

std::string held_name(const eng::World& world, eng::Entity e) {
  const auto* s = world.get<weapons::WeaponState>(e);
  return s && s->stats ? s->stats->name : std::string("none");
}

}  // namespace

float split_swap_facing(float yaw, float need, const std::function<float(float)>& open) {
  constexpr float kTurn = std::numbers::pi_v<float> / 4.0f;
  float best = yaw, most = -1.0f;
  for (const int k : {0, 1, -1, 2, -2, 3, -3, 4}) {
    const float y = yaw + float(k) * kTurn;
    const float room = open(y);
    if (room >= need) return y;
    if (room > most) {
      best = y;
      most = room;
    }
  }
  return best;
}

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
                             : pads::device::spawn_virtual_gamepad(world, "Xbox Controller", 0x045E, 0x0B12));
    return;
  }
  {
    std::vector<splitscreen::SlotDevice> devices = players->devices;
    for (std::size_t k = 0; k < run.pads.size() && k < devices.size(); ++k)
      if (devices[k].kind != splitscreen::SlotDevice::Kind::KeyboardMouse)
        devices[k] = splitscreen::SlotDevice::with_pad(run.pads[k]);
    if (devices != players->devices) world.resource_mut<splitscreen::LocalPlayers>().devices = std::move(devices);
  }
  auto change = [&](const PadChange& c) {
    if (run.pads.size() < 2) return;
    if (auto* pad = world.get_mut<eng::Gamepad>(run.pads[1])) pads::device::apply_pad_change(*pad, c);
  };
  auto press = [&](B b, bool on) { change(button(b, on)); };
  auto next = [&] {
    ++run.phase;
    run.phase_time = now;
    run.step_frames = 0;
  };
  if (now - run.started > kGiveUp && run.phase < 6) {
    std::vector<std::string> ground;
    for (auto [e, p] : world.query<const pickups::Pickup>()) ground.push_back(p.weapon ? p.weapon->name : "none");
    eng::log::info("split swap test: gave up at step {}; on the ground [{}]", run.phase, fmt::join(ground, ", "));
    world.send(eng::AppExit::error());
    run.phase = 6;
    return;
  }
  // The local players take no damage, so that the steps never wait on a
  // life that has just begun (an enemy may kill a pawn again as it
  // respawns). Set every frame: each loadout built, at a spawn or a
  // respawn, gives the pawn its class's damage scale again.
  for (auto [e, ls, scale] : world.query<const splitscreen::LocalSlot, eng::Mut<combat::DamageScale>>())
    if (scale.value != 0.0f) scale.value = 0.0f;
  for (auto [e, ls] :
       world.query<const splitscreen::LocalSlot>(eng::With<combat::Pawn>{}, eng::Without<combat::DamageScale>{}))
    world.commands().entity(e).insert(combat::DamageScale{0.0f});
  // Once the steps begin, nobody respawns.
  if (run.phase >= 1)
    for (auto [e, dead] : world.query<eng::Mut<movement::Dead>>())
      dead.respawn_at = std::numeric_limits<float>::infinity();
  const auto me = slot_pawn(world, 1);
  const auto* tf = me ? world.get<eng::Transform>(*me) : nullptr;
  const auto* view = me ? world.get<movement::ViewAngles>(*me) : nullptr;
  const auto* extra = world.try_resource<::ui::hud::ExtraHuds>();
  const ::ui::hud::HudState* hud = extra && !extra->views.empty() ? &extra->views[0] : nullptr;
  switch (run.phase) {
    case 0: {
      // Both players and an enemy of theirs in play, late enough in the
      // match that the dead drop their weapons.
      const std::optional<float> start = combat::match_start_time(world);
      if (!start || now - *start < pickups::kNoDropsAfterStart) return;
      if (!me || !tf || !view || !slot_pawn(world, 0)) return;
      for (auto [e, pawn] :
           world.query<const combat::Pawn>(eng::Without<movement::Dead>{}, eng::Without<splitscreen::LocalSlot>{}))
        if (!run.victim) run.victim = e;
      if (!run.victim) return;
      eng::log::info("split swap test: player 2 fires at {}", *run.victim);
      next();
      return;
    }
    case 1: {
      // The enemy held in front of player 2's eyes while player 2's right
      // trigger is pulled and let go in turns, until player 2's view shows a hit.
      if (!me || !tf || !view) return;
      const auto* my_mover = world.get<movement::Mover>(*me);
      if (!my_mover) return;
      // Player 2 faces open floor (a life begun just before the steps may
      // face a wall from its spawn), the same way until the hit.
      if (!run.yaw) {
        const glm::vec3 feet = tf->translation;
        const float eye = my_mover->eye_height;
        run.yaw = split_swap_facing(view->yaw, kOpenAhead,
                                    [&](float y) { return open_ahead(world, feet, eye, y, kOpenAhead); });
      }
      if (auto* vtf = world.get_mut<eng::Transform>(*run.victim))
        vtf->translation = tf->translation + kVictimDistance * level(*run.yaw);
      // Player 2 looks at the middle of the enemy's body, whether it stands,
      // crouches or lies: a level look passes over a crouching bot this close.
      const auto* its_mover = world.get<movement::Mover>(*run.victim);
      if (auto* look = world.get_mut<movement::ViewAngles>(*me)) {
        look->yaw = *run.yaw;
        if (its_mover)
          look->pitch = std::atan2(movement::stance_center(its_mover->stance) - my_mover->eye_height, kVictimDistance);
      }
      const bool pull = std::fmod(now - run.phase_time, 0.3f) < 0.15f;
      press(B::RightTrigger2, pull);
      if (!hud || !(hud->hit_time >= run.phase_time)) return;
      press(B::RightTrigger2, false);
      screenshot(world, "1_hit");
      // The enemy's gun in hand is one player 2 does not carry, so that its
      // drop can be swapped for: one of the enemy's own, the frame before
      // the kill, so that the drop remembers it.
      hand_victim_a_gun_the_player_lacks(world, *me, *run.victim, now);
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
        if (glm::length(ptf.translation - tf->translation) < 4.0f && p.weapon) {
          ground.push_back(p.weapon->name);
          if (p.dropped_by && *p.dropped_by == *run.victim) run.gun = e;
        }
      if (ground.empty()) return;
      run.held_before = held_name(world, *me);
      eng::log::info("split swap test: player 2 killed {}, holds {}, on the ground {}", *run.victim, run.held_before,
                     fmt::format("{}", fmt::join(ground, ", ")));
      next();
      return;
    }
    case 4: {
      // West pressed and let go on every other frame until player 2 holds
      // another weapon: a press that came while the gun was still falling,
      // or out of reach, is followed by another, however long the frames.
      // Player 2 turns to the gun and walks to it while it lies beyond reach.
      press(B::West, run.step_frames++ % 2 == 0);
      const auto* mover = me ? world.get<movement::Mover>(*me) : nullptr;
      const auto* gtf = run.gun && world.is_alive(*run.gun) ? world.get<eng::Transform>(*run.gun) : nullptr;
      float walk = 0.0f;
      if (tf && mover && gtf) {
        const glm::vec3 eye = tf->translation + glm::vec3(0.0f, mover->eye_height, 0.0f);
        const glm::vec3 to = gtf->translation - eye;
        if (glm::length(glm::vec2(to.x, to.z)) > 0.05f)
          if (auto* look = world.get_mut<movement::ViewAngles>(*me)) look->yaw = std::atan2(-to.x, -to.z);
        if (glm::length(to) > kWalkReach) walk = 1.0f;
      }
      change(stick(A::LeftStickY, walk));
      if (!me || held_name(world, *me) == run.held_before) return;
      press(B::West, false);
      change(stick(A::LeftStickY, 0.0f));
      eng::log::info("split swap test: player 2 now holds {}", held_name(world, *me));
      screenshot(world, "2_swapped");
      next();
      return;
    }
    case 5:
      if (now - run.phase_time < 0.5f) return;
      eng::log::info("split swap test: done");
      world.send(eng::AppExit::success());
      next();
      return;
    default: return;
  }
}

void SplitSwapRunPlugin::build(eng::App& app) {
  // The run turns the players towards open ground in the collision world.
  eng::needs<SplitSwapRunPlugin, eng::physics::PhysicsPlugin>(app);
  if (!base::env_present("TARNWICK_SPLITSWAPTEST")) return;
  // The pads drive the players from their spawns with their given classes: no class menu holds them.
  harness::skip_spawn_class_menu(app);
  app.add_systems(eng::First, split_swap_test_run)
      .in_set(pads::device::PadFeed::Produce)
      .writes<splitscreen::LocalPlayers>()
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace harness
