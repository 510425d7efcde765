// A grenade thrown by its key in a match, as a player throws it: it flies a
// few metres off, lies there until its fuse is over and goes off, and the
// thrower standing where he threw from is unhurt.
#include "game/startup/play/play_test_support.hpp"

#include <glm/geometric.hpp>

#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/live.hpp"
#include "game/movement/local_player.hpp"

namespace startup::play {
namespace {

struct Pawn {
  eng::Entity entity;
  glm::vec3 at{0};
  float hp = 0;
  bool dead = false;
};
std::optional<Pawn> local_pawn(const Game& game) {
  for (auto [e, tf, health] :
       game.world().query<const eng::Transform, const combat::Health>(eng::With<movement::LocalPlayer>{}))
    return Pawn{e, tf.translation, health.hp, game.world().has<movement::Dead>(e)};
  return std::nullopt;
}
std::optional<glm::vec3> live_grenade(const Game& game, std::uint8_t kind) {
  for (auto [e, tf, g] : game.world().query<const eng::Transform, const combat::LiveGrenade>())
    if (g.kind == kind) return tf.translation;
  return std::nullopt;
}
float seconds(const Game& game) { return game.world().resource<eng::Time>().elapsed_secs(); }

// Into a match on the open field with no bots, the spawn's class chosen by a click.
void into_the_match(Game& game) {
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 900)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return !game.top_menu() && local_pawn(game) && !local_pawn(game)->dead; }, 300))
      << game.screen();
  // Past the spawn's protection, which would hide a blast at the thrower's feet.
  game.frames(260);
}

TEST(PlayGrenade, AThrownGrenadeLandsMetresOffAndGoesOffAfterItsFuse) {
  struct Case {
    const char* what;
    eng::KeyCode key;
    grenades::GrenadeKind kind;
    float fuse_from, fuse_to;  // seconds from the press to going off
  };
  // The frag cooks from its pin (a cooking grenade is thrown with what is
  // left of its 3.5 s); the flashbang's 1.5 s start as it leaves the hand.
  const Case cases[] = {{"frag", eng::KeyCode::KeyG, grenades::GrenadeKind::Frag, 3.2f, 4.2f},
                        {"flashbang", eng::KeyCode::Digit4, grenades::GrenadeKind::Flash, 1.6f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game({.args = {"--map", "mp_openfield", "--bots", "0"}});
    into_the_match(game);
    if (HasFatalFailure()) return;
    const auto before = local_pawn(game);
    ASSERT_TRUE(before);
    const auto kind = static_cast<std::uint8_t>(c.kind);
    const float pressed = seconds(game);
    game.press(c.key, 2);
    ASSERT_TRUE(game.frames_until([&] { return live_grenade(game, kind).has_value(); }, 120))
        << "no grenade left the hand";
    glm::vec3 last = *live_grenade(game, kind);
    float gone = 0;
    ASSERT_TRUE(game.frames_until(
        [&] {
          if (auto g = live_grenade(game, kind)) {
            last = *g;
            return false;
          }
          gone = seconds(game);
          return true;
        },
        600))
        << "the grenade never went off";
    const float off = glm::length(glm::vec2(last.x - before->at.x, last.z - before->at.z));
    EXPECT_GT(off, 3.0f) << "it went off at the thrower's feet";
    EXPECT_LT(off, 25.0f);
    EXPECT_GT(gone - pressed, c.fuse_from) << "it went off before its fuse was over";
    EXPECT_LT(gone - pressed, c.fuse_to);
    game.frames(30);
    const auto after = local_pawn(game);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->dead) << "the thrower died of his own grenade";
    EXPECT_EQ(after->hp, before->hp);
    // The grenade flew as its kind's model.
    for (const std::string& line : game.log().lines()) EXPECT_EQ(line.find("model  not found"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace startup::play
