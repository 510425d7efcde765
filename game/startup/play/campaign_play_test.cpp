// The sample campaign mission played to its end by aiming and firing, as a
// player plays it (with the test features on, which put the campaign on the
// home screen): after its card the mission's objective shows and the gun the
// script gives is in hand and in view, the screen's blur clears, the pause
// menu covers the mission's HUD, the guard falls to the player's shots, the
// mission is complete with the guard among its kills, and Enter goes back to
// the campaign's menu. The view turns with the mouse and stays turned. The
// home screen's tile of the mission tells of it.
#include "game/startup/play/play_test_support.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "game/campaign/blur.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/movement.hpp"
#include "game/player/main_camera.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/weapons/state.hpp"

namespace startup::play {
namespace {

constexpr std::string_view kObjective = "Clear the outpost of its guard";

struct Me {
  glm::vec3 eye{0};
  float yaw = 0, pitch = 0;
  std::uint32_t shots = 0;
};
std::optional<Me> me(const Game& game) {
  for (auto [e, tf, mover, view, ws] :
       game.world().query<const eng::Transform, const movement::Mover, const movement::ViewAngles,
                          const weapons::WeaponState>(eng::With<movement::LocalPlayer>{}))
    return Me{tf.translation + glm::vec3(0, mover.eye_height, 0), view.yaw, view.pitch, ws.shots};
  return std::nullopt;
}
// The guard: the one pawn that is not the player's; his chest, and whether he has fallen.
std::optional<std::pair<glm::vec3, bool>> guard(const Game& game) {
  for (auto [e, tf, pawn] : game.world().query<const eng::Transform, const combat::Pawn>(eng::Without<movement::LocalPlayer>{}))
    return std::pair{tf.translation + glm::vec3(0, 1.2f, 0), game.world().has<movement::Dead>(e)};
  return std::nullopt;
}
bool gun_in_view(const Game& game) {
  bool any = false;
  for (auto [e, vis] : game.world().query<const eng::Visibility>(eng::With<viewmodel::ViewModelRoot>{})) {
    if (vis == eng::Visibility::Hidden) return false;
    any = true;
  }
  return any;
}
// The name of the gun in the player's hands, empty while none is.
std::string held(const Game& game) {
  for (auto [e, ws] : game.world().query<const weapons::WeaponState>(eng::With<movement::LocalPlayer>{}))
    if (ws.stats) return ws.stats->name;
  return {};
}
bool view_blurred(const Game& game) {
  if (!game.world().query<>(eng::With<player::MainCamera>{}, eng::With<campaign::blur::ScriptBlurred>{}).empty())
    return true;
  return false;
}
float wrap(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a < -3.14159265f) a += 6.2831853f;
  return a;
}
bool overlap(const ShownText& a, const ShownText& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Turns the view onto `target` with the mouse, as a player does: a small
// move to learn how far a pixel turns, then moves towards what is left, a
// frame at a time.
bool aim_at(Game& game, glm::vec3 target, int budget) {
  const auto before = me(game);
  if (!before) return false;
  game.move_mouse({10, 0});
  game.frame();
  const auto after = me(game);
  const float per_pixel = after ? std::fabs(wrap(after->yaw - before->yaw)) / 10 : 0;
  if (!(per_pixel > 0)) return false;
  for (int i = 0; i < budget; ++i) {
    const auto now = me(game);
    if (!now) return false;
    const glm::vec3 d = target - now->eye;
    // Forward is -z turned by the yaw: yaw = atan2(-dx, -dz); pitch up is positive.
    const float want_yaw = std::atan2(-d.x, -d.z);
    const float want_pitch = std::atan2(d.y, glm::length(glm::vec2(d.x, d.z)));
    const float dyaw = wrap(want_yaw - now->yaw), dpitch = want_pitch - now->pitch;
    if (std::fabs(dyaw) < 0.01f && std::fabs(dpitch) < 0.01f) return true;
    // The yaw falls as the mouse moves right, the pitch as it moves down.
    game.move_mouse({-dyaw / per_pixel, -dpitch / per_pixel});
    game.frame();
  }
  return false;
}

TEST(PlayCampaign, TheMissionIsWonByAimingAndFiring) {
  Game game({.settings = {{"TARNWICK_TESTFEATURES", "1"}}});
  // The home screen's tile of the first mission tells of that mission.
  ASSERT_TRUE(game.point_at_text("Outpost"));
  EXPECT_TRUE(game.frames_until([&] { return game.shows_containing(kObjective); }, 60))
      << "the Outpost tile describes another mission:\n" << game.screen();
  ASSERT_TRUE(game.click_text("Campaign"));
  // After the card (with no multiplayer tip on it): the objective, the gun in hand and in view.
  bool tip = false;
  ASSERT_TRUE(game.frames_until([&] {
    tip = tip || game.shows("Tip");
    return game.shows_containing("OBJECTIVE") && !game.shows("BRIEFING");
  }, 1500)) << game.screen();
  EXPECT_FALSE(tip) << "the mission's card shows a multiplayer tip";
  EXPECT_TRUE(game.shows_containing(kObjective)) << game.screen();
  ASSERT_TRUE(game.frames_until([&] { return gun_in_view(game) && game.shows("M16A4"); }, 120))
      << "no gun in view; the screen shows:\n" << game.screen();
  // The script's blur clears after its first second.
  EXPECT_TRUE(game.frames_until([&] { return !view_blurred(game); }, 300)) << "the view stays blurred";

  // The pause menu covers the mission's HUD: nothing of it lies over the menu's rows.
  game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Quit Mission"); }, 60)) << game.screen();
  game.frame();
  const auto quit = game.text("Quit Mission");
  ASSERT_TRUE(quit);
  EXPECT_FALSE(game.shows_containing(kObjective)) << "the objective text shows over the pause menu:\n" << game.screen();
  for (const ShownText& t : game.texts())
    if (t.text != "Quit Mission" && t.w > 0) {
      EXPECT_FALSE(overlap(t, *quit)) << "\"" << t.text << "\" lies over Quit Mission";
    }
  // Quit Mission asks about the mission, not a match; No keeps playing.
  ASSERT_TRUE(game.click_text("Quit Mission"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Quit this mission?"); }, 60)) << game.screen();
  EXPECT_FALSE(game.shows_containing("match")) << game.screen();
  ASSERT_TRUE(game.click_text("No"));
  game.frames(10);
  ASSERT_TRUE(game.in_match());
  EXPECT_FALSE(game.shows("Quit this mission?")) << game.screen();
  if (game.top_menu()) game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.frames_until([&] { return !game.top_menu() && game.shows_containing(kObjective); }, 60))
      << game.screen();

  // A turn of the mouse turns the view, and the view stays where it was turned.
  const float yaw_before = me(game)->yaw;
  game.move_mouse({-120, 0});
  game.frame();
  const float turned = wrap(me(game)->yaw - yaw_before);
  EXPECT_GT(std::fabs(turned), 0.05f) << "the mouse does not turn the view";
  game.frames(60);
  EXPECT_NEAR(wrap(me(game)->yaw - yaw_before), turned, 0.01f) << "the view does not stay where it was turned";

  // The wheel and the weapon keys change the gun the script gave.
  const std::string first = held(game);
  ASSERT_FALSE(first.empty());
  game.wheel(-1);
  ASSERT_TRUE(game.frames_until([&] { return !held(game).empty() && held(game) != first; }, 120))
      << "the wheel does not change the gun (" << first << ")";
  game.press(eng::KeyCode::Digit1);
  ASSERT_TRUE(game.frames_until([&] { return held(game) == first; }, 120))
      << "1 does not take up the first gun again (" << held(game) << ")";
  EXPECT_TRUE(gun_in_view(game));

  // The guard falls to the player's fire, aimed with the mouse.
  const std::uint32_t shots_before = me(game)->shots;
  ASSERT_TRUE(game.frames_until(
      [&] {
        const auto g = guard(game);
        if (!g) return false;
        if (g->second) return true;
        if (!aim_at(game, g->first, 60)) return false;
        game.button_down(eng::MouseButton::left());
        game.frames(8);
        game.button_up(eng::MouseButton::left());
        return false;
      },
      60))
      << "the guard never fell";
  EXPECT_GT(me(game)->shots, shots_before);
  // The mission is complete, the guard (a level actor) counted among the
  // kills; Enter, once offered, goes back to the campaign's menu.
  ASSERT_TRUE(game.frames_until([&] { return game.shows("MISSION COMPLETE"); }, 300)) << game.screen();
  ASSERT_TRUE(game.frames_until([&] { return game.shows_containing("Press ENTER to continue"); }, 300))
      << game.screen();
  EXPECT_TRUE(game.shows_containing("Kills  1")) << game.screen();
  game.press(eng::KeyCode::Enter);
  ASSERT_TRUE(game.frames_until([&] { return !game.in_match() && game.top_menu(); }, 600)) << game.screen();
  EXPECT_TRUE(game.frames_until([&] { return game.shows("Mission Select"); }, 120))
      << "not the campaign's menu (" << game.top_menu().value_or("") << "):\n" << game.screen();
  EXPECT_FALSE(game.shows("Start Match")) << game.screen();
}

}  // namespace
}  // namespace startup::play
