#include "game/map_editor/plugin.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/hq/current_map.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"
#include "testing/scoped_env.hpp"

namespace map_editor {
namespace {

std::size_t placed_count(eng::World& w) {
  std::size_t n = 0;
  for (auto [e, p] : w.query<const layout::PlacedObject>()) ++n;
  return n;
}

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
  hq::set_current_map("mp_editor_test");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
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
  app.update();
  EXPECT_EQ(placed_count(w), 3u);
  std::size_t effects = 0;
  for (auto [e, p, f] : w.query<const layout::PlacedObject, const layout::PlacedFx>()) {
    EXPECT_EQ(p.index, 4u);
    EXPECT_EQ(f.name, "fire/small");
    ++effects;
  }
  EXPECT_EQ(effects, 1u);

  // Opening and closing after an edit asks the bots to rebuild and applies
  // the spawn points again without duplicating them.
  bots::layout_changed().store(false);
  map_editor_toggle(w, true, 1.0f);
  EXPECT_TRUE(map_editor_open().load());
  {
    auto& editor = w.resource_mut<Editor>();
    EXPECT_FALSE(editor.edited);  // opening clears it
    auto& objects = w.resource_mut<layout::Layout>().objects;
    map_editor_history_step(editor, objects, true, 1.0f);  // the undo counts as an edit
  }
  map_editor_toggle(w, false, 2.0f);
  EXPECT_TRUE(bots::layout_changed().exchange(false));
  app.update();
  EXPECT_EQ(w.resource<world::MapInfo>().spawn_points.size(), 5u);
  EXPECT_EQ(placed_count(w), 2u);  // the undo respawned the list without the effect

  // Leaving the match with the editor open resets everything.
  map_editor_toggle(w, true, 3.0f);
  w.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_FALSE(map_editor_open().load());
  EXPECT_TRUE(w.resource<layout::Layout>().objects.empty());
  EXPECT_FALSE(w.resource<Editor>().open);
  EXPECT_FALSE(w.resource<Editor>().base_spawn_count);
  EXPECT_TRUE(w.resource<ModelCache>().models.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace map_editor
