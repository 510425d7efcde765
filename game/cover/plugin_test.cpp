
#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "game/movement/mover.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/state.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/weapons/state.hpp"
#include "testing/scoped_env.hpp"

namespace cover {
namespace {

// The match's mode: the third-person mode (6) switches cover on.
inline constexpr std::uint8_t kCoverMode = 6;

struct CoverApp {
  eng::App app;
  eng::Entity pawn;
  explicit CoverApp(std::uint8_t mode = 0) {
    app.insert_resource(combat::MatchRules{mode, false});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<CoverPlugin>();
    app.insert_resource(thirdperson::ThirdPersonView{});
    eng::World& w = app.world();
    w.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({20, 0.5f, 20})},
            eng::physics::CollisionLayers{0x2, 0});
    // A standing wall 0.8 m ahead (-z).
    w.spawn(eng::Transform::from_xyz(0, 1.25f, -0.95f), eng::physics::Collider{eng::physics::Shape::box({3, 1.25f, 0.15f})},
            eng::physics::CollisionLayers{0x2, 0});
    pawn = w.spawn(eng::Transform::from_xyz(0, 0, 0), movement::Mover{}, movement::MoveInput{}, movement::ViewAngles{},
                   weapons::WeaponInput{}, movement::LocalPlayer{}, splitscreen::LocalSlot{0},
                   splitscreen::PlayerInput{});
    frames(2);  // the colliders reach the collision world
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  CoverPrompt prompt() const {
    const auto* p = app.world().get<CoverPrompt>(pawn);
    return p ? *p : CoverPrompt{};
  }
  std::array<bool, 4> third_person() const { return app.world().resource<thirdperson::ThirdPersonView>().flags; }
  void tap() { tap(pawn); }
  void tap(eng::Entity who) {
    app.world().get_mut<splitscreen::PlayerInput>(who)->keys.press(eng::KeyCode::KeyX);
    app.update();
    auto& keys = app.world().get_mut<splitscreen::PlayerInput>(who)->keys;
    keys.release(eng::KeyCode::KeyX);
    keys.clear();
  }
};

TEST(CoverPlugin, TakenWithTheKeyAndEndedByDeath) {
  CoverApp c(kCoverMode);
  EXPECT_TRUE(c.prompt().available);
  EXPECT_EQ(c.third_person(), (std::array<bool, 4>{true, true, true, true}));  // cover plays in third person
  c.tap();
  ASSERT_TRUE(c.app.world().has<InCover>(c.pawn));
  c.frames(2);
  EXPECT_TRUE(c.prompt().engaged);
  EXPECT_FALSE(c.prompt().available);
  EXPECT_TRUE(c.app.world().get<InCover>(c.pawn)->high);

  c.app.world().insert(c.pawn, movement::Dead{});
  c.frames(1);
  EXPECT_FALSE(c.app.world().has<InCover>(c.pawn));
  c.app.world().remove<movement::Dead>(c.pawn);  // respawned where it stood
  c.frames(3);
  EXPECT_FALSE(c.app.world().has<InCover>(c.pawn));
  EXPECT_EQ(c.app.world().get<movement::MoveInput>(c.pawn)->stance, 0);
}

// A second split-screen slot takes cover by its own X; slot 0's pawn stays
// out and its hints stay its own.
TEST(CoverPlugin, EachSlotTakesCoverByItsOwnKey) {
  CoverApp c(kCoverMode);
  auto& w = c.app.world();
  const eng::Entity second = w.spawn(eng::Transform::from_xyz(1.5f, 0, 0), movement::Mover{}, movement::MoveInput{},
                                     movement::ViewAngles{}, weapons::WeaponInput{}, splitscreen::LocalSlot{1},
                                     splitscreen::PlayerInput{});
  c.frames(1);
  c.tap(second);
  c.frames(2);
  EXPECT_TRUE(w.has<InCover>(second));
  EXPECT_FALSE(w.has<InCover>(c.pawn));
  EXPECT_TRUE(c.prompt().available);
  EXPECT_FALSE(c.prompt().engaged);
  EXPECT_FALSE(w.has<CoverPrompt>(second));  // the prompt is slot 0's
}

TEST(CoverPlugin, LeavingMarkExpires) {
  CoverApp c(kCoverMode);
  c.tap();
  ASSERT_TRUE(c.app.world().has<InCover>(c.pawn));
  c.tap();
  EXPECT_FALSE(c.app.world().has<InCover>(c.pawn));
  EXPECT_TRUE(c.app.world().has<LeavingCover>(c.pawn));
  c.frames(60);  // about a second
  EXPECT_FALSE(c.app.world().has<LeavingCover>(c.pawn));
}

TEST(CoverPlugin, NothingOutsideTheCoverMode) {
  if (std::getenv("TARNWICK_COVER")) GTEST_SKIP() << "cover forced on by the environment";
  CoverApp c;
  c.tap();
  EXPECT_FALSE(c.app.world().has<InCover>(c.pawn));
  EXPECT_EQ(c.prompt(), CoverPrompt{});
  EXPECT_EQ(c.third_person(), (std::array<bool, 4>{}));  // another mode keeps the switches
}

// The cover switch is the app's own: each app built in the same process
// follows TARNWICK_COVER as it was while the app was built, whatever an app
// before it saw; the mode switches cover on either way.
TEST(CoverPlugin, EachAppFollowsTheCoverSwitchItWasBuiltWith) {
  struct Case {
    const char* cover;  // TARNWICK_COVER while the app is built; null: unset
    std::uint8_t mode;
    bool available;
  };
  const Case cases[] = {{"1", 0, true}, {nullptr, 0, false}, {"", 0, true}, {nullptr, kCoverMode, true}, {nullptr, 0, false}};
  for (const Case& c : cases) {
    std::optional<CoverApp> app;
    {
      ::testing::ScopedEnv cover("TARNWICK_COVER", c.cover);
      app.emplace(c.mode);
    }
    app->frames(1);
    EXPECT_EQ(app->prompt().available, c.available) << (c.cover ? c.cover : "(unset)") << " mode " << int(c.mode);
  }
}


// The narrowed field of view starts from the player's own: the override
// (clamped to 10..120) while it is set, else the applied cg_fov.
TEST(CoverAim, FieldOfViewStartsFromTheOverride) {
  struct Case {
    float override_degrees, aim, degrees;
  };
  const Case cases[] = {{0, 0, 65}, {90, 0, 90}, {200, 0, 120}, {-5, 0, 65}, {90, 1, 90 * 0.82f}};
  for (const Case& c : cases) {
    eng::World w;
    w.insert_resource(combat::MatchRules{kCoverMode, false});
    CoverView view;
    view.aim[0] = c.aim;
    w.insert_resource(view);
    player::set_fov_override(w, c.override_degrees);
    const eng::Entity cam = w.spawn(splitscreen::SlotCamera{0}, eng::PerspectiveProjection{});
    cover_aim_fov(w);
    EXPECT_NEAR(w.get<eng::PerspectiveProjection>(cam)->fov_y, glm::radians(c.degrees), 1e-4f) << c.override_degrees;
  }
}

// With the body-camera style the body camera aims the shots: the cover aim
// writes no free aim and shows no held shot, even hidden behind high cover.
TEST(CoverAim, TheBodyCameraStyleLeavesTheAimAlone) {
  for (const player::Gunplay style : {player::Gunplay::Harnak, player::Gunplay::Bodycam}) {
    eng::World w;
    w.insert_resource(combat::MatchRules{kCoverMode, false});
    w.insert_resource(CoverView{});
    w.insert_resource(eng::physics::SpatialQuery{});
    w.insert_resource(style);
    w.spawn(splitscreen::SlotCamera{0}, eng::Transform::from_xyz(0, 1.6f, 2.0f));
    InCover high;
    high.normal = {0, 0, 1};
    high.along = {-1, 0, 0};
    high.high = true;
    const eng::Entity pawn = w.spawn(splitscreen::LocalSlot{0}, eng::Transform{}, movement::Mover{},
                                     weapons::WeaponInput{}, high, CoverPrompt{true, true, false});
    cover_third_person_aim(w);
    w.apply_commands();
    const bool bodycam = style == player::Gunplay::Bodycam;
    EXPECT_EQ(w.get<CoverPrompt>(pawn)->shot_blocked, !bodycam) << int(style);
    EXPECT_EQ(w.has<weapons::FreeAim>(pawn), !bodycam) << int(style);
  }
}

}  // namespace
}  // namespace cover
