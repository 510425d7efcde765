/*
 * Turns the local player's keys, mouse, pad and forced input into the held commands, stance and
 * aim that the level scripts read. Each frame campaign_player_input gathers them, passes them
 * through held_buttons and script_input_frame, and has write_script_input store the result in the
 * level state. campaign_scripted_input works the other way, putting a forced aim or throw on the
 * player's own weapon and grenade input. Both take what is forced from the ForcedInput resource.
 */
#include "game/campaign/player_input.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "game/campaign/commands.hpp"
#include "game/campaign/script.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"

namespace campaign::input {
HeldButtons held_buttons(const splitscreen::PlayerInput* input, const eng::ButtonInput<eng::GamepadButton>* pad,
                         bool forced_fire) {
  HeldButtons held;
  held.fire = forced_fire;
  // Without an input the keys and mouse buttons count as let go, and forced fire still holds.
  if (input) {
    held.fire = held.fire || input->mouse_held(eng::MouseButton::left());
    held.aim = input->mouse_held(eng::MouseButton::right());
    held.use = input->key_held(eng::KeyCode::KeyF);
    held.melee = input->key_held(eng::KeyCode::KeyV);
    held.frag = input->key_held(eng::KeyCode::KeyG);
    held.smoke = input->key_held(eng::KeyCode::KeyQ);
  }
  held.use = held.use || commands::pad_use_held(pad);
  held.smoke = held.smoke || commands::pad_smoke_held(pad);
  return held;
}

std::vector<std::string> held_commands(const HeldButtons& held, float ads) {
  std::vector<std::string> out;
  if (held.fire) out.emplace_back("+attack");
  // The sights being more than half up counts as aiming even with the button let go.
  if (held.aim || ads > 0.5f) out.emplace_back("+speed_throw");
  if (held.use) out.emplace_back("+activate");
  if (held.melee) out.emplace_back("+melee");
  if (held.frag) out.emplace_back("+frag");
  if (held.smoke) out.emplace_back("+smoke");
  return out;
}

std::string_view stance_name(std::uint8_t stance) {
  switch (movement::stance_index(stance)) {
    case 1: return "crouch";
    case 2: return "prone";
    default: return "stand";
  }
}

ScriptInput script_input_frame(const HeldButtons& held, float ads, std::uint8_t stance, const ForcedInput& forced) {
  ScriptInput out;
  out.ads = ads;
  out.force_ads = forced.ads;
  // The floor lies above the 0.5 that held_commands tests: a forced aim at 0.2 becomes 0.6 and
  // yields "+speed_throw", while 0.9 stays as it is.
  if (out.force_ads) out.ads = std::max(out.ads, 0.6f);
  out.force_throw = forced.throw_kind;
  out.stance = forced.stance.value_or(std::string(stance_name(stance)));
  // Takes the raised out.ads, not the parameter, or a forced aim would not reach the commands.
  out.held = held_commands(held, out.ads);
  return out;
}

// Replaces the earlier values whole, so a command let go is gone from the level at the next write.
void write_script_input(lsc::level::LevelState& level, const ScriptInput& in) {
  level.held_commands = in.held;
  level.stance = in.stance;
  level.ads = in.ads;
}

void set_campaign_force_input(eng::World& world, bool ads, std::uint8_t throw_kind) {
  // Assigns a fresh ForcedInput, which also resets the forced stance, fire, commands and the rest.
  // Set those after this call.
  world.init_resource<ForcedInput>() = ForcedInput{.ads = ads, .throw_kind = throw_kind};
}

const ForcedInput& forced_input(const eng::World& world) {
  static const ForcedInput kNothing;
  const auto* found = world.try_resource<ForcedInput>();
  return found ? *found : kNothing;
}

bool trigger_held(const eng::World& world, eng::Entity player) {
  const auto* trigger = world.is_alive(player) ? world.get<HeldTrigger>(player) : nullptr;
  return trigger && trigger->held;
}

void set_trigger_held(eng::World& world, eng::Entity player, bool held) {
  if (!world.is_alive(player)) return;
  if (const auto* trigger = world.get<HeldTrigger>(player)) {
    if (trigger->held != held) world.get_mut<HeldTrigger>(player)->held = held;
  } else if (held) {
    world.insert(player, HeldTrigger{held});
  }
}

void campaign_player_input(eng::World& world) {
  auto& host = world.resource_mut<script::ScriptRunnerState>();
  if (!host.runner) return;
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{})) {
    pawn = e;
    ++pawns;
  }
  // Goes on only with exactly one local player who has a mover. Otherwise the level keeps the
  // input last written to it.
  if (pawns != 1) return;
  script::LevelRunner& r = *host.runner;
  const ForcedInput& forced = forced_input(world);
  const auto* in = world.get<splitscreen::PlayerInput>(*pawn);
  const HeldButtons held = held_buttons(in, in ? commands::player_pad_buttons(world, *in) : nullptr,
                                        trigger_held(world, *pawn) || forced.fire);
  const auto* ws = world.get<weapons::WeaponState>(*pawn);
  // The mover needs no null check because the query matched on it; a missing weapon state counts
  // as not aiming.
  write_script_input(r.level, script_input_frame(held, ws ? ws->ads : 0.0f, world.get<movement::Mover>(*pawn)->stance, forced));
}

void campaign_scripted_input(eng::World& world) {
  const ForcedInput& forced = forced_input(world);
  const bool aim = forced.ads;
  const std::uint8_t kind = forced.throw_kind;
  if (!aim && kind == 0) return;
  // Only sets flags and clears none, so the player's own aim and throws stay. It stops after the
  // first local player found.
  for (auto [e, local] : world.query<const movement::LocalPlayer>()) {
    if (aim)
      if (auto* w = world.get_mut<weapons::WeaponInput>(e)) w->aim = true;
    if (kind != 0)
      if (auto* g = world.get_mut<grenades::GrenadeInput>(e)) (kind == 1 ? g->frag : g->special) = true;
    break;
  }
}

}  // namespace campaign::input
