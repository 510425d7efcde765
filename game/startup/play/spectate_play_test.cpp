// Joining a search and destroy round late, as a player does: the class is
// chosen after the round has run past its spawns, so the player waits for
// the next round watching a living teammate. The view stands at that
// teammate's eye, the notice names him, and a click of Fire hands the view
// to another living teammate. (A headless game builds no bodies to see:
// the run test late_join_run photographs the view with the watched body
// left out of it.) The warren has no bomb sites, so a round ends only when
// a side is out. The bots' fights differ from run to run: when no round
// runs past its spawns with the player still choosing, the player plays a
// round and falls to his death while teammates are alive, and watches the
// same way.
#include "game/startup/play/play_test_support.hpp"

#include <glm/geometric.hpp>

#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/records/match_state.hpp"
#include "game/modes/sd.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/camera.hpp"
#include "game/splitscreen/slot_camera.hpp"

namespace startup::play {
namespace {

std::optional<eng::Entity> local_pawn(const Game& game) {
  for (auto [e, pawn] : game.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

const player::Spectating* watching(const Game& game) {
  const auto me = local_pawn(game);
  return me ? game.world().get<player::Spectating>(*me) : nullptr;
}

// The local player's living teammates.
std::size_t living_teammates(const Game& game) {
  const auto me = local_pawn(game);
  if (!me) return 0;
  const combat::Pawn& mine = *game.world().get<combat::Pawn>(*me);
  std::size_t n = 0;
  for (auto [e, pawn] : game.world().query<const combat::Pawn>(eng::Without<movement::Dead>{}))
    n += e != *me && pawn.team == mine.team;
  return n;
}

// The player still chooses a class when the round has run long enough that
// a class chosen now spawns nobody.
bool past_the_spawns(const Game& game) {
  const auto* sd = game.world().try_resource<modes::sd::SdState>();
  const auto me = local_pawn(game);
  return sd && me && game.world().has<player::AwaitingClass>(*me) && !sd->core.round_over &&
         game.world().resource<eng::Time>().elapsed_secs() - sd->round_start > 16.0f;
}

// What the round is at, for a failure's message.
std::string round_state(const Game& game) {
  const auto* sd = game.world().try_resource<modes::sd::SdState>();
  const auto me = local_pawn(game);
  if (!sd || !me) return "no round or no player";
  const eng::World& w = game.world();
  return "round " + std::to_string(sd->round) + (sd->core.round_over ? " over" : " running") + " for " +
         std::to_string(w.resource<eng::Time>().elapsed_secs() - sd->round_start) + " s, " +
         std::to_string(living_teammates(game)) + " teammates alive, the player " +
         (w.has<player::AwaitingClass>(*me) ? "choosing" : "playing") + (w.has<movement::Dead>(*me) ? ", dead" : "") +
         (killcam::killcam_busy(w) ? ", a killcam playing" : "") +
         (w.resource<match::MatchState>().outcome != match::kRunning ? ", the match over" : "");
}

// The first slot's view: its camera at the watched teammate's eye.
void expect_view_of(const Game& game, eng::Entity target) {
  const eng::World& w = game.world();
  ASSERT_FALSE(w.has<movement::Dead>(target)) << "a dead player is watched";
  std::optional<eng::Entity> camera;
  for (auto [e, slot] : w.query<const splitscreen::SlotCamera>())
    if (slot.slot == 0) camera = e;
  ASSERT_TRUE(camera);
  const glm::vec3 eye = w.get<eng::Transform>(target)->translation + glm::vec3(0, w.get<movement::Mover>(target)->eye_height, 0);
  EXPECT_LT(glm::distance(w.get<eng::Transform>(*camera)->translation, eye), 0.01f) << "the view is not at his eye";
}

TEST(PlaySpectate, ALateJoinerWatchesALivingTeammateAndFireChangesWhom) {
  Game game({.args = {"--map", "mp_warren", "--mode", "sd", "--bots", "6", "--skill", "0"}});
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 900)) << game.screen();
  // The class menu stays open until the round has run past its spawns; when
  // the first round ends too soon, or the player is shot in the menu and the
  // round goes on to its time limit, the next round spawns the player with
  // the menu open, who then picks, stands and is killed, and waits the same
  // way.
  const auto spawned_choosing = [&] {
    const auto me = local_pawn(game);
    return me && game.world().has<player::AwaitingClass>(*me) && !game.world().has<movement::Dead>(*me);
  };
  ASSERT_TRUE(game.frames_until([&] { return (past_the_spawns(game) && living_teammates(game) >= 2) || spawned_choosing(); }, 20000))
      << "no round ran 16 s: " << round_state(game);
  const bool late = !spawned_choosing();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  if (late) {
    // A late joiner watches at once.
    ASSERT_TRUE(game.frames_until([&] { return watching(game) != nullptr; }, 120))
        << "the late joiner watches nobody; the screen shows:\n" << game.screen();
  }
  // A dead player waiting for the next round, with two teammates alive to
  // watch. The bots play on meanwhile: a teammate who dies before Fire is
  // clicked leaves the check for the next such moment.
  const auto dead_with_two_to_watch = [&] {
    const auto me = local_pawn(game);
    const auto* sd = game.world().try_resource<modes::sd::SdState>();
    return me && sd && !sd->core.round_over && game.world().has<movement::Dead>(*me) && watching(game) != nullptr &&
           !killcam::killcam_busy(game.world()) && living_teammates(game) >= 2;
  };
  // A player standing in the round falls to his death while three teammates
  // are alive, so that two are left when Fire is clicked.
  const auto playing_with_three_alive = [&] {
    const auto me = local_pawn(game);
    const auto* sd = game.world().try_resource<modes::sd::SdState>();
    return me && sd && !sd->core.round_over && !game.world().has<movement::Dead>(*me) &&
           !game.world().has<player::AwaitingClass>(*me) && !killcam::killcam_busy(game.world()) &&
           living_teammates(game) >= 3;
  };
  const auto choosing = [&] { return game.shows("Choose Class"); };
  for (int chance = 0; chance < 12; ++chance) {
    if (!game.frames_until([&] { return dead_with_two_to_watch() || playing_with_three_alive() || choosing(); }, 15000))
      break;
    if (choosing() && !dead_with_two_to_watch()) {
      // A round's spawn opened the class menu again: answer it as before.
      ASSERT_TRUE(game.click_row("ASSAULT"));
      continue;
    }
    if (playing_with_three_alive()) {
      game.world().send(combat::Damage{*local_pawn(game), "falling", std::nullopt, 1000.0f, combat::HitLocation::Torso,
                                       combat::DamageKind::Fall});
      if (!game.frames_until(dead_with_two_to_watch, 600)) continue;
    }
    game.frames(2);
    if (!dead_with_two_to_watch()) continue;
    ASSERT_TRUE(watching(game));
    const eng::Entity first = watching(game)->target;
    expect_view_of(game, first);
    EXPECT_TRUE(game.shows_containing("watching " + watching(game)->name)) << game.screen();
    if (HasFatalFailure()) return;
    // Fire: another living teammate, whose view it is now.
    game.click_at({640, 360});
    ASSERT_TRUE(watching(game));
    if (living_teammates(game) < 2) continue;
    EXPECT_NE(watching(game)->target, first) << "Fire did not change whom the view follows";
    game.frames(1);
    ASSERT_TRUE(watching(game));
    expect_view_of(game, watching(game)->target);
    EXPECT_TRUE(game.shows_containing("watching " + watching(game)->name)) << game.screen();
    return;
  }
  // The fall gives a death with teammates to watch in any round the player
  // stands in: twelve chances without one is a player who never watches.
  FAIL() << "no death of the player left two teammates alive to watch: " << round_state(game);
}

}  // namespace
}  // namespace startup::play
