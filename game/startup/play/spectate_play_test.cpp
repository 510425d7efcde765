// Joining a search and destroy round late, as a player does: the class is
// chosen after the round has run past its spawns, so the player waits for
// the next round watching a living teammate. The view stands at that
// teammate's eye, the notice names him, and a click of Fire hands the view
// to another living teammate. (A headless game builds no bodies to see:
// the run test late_join_run photographs the view with the watched body
// left out of it.) The warren has no bomb sites, so a round ends only when
// a side is out, and at the lowest skill that takes longer than the spawns.
#include "game/startup/play/play_test_support.hpp"

#include <glm/geometric.hpp>

#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/killcam/killcam.hpp"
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
  // the first round ends too soon, the next spawns the player with the menu
  // open, who then picks, stands and is killed, and waits the same way.
  const auto spawned_choosing = [&] {
    const auto me = local_pawn(game);
    return me && game.world().has<player::AwaitingClass>(*me) && !game.world().has<movement::Dead>(*me);
  };
  ASSERT_TRUE(game.frames_until([&] { return (past_the_spawns(game) && living_teammates(game) >= 2) || spawned_choosing(); }, 4000))
      << "no round ran 16 s";
  const bool late = !spawned_choosing();
  ASSERT_TRUE(game.click_text("ASSAULT"));
  const auto waits = [&] {
    return watching(game) != nullptr && !killcam::killcam_busy(game.world()) && living_teammates(game) >= 2;
  };
  if (late) {
    // A late joiner watches at once.
    ASSERT_TRUE(game.frames_until(waits, 120)) << "the late joiner watches nobody; the screen shows:\n" << game.screen();
  } else if (!game.frames_until(waits, 15000)) {
    // The player standing in the round was never killed with two teammates alive: nothing of the kind to see.
    GTEST_SKIP() << "the first round ended before its spawns were over, and no later death left two teammates alive";
  }
  ASSERT_TRUE(local_pawn(game) && game.world().has<movement::Dead>(*local_pawn(game))) << "the watcher plays";
  game.frames(2);
  ASSERT_TRUE(watching(game));
  const eng::Entity first = watching(game)->target;
  expect_view_of(game, first);
  EXPECT_TRUE(game.shows_containing("watching " + watching(game)->name)) << game.screen();
  if (HasFatalFailure()) return;
  // Fire: another living teammate, whose view it is now.
  ASSERT_GE(living_teammates(game), 2u) << "one teammate left: Fire has nobody else to show";
  game.click_at({640, 360});
  ASSERT_TRUE(watching(game));
  EXPECT_NE(watching(game)->target, first) << "Fire did not change whom the view follows";
  game.frames(1);
  ASSERT_TRUE(watching(game));
  expect_view_of(game, watching(game)->target);
  EXPECT_TRUE(game.shows_containing("watching " + watching(game)->name)) << game.screen();
}

}  // namespace
}  // namespace startup::play
