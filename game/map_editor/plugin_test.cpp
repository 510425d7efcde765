#include "game/map_editor/map_editor.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/combat/match_rules.hpp"
#include "game/fire/fire.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fx/fx.hpp"
#include "game/map_editor/figures.hpp"
#include "game/map_editor/stream.hpp"
#include "game/state/current_map.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"
#include "testing/scoped_env.hpp"

namespace map_editor {
namespace {

std::size_t placed_count(eng::World& w) { return w.query<const layout::PlacedObject>().count(); }

// A match on a map with a layout: the load places what it can, feeds the
// spawn points once per application, respawns appended records, and leaving
// the match empties it all.
TEST(MapEditorPlugin, MatchLoadRespawnSpawnPointsAndReset) {
  const auto dir = std::filesystem::temp_directory_path() / ("tw_editor_plugin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "mp_editor_test.txt");
    f << "@light 0 0 40 0 0 0 1 1\n"
         "short 1 2\n"
         "@spawn:allies 100 0 0 0 0 0 1 1\n"
         "@hide:com_wall 0 0 0 0 0 0 1 1\n"
         "no_such_model 0 0 0 0 0 0 1 1\n";
  }
  testing::ScopedEnv env("TARNWICK_MAPLAYOUT_DIR", dir.c_str());
  state::set_current_map("mp_editor_test");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<flycam::FlycamPlugin>();
  app.add_plugin<MapEditorPlugin>();
  auto& w = app.world();
  world::MapInfo info;
  info.spawn_points.resize(3);
  w.insert_resource(info);
  app.update();

  const auto& lay = w.resource<layout::Layout>();
  ASSERT_EQ(lay.objects.size(), 4u);
  EXPECT_EQ(lay.kept, std::vector<std::string>{"short 1 2"});
  EXPECT_EQ(placed_count(w), 2u);  // the lamp and the spawn point; the hide record places nothing
  std::size_t lamps = 0;
  for (auto [e, p] : w.query<const eng::PointLight>(eng::With<layout::PlacedObject>{})) {
    ++lamps;
    EXPECT_FLOAT_EQ(p.shadow_depth_bias, 0.08f);
    EXPECT_FLOAT_EQ(p.shadow_normal_bias, 0.6f);
    EXPECT_FLOAT_EQ(p.shadow_map_near_z, 0.1f);
  }
  EXPECT_EQ(lamps, 1u);
  EXPECT_TRUE(w.resource<Editor>().waiting);  // the unknown model
  EXPECT_EQ(w.resource<world::MapInfo>().spawn_points.size(), 5u);
  EXPECT_EQ(w.resource<Editor>().base_spawn_count, 3u);

  // An appended effect is spawned alone, from its index.
  {
    auto& editor = w.resource_mut<Editor>();
    auto& objects = w.resource_mut<layout::Layout>().objects;
    map_editor_snapshot(editor, objects);
    LayoutObject fx;
    fx.name = "@fx:fire/small";
    append_object(editor, objects, fx);
  }
  // With the effects running, the placed effect plays and, burning, is a
  // small fire on its entity for the fire lights and embers.
  w.insert_resource(::fx::FxState{});
  w.insert_resource(fire::FireList{});
  app.update();
  EXPECT_EQ(placed_count(w), 3u);
  std::size_t effects = 0;
  for (auto [e, p, f] : w.query<const layout::PlacedObject, const layout::PlacedFx>()) {
    EXPECT_EQ(p.index, 4u);
    EXPECT_EQ(f.name, "fire/small");
    ++effects;
    const auto& fires = w.resource<fire::FireList>().entries;
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0].source, fire::FireSource{fire::Entity{e}});
    EXPECT_FLOAT_EQ(fires[0].fire_class, 1.0f);
  }
  EXPECT_EQ(effects, 1u);

  // Opening and closing after an edit asks the bots to rebuild and applies
  // the spawn points again without duplicating them.
  w.insert_resource(bots::LayoutChanged{});
  map_editor_toggle(w, true, 1.0f);
  EXPECT_TRUE(combat::map_editor_open(w));
  {
    auto& editor = w.resource_mut<Editor>();
    EXPECT_FALSE(editor.edited);  // opening clears it
    auto& objects = w.resource_mut<layout::Layout>().objects;
    map_editor_history_step(editor, objects, true, 1.0f);  // the undo counts as an edit
  }
  map_editor_toggle(w, false, 2.0f);
  EXPECT_TRUE(std::exchange(w.resource_mut<bots::LayoutChanged>().changed, false));
  app.update();
  EXPECT_EQ(w.resource<world::MapInfo>().spawn_points.size(), 5u);
  EXPECT_EQ(placed_count(w), 2u);  // the undo respawned the list without the effect

