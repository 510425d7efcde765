// The sample install's animated model, end to end: the map zone and archive
// as written by the sample install tool, the model prepared and spawned, a
// clip played on it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "drelk/qzd/archive.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace models {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes the sample install to a directory of its own, loads the map zone and archive from it, and
// deletes the directory at the end. The process id in the name keeps test processes running side
// by side out of each other's files.
struct SampleContent {
  fs::path dir = fs::temp_directory_path() / ("tarnwick-models-" + std::to_string(::getpid()));
  content::Content content;
  SampleContent() {
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(dir);
    EXPECT_TRUE(sample_install::write_sample_install(dir));
    auto map = common_zone::read_base_zone(dir, sample_install::kMapKey);
    EXPECT_TRUE(map) << map.error().to_string();
    std::vector<fs::path> archives = {dir / "main" / sample_install::kArchiveName};
    auto mounted = drelk::qzd_mount_archives(archives);
    EXPECT_TRUE(mounted);
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    // The map is the one zone pushed, so it is zone 0, which the static model test looks through.
    zones->push_back(std::move(*map));
    content = content::new_model_spawn_ctx(zones, *mounted);
  }
  ~SampleContent() { fs::remove_all(dir); }
};

// Follows one model from content to world space: its bones and parts, the spawned hierarchy, an
// idle clip that keeps the arm at rest, then a fade to a second clip.
TEST(SampleModel, SpawnsAndAnimates) {
  SampleContent sample;
  eng::App app;
  // A fixed step in place of the wall clock makes clip times and the fade come out the same on
  // each run.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(100ms));
  // The hand is checked through its GlobalTransform, which needs transform propagation.
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<ModelsPlugin>();
  auto& w = app.world();
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  ModelAssets assets{meshes, materials, images, ibp, {}};

  auto model = spawn_zone_model(sample.content, sample_install::kDummyModel, assets);
  ASSERT_TRUE(model);
  ASSERT_EQ(model->bones.size(), 3u);
  EXPECT_EQ(model->bones[0].name, "tag_origin");
  EXPECT_EQ(model->bones[1].name, "j_arm");
  EXPECT_EQ(model->bones[2].name, "j_hand");
  ASSERT_EQ(model->parts.size(), 2u);
  // The material's image came from the archive.
  const auto* mat = materials.get(model->parts[0].material);
  ASSERT_NE(mat, nullptr);
  EXPECT_TRUE(mat->base_color_texture.valid());
  // The second part's first vertex hangs on bone 1, j_arm.
  EXPECT_EQ(meshes.get(model->parts[1].mesh)->joints[0].x, 1);

  const eng::Entity root = w.spawn(eng::Transform::from_xyz(1, 0, 2));
  Skeleton sk;
  auto cmds = w.commands();
  auto parts = spawn_skeleton(cmds, sk, {std::nullopt, model, root, std::nullopt, true});
  // The spawn commands are queued; the bone Transforms read below exist once they are applied.
  w.apply_commands();
  EXPECT_EQ(parts.size(), 2u);
  const eng::Entity arm = *skeleton_bone_entity(sk, "j_arm");
  const eng::Entity hand = *skeleton_bone_entity(sk, "j_hand");
  // 40 inches at 0.0254 m each, 1.016 m.
  EXPECT_NEAR(w.get<eng::Transform>(arm)->translation.y, 40 * 0.0254f, 1e-5f);

  auto idle = load_anim_clip(sample.content, sample_install::kDummyIdle);
  auto wave = load_anim_clip(sample.content, sample_install::kDummyWave);
  ASSERT_TRUE(idle && wave);
  AnimPlayer player;
  // Without a fade the blend starts at 1, so the idle clip has full weight from its first update.
  animator_play(player, idle, 0);
  w.insert(root, sk, player);
  app.update();
  app.update();
  EXPECT_NEAR(w.get<eng::Transform>(arm)->translation.y, 40 * 0.0254f, 1e-5f);

  // The wave raises the arm by 30 inches and brings it 10 inches forward;
  // half way through the fade it is half way there.
  animator_play(*w.get_mut<AnimPlayer>(root), wave, 0.2f);
  // One 0.1 s step of a 0.2 s fade makes the blend 0.5, which the easing leaves at 0.5: 40 + 30 /
  // 2 = 55 inches up and 10 / 2 = 5 forward.
  app.update();
  const auto* tf = w.get<eng::Transform>(arm);
  EXPECT_NEAR(tf->translation.y, 55 * 0.0254f, 1e-4f);
  EXPECT_NEAR(tf->translation.x, 5 * 0.0254f, 1e-4f);
  // This step brings the fade to its end and the next one shows that the pose then holds.
  app.update();
  app.update();
  EXPECT_NEAR(w.get<eng::Transform>(arm)->translation.y, 70 * 0.0254f, 1e-4f);
  // The hand follows in world space: root + arm + its own 10 inches along x.
  const auto* g = w.get<eng::GlobalTransform>(hand);
  // In metres, x is 1 + 0.508 and y is 1.778; z is the root's own 2, as neither bone moves along
  // it.
  EXPECT_NEAR(g->matrix[3].x, 1 + 20 * 0.0254f, 1e-4f);
  EXPECT_NEAR(g->matrix[3].y, 70 * 0.0254f, 1e-4f);
  EXPECT_NEAR(g->matrix[3].z, 2.0f, 1e-4f);
}

// Checks both sides of a static model: the map's world refers to it by asset index, and the model
// itself builds without a skeleton being spawned.
TEST(SampleModel, TheMapPlacesAStaticModel) {
  SampleContent sample;
  const drelk::GfxWorldAsset* world = nullptr;
  for (const auto& a : sample.content.zone(0).assets)
    if (const auto* gw = drelk::asset_if<drelk::GfxWorldAsset>(&a.value)) world = gw;
  ASSERT_NE(world, nullptr);
  ASSERT_FALSE(world->static_models.empty());  // the barrel comes first
  const auto& placed = world->static_models[0];
  // The index is dereferenced next, so an empty reference has to stop the test here.
  ASSERT_FALSE(placed.model.empty());
  // The reference counts within the assets of its own zone.
  EXPECT_EQ(drelk::asset_name(sample.content.zone(0).assets[*placed.model.index]), sample_install::kStaticModel);
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  auto model = spawn_zone_model(sample.content, sample_install::kStaticModel, {meshes, materials, images, ibp, {}});
  ASSERT_TRUE(model);
  EXPECT_EQ(model->parts.size(), 1u);
  // 36 inches along the engine's up axis, 0.9144 m.
  EXPECT_NEAR(model->extent.y, 36 * 0.0254f, 1e-5f);
}

}  // namespace
}  // namespace models
