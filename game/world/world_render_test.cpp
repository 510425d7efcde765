// The sample map drawn offscreen with its world materials, static model, sun
// and sky: the frame must show the map, not one flat colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>

#include <fstream>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/shader.hpp"
#include "game/material_class/material_class.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"
#include "game/world/world_material.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;

// The sample map drawn offscreen at the first spawn point, 96 x 64; with
// `whole_stage` every world surface draws with the whole surface stage
// instead of the variant compiled for its material. Shader failures fail.
eng::Image draw_sample_map(bool whole_stage) {
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-world-render-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  EXPECT_TRUE(sample_install::write_sample_install(dir));
  ::setenv("HARNAK_PATH", dir.c_str(), 1);
  ::setenv("TARNWICK_NOPREFETCH", "1", 1);

  // Shader failures are logged, and the material then draws as its standard part.
  const fs::path log_path = dir.string() + ".log";
  eng::log::init();
  EXPECT_TRUE(eng::log::add_file_layer(log_path));
  eng::Image out;
  {
    eng::App app;
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::RenderPlugin>();
    app.add_plugin<material_class::MaterialClassPlugin>();
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<WorldPlugin>();
    app.insert_resource(state::SelectedMap{sample_install::kMapKey});
    eng::World& w = app.world();
    auto r = load_world_stages(w);
    EXPECT_TRUE(r) << r.error().to_string();
    w.apply_commands();
    std::size_t variants = 0;
    auto& materials = w.resource_mut<eng::Assets<WorldMaterial>>();
    std::vector<eng::AssetId> ids;
    materials.for_each([&](eng::AssetId id, const WorldMaterial& m) {
      if (eng::render::split_variant_path(m.fragment_shader)) ids.push_back(id);
    });
    variants = ids.size();
    if (whole_stage)
      for (eng::AssetId id : ids) materials.get_mut(id)->fragment_shader = std::string(kWorldSurfaceShaderPath);
    EXPECT_GT(variants, 0u) << "no world surface drew with a variant of its stage";

    // A camera at the first spawn point, at eye height, looking its way.
    const auto& spawn = w.resource<const MapInfo>().spawn_points.at(0);
    auto target = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::target(96, 64));
    eng::Camera cam;
    cam.target = eng::RenderTarget::to_image(target);
    eng::Transform tf = eng::Transform::from_translation(spawn.position + glm::vec3(0, 1.6f, 0));
    tf.rotation = glm::angleAxis(spawn.yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(-0.2f, glm::vec3(1, 0, 0));
    const eng::Entity camera = w.spawn(cam, tf);
    w.insert(camera, eng::Skybox{w.resource<const MapSkyCube>().texture, 1000.0f});

    app.update();
    app.update();
    for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w, target);
    EXPECT_TRUE(img) << img.error().to_string();
    if (img) out = std::move(*img);
  }
  eng::log::flush();
  eng::log::remove_extra_layers();
  std::ifstream log_in(log_path);
  for (std::string line; std::getline(log_in, line);) {
    EXPECT_EQ(line.find("compiling shader"), std::string::npos) << line;
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  }
  fs::remove(log_path);
  ::unsetenv("HARNAK_PATH");
  ::unsetenv("TARNWICK_NOPREFETCH");
  fs::remove_all(dir);
  return out;
}

TEST(WorldRender, TheSampleMapDrawsOffscreen) {
  const eng::Image img = draw_sample_map(false);
  ASSERT_FALSE(img.data.empty());
  std::unordered_set<std::uint32_t> colours;
  std::uint64_t lit = 0;
  for (std::size_t i = 0; i + 3 < img.data.size(); i += 4) {
    const std::uint8_t* p = &img.data[i];
    colours.insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16);
    lit += (p[0] + p[1] + p[2]) > 30;
  }
  EXPECT_GT(colours.size(), 16u) << "the frame is nearly uniform";
  EXPECT_GT(lit, img.data.size() / 4 / 2) << "most of the frame is dark";
}

// The variants of the surface stage that the map's materials draw with leave
// out only what those materials never use: the picture is the whole stage's,
// to within a level of rounding.
TEST(WorldRender, TheMaterialsVariantsDrawTheWholeStagesPicture) {
  const eng::Image variants = draw_sample_map(false);
  const eng::Image whole = draw_sample_map(true);
  ASSERT_EQ(variants.data.size(), whole.data.size());
  ASSERT_FALSE(variants.data.empty());
  int worst = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < whole.data.size(); ++i) {
    const int d = std::abs(int(variants.data[i]) - int(whole.data[i]));
    worst = std::max(worst, d);
    differing += d != 0;
  }
  EXPECT_LE(worst, 1) << differing << " of " << whole.data.size() << " bytes differ";
}

}  // namespace
}  // namespace world
