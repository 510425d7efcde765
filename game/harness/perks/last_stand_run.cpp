/*
 * Scripts one death through last stand as a small state machine, advanced at most one phase per
 * frame. The plugin stores the folder as a resource, and the system keeps its phase between
 * frames: it sends the damage, logs and photographs the downed player, waits for the death,
 * photographs that, then exits. The first shot and the exit wait on the app clock, while the
 * second shot waits on the Dead component.
 */
#include "game/harness/perks/last_stand_run.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/movement.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::perks {

namespace {
// The last-stand run's screenshot folder (TARNWICK_LASTSTANDTEST).
struct LastStandTest {
  std::string folder;
  bool on = true;
};

// Any value other than 0 and 1 reads as Prone.
std::string_view stance_name(std::uint8_t stance) {
  return stance == 0 ? "Stand" : stance == 1 ? "Crouch" : "Prone";
}

// Advances the caller's phase as well, after the file name has used the old value: called in phase
// 1 with "downed" it asks for laststand_1_downed.png and leaves phase at 2.
void last_stand_screenshot(eng::World& world, const std::string& folder, std::string_view label, std::uint32_t& phase) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / fmt::format("laststand_{}_{}.png", phase, label), {}});
  ++phase;
}
}  // namespace

void last_stand_test_run(eng::World& world) {
  auto& phase = world.local<std::uint32_t>();
  const auto* test = world.try_resource<LastStandTest>();
  if (!test) return;
  std::optional<eng::Entity> me;
  // Asking for pawn, mover and input together means the unchecked component reads in the phases
  // below find them on this entity.
  for (auto [e, pawn, mover, input] : world.query<combat::Pawn, movement::Mover, movement::MoveInput>(
           eng::With<movement::LocalPlayer>{}))
    if (!me) me = e;
  if (!me || phase > 3) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool dead = world.has<movement::Dead>(*me);
  switch (phase) {
    case 0: {
      if (now < 6.0f) return;
      const auto* mine = world.get<combat::Pawn>(*me);
      std::optional<eng::Entity> attacker;
      // Takes the first pawn that is not on the player's side under the current match mode. With
      // none found the attacker stays empty and the damage is still sent.
      for (auto [e, pawn] : world.query<combat::Pawn>())
        if (e != *me && !attacker && !combat::same_side(*mine, pawn, combat::match_mode(world))) attacker = e;
      world.send(combat::Damage{*me, "AK-47", attacker, 150.0f, combat::HitLocation::Torso});
      phase = 1;
      break;
    }
    case 1: {
      // Leaves at least a second or so after the hit, which goes out no earlier than 6 s, before
      // the downed state is read.
      if (now < 7.5f) return;
      // Logs the mover's stance beside the one the input asks for, so a stance forced on the
      // player shows as a difference between the two.
      eng::log::info("last stand test: downed {}, dead {}, stance {} (asked {})", world.has<::perks::Downed>(*me), dead,
                     stance_name(world.get<movement::Mover>(*me)->stance),
                     stance_name(world.get<movement::MoveInput>(*me)->stance));
      last_stand_screenshot(world, test->folder, "downed", phase);
      break;
    }
    case 2:
      // Bleeding out has no fixed moment here, so the phase holds until the death itself appears.
      if (!dead) return;
      eng::log::info("last stand test: bled out at {:.1f}s", now);
      last_stand_screenshot(world, test->folder, "bled_out", phase);
      break;
    case 3:
      // 20 s is the earliest exit, not a deadline: a death at 25 s is photographed first and the
      // exit follows on the next frame.
      if (now >= 20.0f) world.send(eng::AppExit::success());
      break;
    default:
      break;
  }
}


void LastStandRunPlugin::build(eng::App& app) {
  if (base::env_present("TARNWICK_LASTSTANDTEST")) {
    // The switch counts as set by its presence alone; if no text can be had from it, the folder is
    // an empty string.
    app.world().insert_resource(LastStandTest{base::env_text("TARNWICK_LASTSTANDTEST").value_or(std::string()), true});
    // The player falls into last stand from the spawn with the class it was given.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, last_stand_test_run)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Players)
        .reads<combat::MatchRules>();
  }
}

}  // namespace harness::perks
