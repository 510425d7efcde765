/*
 * Kills a pawn and photographs the kill-feed line it causes. Each frame hud_shot_run gathers what
 * it sees of the match into a HudShotSeen, hud_shot_next turns that and the kept stage into one
 * action, and the switch carries the action out. The decision touches no world, so it can be
 * tested with made-up frames. The run is placed after the HUD's update so that it reads the
 * notices of the same frame.
 */
#include "game/harness/hud/hud_shot.hpp"

#include <filesystem>
#include <system_error>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/dead.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/local_player.hpp"
#include "game/settle/settle.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/order_set.hpp"
#include "game/weapons/state.hpp"

namespace harness::hud {
namespace {

// The kill-feed line is fully shown a quarter second after it comes.
constexpr float kLineShown = 0.5f;
// Without a line this long after the kill (match time) the run gives up.
constexpr float kLineWait = 10.0f;

}  // namespace

// The stage moves in the same call that returns an action, so each action comes once: a second
// frame with the same sight of the match does not kill again.
HudShotAction hud_shot_next(HudShotState& st, const HudShotSeen& seen) {
  using S = HudShotState::Stage;
  // The time is stamped with the stage, so in Killed it is the moment of the kill, against which
  // the line's age is measured.
  auto to = [&](S stage, HudShotAction action) {
    st.stage = stage;
    st.since = seen.now;
    return action;
  };
  switch (st.stage) {
    case S::Waiting:
      return seen.player_ready && seen.victim ? to(S::Killed, HudShotAction::Kill) : HudShotAction::None;
    case S::Killed:
      // The newest line, come since the kill, has faded in.
      if (seen.newest_line_age && *seen.newest_line_age >= kLineShown &&
          *seen.newest_line_age <= seen.now - st.since + 0.05f)
        return to(S::Taken, HudShotAction::Photograph);
      return seen.now - st.since > kLineWait ? to(S::Done, HudShotAction::GiveUp) : HudShotAction::None;
    case S::Taken:
      // There is no time limit here: only a word on the file ends the wait. Word that came in an
      // earlier stage is not looked at.
      if (!seen.saved) return HudShotAction::None;
      return to(S::Done, *seen.saved ? HudShotAction::Exit : HudShotAction::Failed);
    case S::Done: return HudShotAction::None;
  }
  return HudShotAction::None;
}

void hud_shot_run(eng::World& world) {
  HudShotState& st = world.local<HudShotState>();
  HudShotSeen seen;
  seen.now = world.resource<eng::Time>().elapsed_secs();
  std::optional<eng::Entity> me;
  std::size_t locals = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::With<combat::Pawn>{})) {
    me = e;
    ++locals;
  }
  // Exactly one local pawn is tested first, as the later tests dereference it.
  seen.player_ready = locals == 1 && !world.has<movement::Dead>(*me) && !world.has<player::AwaitingClass>(*me) &&
                      !world.resource<::settle::SettleGate>().closed;
  // Another living pawn, an enemy where there is one.
  std::optional<eng::Entity> victim;
  if (seen.player_ready) {
    const combat::Pawn* mine = world.get<combat::Pawn>(*me);
    // The first other pawn found is kept as a fallback; an enemy replaces it and ends the search,
    // so a teammate dies only when no enemy is alive.
    for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<movement::Dead>{})) {
      if (e == *me) continue;
      if (!victim || pawn.team != mine->team) victim = e;
      if (pawn.team != mine->team) break;
    }
  }
  seen.victim = victim.has_value();
  // Takes the smallest age among the notices that belong to no view or to view 0; with none, the
  // age stays empty and no line counts as seen.
  if (const auto* hud = world.try_resource<::ui::hud::HudState>())
    for (const ::ui::hud::Notice& n : hud->notices)
      if (!n.view || *n.view == 0)
        if (!seen.newest_line_age || seen.now - n.time < *seen.newest_line_age) seen.newest_line_age = seen.now - n.time;

  const std::filesystem::path folder = base::env_text("TARNWICK_HUDSHOT").value_or("");
  const std::filesystem::path photo = folder / "hud.png";
  // Matched by path, so another screenshot's result does not end this run.
  if (world.has_resource<eng::Messages<eng::ScreenshotSaved>>())
    for (const eng::ScreenshotSaved& s : world.read<eng::ScreenshotSaved>())
      if (s.path == photo) seen.saved = s.ok;

  switch (hud_shot_next(st, seen)) {
    case HudShotAction::None: return;
    // This action comes only with player_ready and victim both true in this frame, so both
    // entities can be dereferenced here.
    case HudShotAction::Kill: {
      std::string weapon = "ak47_mp";
      // The feed names the weapon the player really holds; the default stands in when he has no
      // weapon stats.
      if (const auto* ws = world.get<weapons::WeaponState>(*me); ws && ws->stats) weapon = ws->stats->name;
      if (world.has_resource<eng::Messages<combat::Damage>>())
        world.send(combat::Damage{*victim, weapon, *me, 1000, combat::HitLocation::Head});
      const auto* pawn = world.get<combat::Pawn>(*victim);
      eng::log::info("hud shot: killed {}", pawn ? pawn->name : std::string("a pawn"));
      return;
    }
    case HudShotAction::Photograph: {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) {
        world.send(eng::ScreenshotRequest{photo, {}});
        eng::log::info("hud shot: photographed");
      } else {
        // Headless: nothing will say a file was written.
        eng::log::info("hud shot: no renderer, nothing photographed");
        // The Taken stage would otherwise wait without end.
        world.send(eng::AppExit::success());
      }
      return;
    }
    case HudShotAction::GiveUp:
      eng::log::error("hud shot: no kill-feed line came after the kill");
      world.send(eng::AppExit::error());
      return;
    case HudShotAction::Failed:
      eng::log::error("hud shot: the photograph was not written");
      world.send(eng::AppExit::error());
      return;
    case HudShotAction::Exit: world.send(eng::AppExit::success()); return;
  }
}

void HudShotPlugin::build(eng::App& app) {
  // The photograph waits while the settling card covers the match.
  eng::needs<HudShotPlugin, ::settle::SettlePlugin>(app);
  // After the HUD's frame, so that the photograph shows what it drew.
  if (!base::env_text("TARNWICK_HUDSHOT")) return;
  // The HUD is photographed over the match from the spawn: no class menu covers it.
  harness::skip_spawn_class_menu(app);
  // Registered here so that the queue the system reads exists whether or not the renderer has
  // added it.
  app.add_message<eng::ScreenshotSaved>();
  app.add_systems(eng::Update, hud_shot_run)
        .in_set(state::Step::Draw)
        .after(::ui::hud::HudOrder::HudUpdate)
        .run_if(eng::in_state(GameState::InGame))
        .reads<::ui::hud::HudState, ::settle::SettleGate, eng::Time, eng::Messages<eng::ScreenshotSaved>>()
        .reads<combat::Pawn, movement::Dead, player::AwaitingClass, movement::LocalPlayer, weapons::WeaponState>();
}

}  // namespace harness::hud
