/*
 * Presses the cover key for a networked guest. In each frame cover_autokey reads the local
 * player's prompt and keys, asks cover_autokey_due whether a press is owed, and if so marks the
 * pending tap, which the guest's input sending takes up later in the frame. The system and its
 * request resource are added only if the environment switch is present at build.
 */
#include "game/harness/cover/autokey.hpp"

#include "base/env.hpp"
#include "engine/core/time.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/order_set.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/phase.hpp"

namespace harness::cover {

bool cover_autokey_due(double now, bool enabled, const ::cover::CoverPrompt& prompt, std::optional<double>& last) {
  if (!enabled || !prompt.available || prompt.engaged) return false;
  // Only a granted press moves `last`: after one at 10.0, a call at 12.9 is refused and one at
  // 13.0 granted.
  if (last && now - *last < 3.0) return false;
  last = now;
  return true;
}

void cover_autokey(eng::World& world) {
  ::cover::CoverPrompt prompt;
  bool own_key = false;
  int count = 0;
  for (auto [e, input, own_prompt] :
       world.query<const splitscreen::PlayerInput*, const ::cover::CoverPrompt*>(eng::With<movement::LocalPlayer>{})) {
    ++count;
    // The guest sends the keyboard's X as the tap already.
    own_key = input && input->active && input->device == splitscreen::kKeyboardMouse &&
              input->key_pressed(eng::KeyCode::KeyX);
    prompt = own_prompt ? *own_prompt : ::cover::CoverPrompt{};
  }
  // Returning before cover_autokey_due leaves `last` alone, so the player's own press does not
  // start the 3 s wait.
  if (count != 1 || own_key) return;
  const double now = world.resource<eng::RealTime>().elapsed_secs_f64();
  if (cover_autokey_due(now, ::cover::cover_enabled(world), prompt, world.local<std::optional<double>>()))
    world.resource_mut<::netplay::ScriptedCoverTap>().pending = true;
}

void CoverAutokeyPlugin::build(eng::App& app) {
  if (!base::env_present("TARNWICK_COVER_AUTOKEY")) return;
  app.init_resource<::netplay::ScriptedCoverTap>();
  app.add_systems(eng::Update, cover_autokey)
      .in_set(state::Step::Players)
      .after(::cover::CoverOrder::CoverTakeLocal)
      .before(::netplay::NetInputSet::SendGuest)
      .run_if(::netplay::net_guest)
      .reads<::cover::CoverPrompt, ::cover::CoverSwitches, eng::RealTime, combat::MatchRules, ::netplay::NetRole, splitscreen::PlayerInput>()
      .writes<::netplay::ScriptedCoverTap>();
}

}  // namespace harness::cover
