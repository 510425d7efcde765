/*
 * Checks the view switches, the shoulder camera and the layers of local and watched bodies. The
 * plain functions are compared with fixed numbers; each system runs alone in a Frame, whose world
 * the test fills with the entities the system queries. A test then changes components or resources
 * and calls frame() again, so later checks depend on the state that earlier frames left. Commands
 * queued by a system have taken effect when frame() returns, so results are read straight after
 * it.
 */
#include "game/wardrobe/camera.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/camera.hpp"
#include "game/cover/cover.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/replay.hpp"
#include "game/loadout/loadout.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/camera.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace wardrobe::camera {
namespace {

namespace ph = eng::physics;

// An empty value counts as set, since only the variable's presence matters. It is set before the
// app is built, because the plugin takes the starting flags from it, and cleared at the end so
// that later tests do not inherit it.
TEST(ThirdPersonSwitches, PluginStartsFromTheEnvironment) {
  for (const bool set : {false, true}) {
    if (set)
      ::setenv("TARNWICK_THIRDPERSON", "", 1);
    else
      ::unsetenv("TARNWICK_THIRDPERSON");
    eng::App app;
    app.add_plugin<WardrobePlugin>();
    const auto& view = app.world().resource<third_person_switches>();
    for (std::uint64_t slot = 0; slot < 4; ++slot) EXPECT_EQ(view.third(slot), set) << slot;
    // There are flags for four slots only; slot 4 reads as first person even with the variable
    // set.
    EXPECT_FALSE(view.third(4));
  }
  ::unsetenv("TARNWICK_THIRDPERSON");
}

// A world with one frame system; `frame()` runs it once.
struct Frame {
  eng::App app;
  explicit Frame(eng::SystemFn system) {
    app.insert_resource(ThirdPersonView{});
    app.add_systems(eng::Update, system);
  }
  eng::World& w() { return app.world(); }
  void frame() { app.update(); }
};

TEST(ToggleView, FiveFlipsOnlyKeyboardSlots) {
  Frame f(toggle_view);
  // The pad holds the same F5 press, so only the device check can keep slot 0 from flipping.
  splitscreen::PlayerInput pad;
  pad.device = 0;
  pad.keys.press(eng::KeyCode::F5);
  splitscreen::PlayerInput keyboard;
  keyboard.keys.press(eng::KeyCode::F5);
  f.w().spawn(splitscreen::LocalSlot{0}, pad);
  const eng::Entity second = f.w().spawn(splitscreen::LocalSlot{1}, keyboard);
  f.frame();
  EXPECT_FALSE(f.w().resource<ThirdPersonView>().third(0));
  EXPECT_TRUE(f.w().resource<ThirdPersonView>().third(1));
  EXPECT_EQ(view_log_line(1, true), "view: third person (player 2)");
  EXPECT_EQ(view_log_line(0, false), "view: first person");
  // Held, not newly pressed: no second flip.
  f.w().get_mut<splitscreen::PlayerInput>(second)->keys.clear();
  f.frame();
  EXPECT_TRUE(f.w().resource<ThirdPersonView>().third(1));
}

TEST(ShoulderCamera, KeepsOffWalls) {
  const glm::vec3 eye(1, 2, 3);
  const glm::quat facing(1, 0, 0, 0);
  const float full = glm::length(kShoulderOffset);
  EXPECT_NEAR(full, 2.3451f, 1e-4);
  struct Case {
    std::optional<float> hit;
    float distance;
  };
  // A hit at 0.5 leaves 0.3476 after the margin; 0.1 is less than the margin and is clamped to the
  // eye; no hit, or one beyond the full length, gives the whole offset.
  for (const Case& c : {Case{0.5f, 0.5f - 0.1524f}, Case{0.1f, 0.0f}, Case{std::nullopt, full}, Case{3.0f, full}})
    EXPECT_NEAR(glm::distance(shoulder_camera_position(eye, facing, c.hit), eye), c.distance, 1e-4)
        << c.hit.value_or(-1);
}

TEST(ShoulderCamera, PlacedBehindTheEyeOrByTheCoverCamera) {
  Frame f(place_third_person_camera);
  f.w().resource_mut<ThirdPersonView>().flags[0] = true;
  f.w().insert_resource(ph::SpatialQuery{});
  f.w().insert_resource(cover::CoverView{});
  // A wall 1 m behind the eye, across the camera's way back.
  ph::BodyDesc wall;
  // These are half extents: centred at z = 1.1 with 0.1 on each side, the near face lies at z = 1.
  wall.shape = ph::Shape::box({5, 5, 0.1f});
  wall.pose.position = {0, 1.5f, 1.1f};
  // The layers must be among those the camera's ray accepts, or it would pass through the wall.
  wall.layers = {0x2, 0};
  ASSERT_TRUE(f.w().resource_mut<ph::SpatialQuery>().world().add(eng::Entity{900, 0}, wall).has_value());
  f.w().spawn(splitscreen::LocalSlot{0});
  eng::Transform eye;
  eye.translation = {0, 1.5f, 0};
  const eng::Entity cam = f.w().spawn(splitscreen::SlotCamera{0}, eye);
  f.frame();
  const glm::vec3 o = glm::normalize(kShoulderOffset);
  // The ray is slanted, so it travels farther than 1 m: o.z is about 0.975, the hit about 1.026,
  // and the camera stops about 0.873 from the eye.
  const float hit = 1.0f / o.z;  // where the ray meets the wall's face at z = 1
  EXPECT_NEAR(glm::distance(f.w().get<eng::Transform>(cam)->translation, eye.translation), hit - kWallMargin, 1e-3);

  // In the third-person mode the cover camera decides.
  *f.w().get_mut<eng::Transform>(cam) = eye;
  // These rules turn cover on. The transform was put back first, because the system takes the
  // current position as the eye.
  f.w().insert_resource(combat::MatchRules{6, false});
  f.frame();
  // The same call with the same inputs gives the expected place, so this checks that the system
  // hands over to the cover camera, not the offset itself.
  const glm::vec3 want = cover::cover_camera_offset(f.w().resource<ph::SpatialQuery>().world(), eye.translation,
                                                    eye.rotation, 0, f.w().resource<cover::CoverView>());
  EXPECT_NEAR(glm::distance(f.w().get<eng::Transform>(cam)->translation, want), 0.0f, 1e-5);
  f.w().insert_resource(combat::MatchRules{0, false});

  // A first-person slot keeps its eye.
  *f.w().get_mut<eng::Transform>(cam) = eye;
  f.w().resource_mut<ThirdPersonView>().flags[0] = false;
  f.frame();
  EXPECT_EQ(f.w().get<eng::Transform>(cam)->translation, eye.translation);
}

TEST(LocalBodies, LayersOfBodiesAndSlotCameras) {
  EXPECT_EQ(local_body_layer_for(0, 1, false, false), 2u);
  EXPECT_EQ(local_body_layer_for(0, 1, false, true), 0u);
  EXPECT_EQ(local_body_layer_for(0, 1, true, false), 0u);
  EXPECT_EQ(local_body_layer_for(1, 2, false, false), 32u);
  // Besides the bodies, the slot cameras draw the watched bodies that do not leave them out.
  const auto with_watched = [](std::set<unsigned> base, unsigned slot) {
    for (unsigned hidden = 1; hidden < 16; ++hidden)
      if (!(hidden & (1u << slot))) base.insert(44 + hidden);
    return base;
  };
  // In first person slot 0 draws the other body on 32 but not its own on 31; in third person slot
  // 1 draws both, and has no layer 36.
  EXPECT_EQ(slot_camera_layer_set(0, 2, false), with_watched({0, 32, 35, 40}, 0));
  EXPECT_EQ(slot_camera_layer_set(1, 2, true), with_watched({0, 31, 32, 41}, 1));
}

// A teammate's body whose eye a dead slot's first-person camera follows is
// left out of that slot's view alone (the eye is inside it), whoever else
// watches it or looks at it; it comes back on its own layer once no slot
// follows it. A split-screen player's own body watched by another slot
// stays out of its own view too.
TEST(WatchedBodies, LeftOutOfTheViewsThatFollowTheirEye) {
  Frame f(hide_watched_bodies);
  f.w().insert_resource(splitscreen::LocalPlayerCount{2});
  // The mesh hangs below a bone, so a body without LocalBody is handled right only if the whole
  // tree is searched. A local body starts on the layer show_local_bodies would give it, since that
  // system does not run here.
  const auto body = [&](std::optional<std::uint64_t> local_slot) {
    const eng::Entity pawn = f.w().spawn(eng::Transform{});
    const eng::Entity root = f.w().spawn(thirdperson::BodyOwner{pawn}, eng::Transform{}, eng::Visibility::Inherited);
    const eng::Entity bone = f.w().spawn(eng::Transform{}, eng::ChildOf{root});
    const eng::Entity mesh = f.w().spawn(eng::Mesh3d{}, eng::ChildOf{bone});
    if (local_slot) {
      f.w().insert(mesh, eng::RenderLayers::layer(local_body_layer_for(*local_slot, 2, false, false)));
      f.w().insert(root, LocalBody{*local_slot, {mesh}});
    }
    return std::pair{pawn, mesh};
  };
  const auto [bot, bot_mesh] = body(std::nullopt);
  const auto [mate, mate_mesh] = body(1);
  const eng::Entity first = f.w().spawn(splitscreen::LocalSlot{0});
  const eng::Entity second = f.w().spawn(splitscreen::LocalSlot{1});
  // A missing component reads as the default layers, which the slot cameras draw through layer 0.
  const auto layers = [&](eng::Entity mesh) {
    const auto* l = f.w().get<eng::RenderLayers>(mesh);
    return l ? *l : eng::RenderLayers{};
  };
  // Judges by the overlap of mesh and camera layers, so the cases state who sees the body rather
  // than which number it has.
  const auto seen_by = [&](eng::Entity mesh, unsigned slot) {
    const auto set = slot_camera_layer_set(slot, 2, f.w().resource<ThirdPersonView>().third(slot));
    for (unsigned l : set)
      if (layers(mesh).intersects(eng::RenderLayers::layer(l))) return true;
    return false;
  };
  struct Case {
    const char* what;
    std::optional<eng::Entity> first_watches, second_watches;
    bool first_third_person;
    bool bot_seen_by_first, bot_seen_by_second;
  };
  // The rows run in order in one world. The bot's layer goes from the default to 45 (mask 1), 47
  // (mask 3), 46 (mask 2, as a third-person slot does not count as a watcher) and back to the
  // default.
  const Case cases[] = {
      {"nobody watches", std::nullopt, std::nullopt, false, true, true},
      {"the first slot watches the bot", bot, std::nullopt, false, false, true},
      {"both watch the bot", bot, bot, false, false, false},
      {"the first slot watches it from behind", bot, bot, true, true, false},
      {"nobody again", std::nullopt, std::nullopt, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto [slot_pawn, target] : {std::pair{first, c.first_watches}, {second, c.second_watches}}) {
      if (target) f.w().insert(slot_pawn, player::Spectating{"bot", *target});
      else f.w().remove<player::Spectating>(slot_pawn);
    }
    f.w().resource_mut<ThirdPersonView>().flags[0] = c.first_third_person;
    f.frame();
    EXPECT_EQ(seen_by(bot_mesh, 0), c.bot_seen_by_first);
    EXPECT_EQ(seen_by(bot_mesh, 1), c.bot_seen_by_second);
  }
  EXPECT_FALSE(f.w().has<eng::RenderLayers>(bot_mesh)) << "the bot's body is back on the default layer";
  // The second player's own body, watched by the first.
  f.w().insert(first, player::Spectating{"mate", mate});
  // The mask joins the first slot's bit with the owner's: 1 | 2 = 3, layer 47, which neither
  // camera draws.
  f.frame();
  EXPECT_FALSE(seen_by(mate_mesh, 0));
  EXPECT_FALSE(seen_by(mate_mesh, 1));
  f.w().remove<player::Spectating>(first);
  f.frame();
  EXPECT_EQ(layers(mate_mesh), eng::RenderLayers::layer(32));
  EXPECT_TRUE(seen_by(mate_mesh, 0));
  EXPECT_FALSE(seen_by(mate_mesh, 1));
}

TEST(LocalBodies, ShownOnTheirLayerAndHiddenWhileChoosingAClass) {
  Frame f(show_local_bodies);
  const eng::Entity mesh = f.w().spawn(eng::Transform{});
  const eng::Entity body = f.w().spawn(LocalBody{0, {mesh}}, eng::Visibility::Inherited);
  const eng::Entity pawn = f.w().spawn(splitscreen::LocalSlot{0}, player::AwaitingClass{});
  // The layer is written although the body is hidden, so it is already right when the body is
  // shown.
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(2));
  EXPECT_EQ(*f.w().get<eng::Visibility>(body), eng::Visibility::Hidden);
  f.w().remove<player::AwaitingClass>(pawn);
  f.frame();
  EXPECT_EQ(*f.w().get<eng::Visibility>(body), eng::Visibility::Inherited);
  // Nothing changed: nothing is applied again.
  f.w().insert(mesh, eng::RenderLayers::layer(7));
  // Layer 7 is a mark the system would not write here: a body applied again would be back on 2.
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(7));
  // Third person draws the body on the default layer.
  f.w().resource_mut<ThirdPersonView>().flags[0] = true;
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(0));
}

// The dead player's own camera lies at the body until a replay takes the
// view: a killcam that only waits to start leaves the body off that camera.
TEST(LocalBodies, AKillcamWaitingToStartKeepsTheBodyOffItsOwnersView) {
  Frame f(show_local_bodies);
  f.w().insert_resource(killcam::Killcam{});
  // Busy with no replay is the waiting state; the replay placed below is what makes it show.
  f.w().insert_resource(killcam::KillcamBusy{true});
  const eng::Entity mesh = f.w().spawn(eng::Transform{});
  f.w().spawn(LocalBody{0, {mesh}}, eng::Visibility::Inherited);
  f.w().spawn(splitscreen::LocalSlot{0});
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(2)) << "waiting";
  f.w().resource_mut<killcam::Killcam>().replay.emplace();
  // The slot stays in first person, so the move to layer 0 comes from the replay alone.
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(0)) << "the killer's view";
  f.w().resource_mut<killcam::Killcam>().replay.reset();
  f.w().resource_mut<killcam::KillcamBusy>().busy = false;
  f.frame();
  EXPECT_EQ(*f.w().get<eng::RenderLayers>(mesh), eng::RenderLayers::layer(2)) << "after";
}

}  // namespace
}  // namespace wardrobe::camera
