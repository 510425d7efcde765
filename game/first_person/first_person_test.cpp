/*
 * Runs whole apps with the first-person plugin and checks what its systems leave on the entities
 * after each update. Most of the setup is shared: a fixed 16 ms step, the transform and state
 * plugins, then add_first_person. Landings are made by hand, by spawning a falling mover and
 * grounding it some frames later. The last test leaves the plugin out and runs only the settings
 * system, in two apps side by side.
 */
#include "game/first_person/first_person.hpp"

#include <array>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/window/window.hpp"
#include "game/first_person/body/own_body.hpp"
#include "game/first_person/feel/feel.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/options.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings/settings.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/state.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace first_person {
namespace {

// The first-person plugin with what it needs: the collision world and the
// settings record at the game's defaults, with the fuller bob, whose
// landings dip the view.
void add_first_person(eng::App& app) {
  // The settings must be complete before they are inserted: the map starts from the defaults and
  // the bob style is overwritten in it, then the map is moved into the resource.
  app.add_plugin<eng::physics::PhysicsPlugin>();
  settings::SettingMap values = perf::settings_defaults_map();
  values["cg_bobstyle"] = "modern";
  app.insert_resource(settings::Settings{std::move(values)});
  app.add_plugin<settings_engine::SettingsEnginePlugin>();
  app.add_plugin<FirstPersonPlugin>();
}

TEST(FirstPersonPlugin, EveryLocalSlotGetsHandsAndFeelOnce) {
  eng::App app;
  // A fixed step makes the frame count stand for game time, whatever the speed of the machine
  // running the test.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  add_first_person(app);
  // The slot has no mover, view angles or weapon: being a local slot must be enough to get both
  // states. The other entity has a transform only and must get no hands.
  const eng::Entity slot = app.world().spawn(splitscreen::LocalSlot{0});
  const eng::Entity other = app.world().spawn(eng::Transform{});
  app.update();
  EXPECT_TRUE(app.world().has<live_hands::LiveHands>(slot));
  EXPECT_TRUE(app.world().has<feel::Feel>(slot));
  EXPECT_FALSE(app.world().has<live_hands::LiveHands>(other));
  // A slot that loses its state gets a fresh one.
  app.world().get_mut<live_hands::LiveHands>(slot)->reach = 7.0f;
  app.world().remove<live_hands::LiveHands>(slot);
  app.update();
  ASSERT_TRUE(app.world().has<live_hands::LiveHands>(slot));
  // The removed state had a reach of 7, so 0 here shows that a new state was made and the old one
  // was not put back.
  EXPECT_EQ(app.world().get<live_hands::LiveHands>(slot)->reach, 0.0f);
}

// The feel's view offsets reach the camera's copy on the pawn every frame:
// a landing dips the view, and the copy follows it.
TEST(FirstPersonPlugin, TheFeelsViewOffsetsReachThePawnsViewFeel) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  add_first_person(app);
  movement::Mover mover;
  mover.eye_height = 1.524f;
  // The pawn starts in the air at 6 m/s downwards, so the frames before the landing give the feel
  // a fall to remember.
  mover.on_ground = false;
  mover.velocity = {0, -6.0f, 0};
  const eng::Entity pawn = app.world().spawn(splitscreen::LocalSlot{0}, movement::ViewAngles{}, mover,
                                             weapons::WeaponState{}, eng::Transform{});
  bool dipped = false;
  for (int frame = 0; frame < 30; ++frame) {
    // Grounding the pawn also clears its velocity, so in this frame the impact speed can come only
    // from what was remembered of the frame before.
    if (frame == 5) {
      auto* m = app.world().get_mut<movement::Mover>(pawn);
      m->on_ground = true;
      m->velocity = glm::vec3(0);
    }
    app.update();
    const auto* feel = app.world().get<feel::Feel>(pawn);
    const auto* view = app.world().get<player::ViewFeel>(pawn);
    // A frame in which the pawn has no feel yet is passed over. Once it has one, the camera's copy
    // must be there too.
    if (!feel) continue;
    ASSERT_TRUE(view) << frame;
    // The values are compared exactly and after the same update, so a copy that lags one frame
    // behind fails as soon as the view moves.
    EXPECT_EQ(*view, (player::ViewFeel{feel->view_height, feel->view_pitch, feel->view_roll, feel->fov_punch_out}))
        << frame;
    // The result is latched, because the dip may be over again by the last frame.
    dipped = dipped || view->height != 0.0f;
  }
  EXPECT_TRUE(dipped) << "the landing moved the view";
}

