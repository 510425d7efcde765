// The map load builds the map's collision: after loading the sample map, rays
// find its floor and walls, the brush model where its entity stands and the
// static models' shapes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/collision/collision.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/world/build_world.hpp"
#include "game/world/world.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;

class SampleMapCollision : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarnwick-world-collision-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    ASSERT_TRUE(sample_install::write_sample_install(dir_));
    save("HARNAK_PATH", dir_.c_str());
    save("TARNWICK_NOPREFETCH", "1");
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<WorldPlugin>();
    app.insert_resource(state::SelectedMap{sample_install::kMapKey});
  }
  void TearDown() override {
    for (auto& [name, old] : saved_)
      if (old) ::setenv(name.c_str(), old->c_str(), 1); else ::unsetenv(name.c_str());
    fs::remove_all(dir_);
  }
  void save(const char* name, const char* value) {
    const char* old = ::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value, 1);
  }
  std::optional<eng::physics::RayHit> ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask) {
    const glm::vec3 a = collision::to_engine(from), d = collision::to_engine(to) - a;
    return app.world().resource<eng::physics::SpatialQuery>().cast_ray(
        {a, glm::normalize(d), glm::length(d), true}, eng::physics::QueryFilter::layers(mask));
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  eng::App app;
};

TEST_F(SampleMapCollision, RaysFindTheLoadedMap) {
  std::vector<std::string> lines;
  {
    eng::log::Capture log;
    auto r = load_world_stages(app.world());
    ASSERT_TRUE(r) << r.error().to_string();
    lines = log.lines();
  }
  app.world().apply_commands();
  app.update();
  // The collision lines come after the render data and before the spawn points.
  std::size_t at = 0;
  for (const char* text :
       {"built render data in ", "collision: 23 solid brushes, 1 player clip, 0 shot clip, ",
        "collision: 4 brushes and meshes of 2 brush entities",
        "collision: 1 solid and 1 foliage static models: 2 triangles, 1 boxes (bullets and sight only)",
        "34 spawn points; map ready in "}) {
    while (at < lines.size() && lines[at].find(text) == std::string::npos) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << text;
  }

  const std::uint32_t solid = collision::bits(collision::Layer::World);
  // A ray onto the floor and one into the east wall.
  auto floor = ray({0, 0, 100}, {0, 0, -100}, solid);
  ASSERT_TRUE(floor);
  EXPECT_NEAR(floor->distance, 100 * 0.0254f, 1e-4f);
  auto wall = ray({0, 0, 64}, {700, 0, 64}, solid);
  ASSERT_TRUE(wall);
  EXPECT_NEAR(wall->distance, 480 * 0.0254f, 1e-4f);
  EXPECT_EQ(collision::surface_name_for_hit(*app.world().get<collision::Surfaces>(wall->entity), wall->normal), "brick");
  // The brush model's platform top, 24 inches up where its entity stands.
  auto platform = ray({-224, -224, 100}, {-224, -224, -100}, solid);
  ASSERT_TRUE(platform);
  EXPECT_NEAR(platform->distance, 76 * 0.0254f, 1e-4f);
  // The same brush model again as the hub range's bullseye, where its entity stands.
  auto bullseye = ray({3300, -700, 100}, {3300, -700, -100}, solid);
  ASSERT_TRUE(bullseye);
  EXPECT_NEAR(bullseye->distance, 76 * 0.0254f, 1e-4f);
  // The sandbags stop bullets, not players.
  EXPECT_TRUE(ray({288, 0, 16}, {288, 300, 16}, collision::bits(collision::Layer::ShotClip)));
  EXPECT_FALSE(ray({288, 0, 16}, {288, 300, 16}, solid));
  EXPECT_TRUE(app.world().has_resource<collision::BrushPlanes>());
}

}  // namespace
}  // namespace world
