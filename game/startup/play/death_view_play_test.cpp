// A death's view on Drill Yard as a player meets it: the player dies
// standing in the sandbags east of the box (a solid prop a soldier walks
// through, that stops bullets and sight), and the fallen view looks out
// from above them, not from inside the prop, where only its dark insides
// would show.
#include "game/startup/play/play_test_support.hpp"

#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/models/units.hpp"
#include "game/movement/local_player.hpp"
#include "game/player/main_camera.hpp"

namespace startup::play {
namespace {

std::optional<eng::Entity> local_pawn(const Game& game) {
  for (auto [e, pawn] : game.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

// Whether `p` lies inside solid geometry (the world's, or a prop's that stops shots).
bool inside_solid(const Game& game, glm::vec3 p) {
  const auto& spatial = game.world().resource<eng::physics::SpatialQuery>();
  const eng::physics::Ray ray{p, glm::vec3(0, 1, 0), 0.001f, true};
  return spatial.cast_ray(ray, eng::physics::QueryFilter::layers(collision::kMaskWorldShotClip)).has_value();
}

TEST(PlayDeathView, ADeathInASolidPropLooksOutFromAboveIt) {
  Game game;
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("ASSAULT"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
  game.frames(60);
  const auto me = local_pawn(game);
  ASSERT_TRUE(me);
  // The player stands in the sandbags' middle (the map's: 48 x 16 x 32 inches at 288, 144).
  const glm::vec3 bags = models::game_pos_to_engine(288, 144, 0);
  game.world().get_mut<eng::Transform>(*me)->translation = bags;
  game.frames(5);
  ASSERT_TRUE(inside_solid(game, bags + glm::vec3(0, 0.2f, 0))) << "the sandbags are not where the map puts them";
  ASSERT_LT(glm::distance(game.world().get<eng::Transform>(*me)->translation * glm::vec3(1, 0, 1), bags * glm::vec3(1, 0, 1)), 0.1f)
      << "the player was pushed out of the sandbags";
  game.world().send(combat::Damage{*me, "falling", std::nullopt, 1000.0f, combat::HitLocation::Torso, combat::DamageKind::Fall});
  ASSERT_TRUE(game.frames_until([&] { return game.world().has<movement::Dead>(*me); }, 30));
  int inside = 0;
  for (int i = 0; i < 60 && game.world().has<movement::Dead>(*me); ++i) {
    game.frame();
    for (auto [e, tf] : game.world().query<const eng::GlobalTransform>(eng::With<player::MainCamera>{}))
      inside += inside_solid(game, tf.translation());
  }
  EXPECT_EQ(inside, 0) << "frames of the death's view from inside the sandbags";
}

}  // namespace
}  // namespace startup::play