  // Leaving the match with the editor open resets everything.
  map_editor_toggle(w, true, 3.0f);
  w.resource_mut<actors::ActorAssets>().animations["at_ease"] = {};
  w.resource_mut<stream::Streamer>().failed.insert("mp_gone");
  w.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_FALSE(combat::map_editor_open(w));
  EXPECT_TRUE(w.resource<layout::Layout>().objects.empty());
  EXPECT_FALSE(w.resource<Editor>().open);
  EXPECT_FALSE(w.resource<Editor>().base_spawn_count);
  EXPECT_TRUE(w.resource<ModelCache>().models.empty());
  EXPECT_TRUE(w.resource<actors::ActorAssets>().animations.empty());
  EXPECT_TRUE(w.resource<stream::Streamer>().failed.empty());
  std::filesystem::remove_all(dir);
}

// Pad mode ends with the next press of any mouse button, not only the left
// or right one; without a press or a motion it stays.
TEST(MapEditorPlugin, AnyMouseButtonLeavesPadMode) {
  struct Case {
    const char* what;
    std::optional<eng::MouseButton> pressed;
    bool pad_mode_after;
  };
  const Case cases[] = {
      {"left", eng::MouseButton::left(), false},
      {"middle", eng::MouseButton::middle(), false},
      {"back", eng::MouseButton::back(), false},
      {"an extra button", eng::MouseButton::other_button(7), false},
      {"no press", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state::set_current_map("mp_editor_pad");
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin<flycam::FlycamPlugin>();
    app.add_plugin<MapEditorPlugin>();
    auto& w = app.world();
    app.update();
    map_editor_toggle(w, true, 0.0f);
    w.resource_mut<EditorPadMode>().on = true;
    eng::ButtonInput<eng::MouseButton> mouse;
    if (c.pressed) mouse.press(*c.pressed);
    w.insert_resource(mouse);
    app.update();
    EXPECT_EQ(w.resource<EditorPadMode>().on, c.pad_mode_after);
  }
}

// The self-test's overview pose: ahead of the camera, above the figures'
// mean height, and the fly camera at that pose looks at their mean position.
TEST(MapEditorSelfTest, OverviewPoseLooksAtTheFigures) {
  auto record = [](const char* name, glm::vec3 at) {
    LayoutObject o;
    o.name = name;
    o.position = at;
    return o;
  };
  struct Case {
    const char* name;
    glm::vec3 camera, f;
    std::vector<LayoutObject> objects;
    std::optional<glm::vec3> mean;  // of the figures; none: no pose
  };
  const Case cases[] = {
      {"no figures", {0, 1.7f, 0}, {0, 0, -1}, {record("barrel", {0, 0, -3}), record("@light", {0, 1.5f, -5})}, std::nullopt},
      {"three figures ahead and right",
       {0, 1.7f, 0},
       {0, 0, -1},
       {record("barrel", {0, 0, -3}), record("@actor:a/auto/at_ease", {1.2f, 0, -4}),
        record("@actor:b/auto/patrol", {2.3f, 0.3f, -4}), record("@actor:c/auto/at_ease", {3.4f, 0.6f, -4})},
       glm::vec3(2.3f, 0.3f, -4)},
      {"camera facing +x on a slope",
       {10, 5, 2},
       {1, 0, 0},
       {record("@actor:a/auto/at_ease", {14, 3, 3}), record("@actor:b/auto/at_ease", {14, 4, 5})},
       glm::vec3(14, 3.5f, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pose = overview_pose(c.camera, c.f, c.objects);
    ASSERT_EQ(pose.has_value(), c.mean.has_value());
    if (!pose) continue;
    EXPECT_NEAR(pose->position.x, c.camera.x + 1.2f * c.f.x, 1e-5f);
    EXPECT_NEAR(pose->position.z, c.camera.z + 1.2f * c.f.z, 1e-5f);
    EXPECT_NEAR(pose->position.y, c.mean->y + 1.6f, 1e-5f);
    const glm::vec3 forward = flycam::flycam_rotation(pose->yaw, pose->pitch) * glm::vec3(0, 0, -1);
    const glm::vec3 want = glm::normalize(*c.mean - pose->position);
    EXPECT_NEAR(forward.x, want.x, 1e-4f);
    EXPECT_NEAR(forward.y, want.y, 1e-4f);
    EXPECT_NEAR(forward.z, want.z, 1e-4f);
    EXPECT_LT(pose->pitch, 0.0f) << "looks down on them";
  }
}

// The editor is flown: an app with the editor but no fly camera stops when it
// is finished, naming both, instead of an editor that opens and cannot move.
TEST(MapEditorPlugin, AnAppWithoutTheFlyCameraIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        eng::App app;
        app.add_plugin<eng::physics::PhysicsPlugin>();
        app.add_plugin<MapEditorPlugin>();
        app.finish();
      },
      "app: plugin .*MapEditorPlugin needs plugin .*FlycamPlugin, which was not added");
}

}  // namespace
}  // namespace map_editor