// Every split-screen player's hands live: each local slot's pawn, not only
// the one this machine's first player steers, gets its live hands advanced
// (a landing dips each of their views).
TEST(FirstPersonPlugin, EveryLocalSlotsHandsAreAdvanced) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  add_first_person(app);
  app.insert_resource(live_hands::LiveHandsOverride{2});
  movement::Mover mover;
  mover.eye_height = 1.524f;
  mover.on_ground = false;
  mover.velocity = {0, -6.0f, 0};
  std::array<eng::Entity, 4> pawns;
  for (std::uint64_t slot = 0; slot < pawns.size(); ++slot) {
    pawns[slot] = app.world().spawn(splitscreen::LocalSlot{slot}, movement::ViewAngles{}, mover,
                                    weapons::WeaponState{}, eng::Transform{});
    // Only the first pawn is marked as the local player. Systems that looked for that mark instead
    // of the local slot would leave the other three without moving hands.
    if (slot == 0) app.world().insert(pawns[slot], movement::LocalPlayer{});
  }
  std::array<bool, 4> dipped{};
  for (int frame = 0; frame < 20; ++frame) {
    if (frame == 5)
      for (eng::Entity pawn : pawns) {
        auto* m = app.world().get_mut<movement::Mover>(pawn);
        m->on_ground = true;
        // The hands use the speed kept from the last airborne frame: landing_fall(-6) is 6 / 5.08,
        // about 1.18, and pushes the view shift's z downwards. Being in the air raises the target
        // of that spring instead, so a z below zero points to the landing.
        m->velocity = glm::vec3(0);
      }
    app.update();
    // Each slot keeps its own flag, so one pawn's dip cannot stand in for another's.
    for (std::size_t slot = 0; slot < pawns.size(); ++slot)
      if (const auto* hands = app.world().get<live_hands::LiveHands>(pawns[slot]))
        dipped[slot] = dipped[slot] || hands->view_shift_out.z < 0.0f;
  }
  for (std::size_t slot = 0; slot < pawns.size(); ++slot) {
    const auto* hands = app.world().get<live_hands::LiveHands>(pawns[slot]);
    // Stops the test on a missing state, before the checks below read through the pointer.
    ASSERT_TRUE(hands) << slot;
    EXPECT_TRUE(hands->seeded) << "slot " << slot;
    EXPECT_TRUE(dipped[slot]) << "slot " << slot << ": the landing dipped the view";
  }
}

