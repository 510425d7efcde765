/*
 * Turns a frame's shots and damage into rumble requests for the pads of the local players, sending
 * each request by one of two routes.
 */
#include "game/gamepad/rumble.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "engine/input/input_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/pads/playstation/hid.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/shot.hpp"

namespace gamepad {

// A player who fires and is hurt in the same frame gets both rumbles, the shot first; neither
// gives an empty list.
std::vector<Rumble> rumbles_for(bool fired, float damage) {
  std::vector<Rumble> out;
  if (fired) out.push_back({0.07f, 0.15f, 0.45f});
  if (damage > 0.0f) {
    // 20 damage gives 0.2 + 0.3 = 0.5 strong and 0.25 weak; from 70 damage on, the strength stays
    // at 1.
    const float s = std::min(damage / 100.0f + 0.3f, 1.0f);
    out.push_back({0.18f, s, s * 0.5f});
  }
  return out;
}

void request_rumble(eng::World& world, eng::Entity pad, const Rumble& r) {
  // Returning after the HID send keeps the pad from also getting the engine's request.
  if (auto* link = world.try_resource<pads::playstation::HidLink>(); link && world.has<pads::device::sony::HidPad>(pad)) {
    auto channel = link->rumble;  // a handle on the shared queue
    channel.send(pads::playstation::RumbleRequest{r.duration, r.strong, r.weak});
    return;
  }
  if (world.has_resource<eng::Messages<eng::GamepadRumbleRequest>>())
    world.send(eng::GamepadRumbleRequest{pad, r.duration, r.strong, r.weak});
}

void pad_rumble(eng::World& world) {
  std::set<eng::Entity> shooters;
  std::map<eng::Entity, float> hurt;
  // The set folds several shots by one player into one rumble, while damage adds up per victim.
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) shooters.insert(s.shooter);
  for (const combat::Damage& d : world.read<combat::Damage>()) hurt[d.victim] += d.amount;
  if (!world.resource<PadSettings>().rumble) return;
  std::vector<std::pair<eng::Entity, Rumble>> requests;
  for (auto [e, input] : world.query<const splitscreen::PlayerInput>()) {
    // Players without a pad and virtual test pads are skipped.
    if (!input.pad_entity || world.has<pads::device::test::VirtualPad>(*input.pad_entity)) continue;
    const auto it = hurt.find(e);
    for (const Rumble& r : rumbles_for(shooters.contains(e), it == hurt.end() ? 0.0f : it->second))
      requests.emplace_back(*input.pad_entity, r);
  }
  for (const auto& [pad, r] : requests) request_rumble(world, pad, r);
}

}  // namespace gamepad
