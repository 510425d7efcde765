/*
 * Tests god mode at two levels. The first test calls the frame functions on plain structs. The
 * second runs whole frames of an app with the combat plugin, where damage is sent as messages and
 * the outcome is read from the pawns' components after the update.
 */
#include "game/campaign/god_mode.hpp"

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/campaign/campaign.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"

namespace campaign {
namespace {

// A weapon with just its clip size set, the one stat god_frame_start reads.
weapons::WeaponRef gun_with_clip(std::uint32_t clip) {
  auto stats = std::make_shared<weapons::WeaponStats>();
  stats->clip_size = clip;
  return stats;
}

TEST(GodMode, FrameStartRaisesHealthAndReserve) {
  struct Case {
    std::string what;
    bool has_state;
    std::uint32_t clip_size;  // 0: the state holds no weapon
    std::uint32_t reserve, want_reserve;
  };
  // The huge clip doubles to 0x1'2000'0000, which needs 33 bits; cut to 32 it would be
  // 0x2000'0000, so the expected value is the 32-bit maximum.
  const std::vector<Case> cases = {
      {"no weapon state: health only", false, 30, 0, 0},
      {"a state without a weapon keeps its reserve", true, 0, 7, 7},
      {"below two clips: raised", true, 30, 12, 60},
      {"exactly two clips: kept", true, 30, 60, 60},
      {"more than two clips: kept", true, 30, 200, 200},
      {"a huge clip saturates instead of wrapping", true, 0x9000'0000u, 5, std::numeric_limits<std::uint32_t>::max()},
  };
  for (const Case& c : cases) {
    // The second value is last_hit. It must still be 3 afterwards, which shows that only hp is
    // written.
    combat::Health health{42.0f, 3.0f};
    weapons::WeaponState state;
    // With clip_size 0 the stats stay null, which takes the early return after the health is set.
    if (c.clip_size) state.stats = gun_with_clip(c.clip_size);
    state.reserve = c.reserve;
    god_frame_start(health, c.has_state ? &state : nullptr);
    EXPECT_EQ(health.hp, kGodHealth) << c.what;
    EXPECT_EQ(health.last_hit, 3.0f) << c.what;
    EXPECT_EQ(state.reserve, c.want_reserve) << c.what;
  }
  // Stands for a player who lost 500 during the frame; the end sets full health whatever is left.
  combat::Health health{kGodHealth - 500};
  god_frame_end(health, false);
  EXPECT_EQ(health.hp, 100.0f);
  god_frame_end(health, true);
  EXPECT_EQ(health.hp, 30.0f);
}

// A match with the combat systems and the two god systems between them:
// the local player takes any damage of a frame below the god health and
// shows full health after it; another pawn dies as usual.
struct GodMatch {
  eng::App app;
  explicit GodMatch(bool hardcore) {
    set_campaign_active(app.world(), true);
    app.insert_resource(combat::MatchRules{0, hardcore});
    // Each update advances time by a fixed 125 ms, so the run does not depend on the real clock.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    // Both systems hang on the campaign flag, so clearing it turns god mode off without rebuilding
    // the app.
    app.add_systems(eng::PreUpdate, campaign_god_pre).run_if(campaign_active);
    app.add_systems(eng::PostUpdate, campaign_god_post).run_if(campaign_active);
    app.insert_resource(world::MapInfo{{content::SpawnPoint{{0, 0, 0}, 0}, content::SpawnPoint{{10, 0, 0}, 0}}});
    // Runs one frame before any pawn exists, so the tests start from an app that has already
    // updated.
    app.update();
  }
  eng::World& world() { return app.world(); }
  eng::Entity pawn(std::string name, combat::Team team, float x) {
    eng::Commands c = world().commands();
    const eng::Entity e = combat::spawn_pawn(c, name, team, {x, 0, 0, 0});
    // The spawn is queued in the command buffer, so it is applied here before the caller inserts
    // further components on the entity.
    world().apply_commands();
    return e;
  }
};

TEST(GodMode, TheLocalPlayerSurvivesAFrameOfDamageAndShowsFullHealth) {
  for (const bool hardcore : {false, true}) {
    GodMatch m(hardcore);
    const float full = hardcore ? 30.0f : 100.0f;
    const eng::Entity me = m.pawn("Me", combat::Team::Allies, 0);
    const eng::Entity enemy = m.pawn("Enemy", combat::Team::Axis, 10);
    const eng::Entity other = m.pawn("Other", combat::Team::Axis, 12);
    // The god systems select on this component. The other two pawns lack it and keep their
    // ordinary health.
    m.world().insert(me, movement::LocalPlayer{});
    weapons::WeaponState state;
    state.stats = gun_with_clip(30);
    state.reserve = 4;
    m.world().insert(me, state);
    // A frame without damage first, to see the reserve go from 4 to 2 * 30 = 60.
    m.app.update();
    EXPECT_EQ(m.world().get<weapons::WeaponState>(me)->reserve, 60u) << hardcore;

    // Several blows in one frame, far beyond full health.
    for (float amount : {400.0f, 5000.0f, 90'000.0f})
      m.world().send(combat::Damage{me, "m16_mp", enemy, amount, combat::HitLocation::Head});
    // The control: the same frame must kill a pawn without god mode, which proves that damage is
    // really dealt. 400 is above full health in both modes.
    m.world().send(combat::Damage{other, "m16_mp", me, 400.0f, combat::HitLocation::Head});
    m.app.update();
    EXPECT_FALSE(m.world().has<movement::Dead>(me)) << hardcore;
    // Exactly full health, neither the raised value nor what the blows left of it: the three
    // amounts add up to 95,400, against a start of 1,000,000.
    EXPECT_EQ(m.world().get<combat::Health>(me)->hp, full) << hardcore;
    EXPECT_TRUE(m.world().has<movement::Dead>(other)) << hardcore;

    // Without a campaign the systems stay out of the way.
    set_campaign_active(m.world(), false);
    m.world().send(combat::Damage{me, "m16_mp", enemy, 400.0f, combat::HitLocation::Head});
    m.app.update();
    // The last god frame left him at 100 or 30, so a single blow of 400 now kills him.
    EXPECT_TRUE(m.world().has<movement::Dead>(me)) << hardcore;
  }
}

}  // namespace
}  // namespace campaign