// In a match the own body is built for the local pawn and posed on the
// third-person skeleton as this frame's propagation placed it: a pawn moved
// in a frame carries its own body along in that same frame.
TEST(FirstPersonPlugin, OwnBodyFollowsThePawnInTheSameFrame) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  add_first_person(app);
  auto& w = app.world();
  movement::Mover mover;
  mover.eye_height = 1.524f;
  const eng::Entity pawn = w.spawn(splitscreen::LocalSlot{0}, movement::ViewAngles{}, mover, eng::Transform{});
  const eng::Entity body = w.spawn(eng::Transform{}, eng::ChildOf{pawn});
  // The parent is an index into the rig, and -1 hangs the bone on the body itself. A parent has to
  // be listed before its children, since the loop below looks up its entity among the bones
  // already spawned.
  struct Bone {
    const char* name;
    int parent;
    glm::vec3 at;
  };
  const Bone rig[] = {{"j_mainroot", -1, {0, 1.0f, 0}}, {"j_hip_le", 0, {0.1f, -0.1f, 0}},
                      {"j_spinelower", 0, {0, 0.1f, 0}}, {"j_spine4", 2, {0, 0.3f, 0}}, {"j_neck", 3, {0, 0.2f, 0}}};
  models::Skeleton skeleton;
  std::vector<eng::Entity> bones;
  for (const Bone& b : rig) {
    const eng::Entity e = w.spawn(eng::Transform::from_xyz(b.at.x, b.at.y, b.at.z),
                                  eng::ChildOf{b.parent < 0 ? body : bones[static_cast<std::size_t>(b.parent)]});
    bones.push_back(e);
    // The entity goes into both lists in rig order, so an index means the same bone in the
    // skeleton and in the mesh's joints.
    skeleton.bones.push_back({eng::Transform::from_xyz(b.at.x, b.at.y, b.at.z), e, b.name, {}});
  }
  w.insert(body, std::move(skeleton));
  // The mesh is skinned to these same bone entities and then listed in the body's LocalBody, which
  // ties mesh, skeleton and pawn together for the own body to be built from.
  const eng::Entity mesh = w.spawn(eng::Mesh3d{}, eng::SkinnedMesh{{}, bones}, eng::MeshMaterial3d{}, eng::ChildOf{body});
  w.insert(body, wardrobe::camera::LocalBody{0, {mesh}});
  w.insert(pawn, thirdperson::Body{body});

  app.update();  // built, hidden
  const auto* own = app.world().get<body::OwnBody>(pawn);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->mainroot.has_value());
  // The joint belongs to the own body, not to the third-person rig above, so its position shows
  // where the own body was posed.
  const eng::Entity hips = own->joints[*own->mainroot].entity;
  app.update();  // shown and posed
  const auto* shown = app.world().get<eng::Visibility>(own->root);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(*shown, eng::Visibility::Inherited);
  // The jumps differ in size and direction, so a body one frame late is caught: after the move to
  // -2.5 it would still stand at 3.
  for (float x : {3.0f, -2.5f, 7.0f}) {
    app.world().get_mut<eng::Transform>(pawn)->translation.x = x;
    app.update();
    // The fourth column of the matrix holds the world position. The height is not checked, only x
    // and z; 11 in is 0.2794 m.
    const glm::vec3 at(app.world().get<eng::GlobalTransform>(hips)->matrix[3]);
    EXPECT_NEAR(at.x, x, 1e-4f);
    EXPECT_NEAR(at.z, 11.0f * 0.0254f, 1e-4f);  // standing: the hips 11 in behind the body
  }
}

// Two apps in one process with other first-person settings: each app's
// switch defaults follow its own settings, whichever applied its settings
// last.
TEST(RecordsPerApp, EachAppsSwitchDefaultsFollowItsOwnSettings) {
  testing::ScopedEnv body("TARNWICK_FP_BODY", nullptr);
  testing::ScopedEnv bob("TARNWICK_FP_BOB", nullptr);
  struct Case {
    const char* fullbody;
    const char* bobstyle;
    bool body, bob;
  };
  // The two cases are opposite in both switches, so a value taken over from the other app cannot
  // pass by chance.
  const Case cases[] = {{"0", "modern", false, true}, {"1", "classic", true, false}};
  std::array<std::unique_ptr<eng::App>, 2> apps;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    apps[i] = std::make_unique<eng::App>();
    settings::Settings s;
    s.values["cg_fullbody"] = cases[i].fullbody;
    s.values["cg_bobstyle"] = cases[i].bobstyle;
    // The typed settings are read from the text values, so this comes after both values are set
    // and before the record is moved into the app.
    settings::read_typed(s);
    apps[i]->insert_resource(std::move(s));
    apps[i]->add_systems(eng::PreUpdate, first_person_settings_follow);
  }
  // Both apps update before either is checked. With defaults shared by the process, the second
  // app's would win, and the first would report the body on and the bob off, the reverse of its
  // case.
  for (auto& app : apps) app->update();
  for (std::size_t i = 0; i < apps.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    EXPECT_EQ(fp_switch(apps[i]->world(), Switch::Body), cases[i].body);
    EXPECT_EQ(fp_switch(apps[i]->world(), Switch::Bob), cases[i].bob);
  }
}

}  // namespace
}  // namespace first_person
