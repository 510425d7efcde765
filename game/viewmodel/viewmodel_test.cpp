// The view model of the local player on the sample install's guns: built
// under the main camera on layer 1 with the hands and the gun sharing one
// skeleton, rebuilt only when the weapon changes, and posed from the pawn.
#include "game/viewmodel/viewmodel.hpp"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "drelk/qzd/archive.hpp"
#include "drelk/zone/reader.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/weapons/state.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace viewmodel {
namespace {

namespace fs = std::filesystem;

class ViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("viewmodel_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    testing::write_qzd_file(dir_ / "guns.qzd", sample_install::gun_archive_entries());
    auto set = drelk::qzd_mount_archives(std::vector{dir_ / "guns.qzd"});
    ASSERT_TRUE(set);
    auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
    ASSERT_TRUE(zone);
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*zone));
    w_.insert_resource(content::new_model_spawn_ctx(zones, *set));
    w_.init_resource<gunmodel::GunContentCaches>();
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    w_.init_resource<eng::Assets<gunmodel::CamoMaterial>>();
    camera_ = w_.spawn(eng::Transform{}, player::MainCamera{});
    rifle_ = std::make_shared<weapons::WeaponStats>();
    rifle_->name = "sample_rifle_mp";
    pistol_ = std::make_shared<weapons::WeaponStats>();
    pistol_->name = "sample_pistol_mp";
    pawn_ = w_.spawn(player::LocalPlayer{}, weapons::weapon_state_for(rifle_), movement::Mover{});
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<eng::Entity> roots() {
    std::vector<eng::Entity> out;
    for (auto [e] : w_.query<>(eng::With<ViewModelRoot>{})) out.push_back(e);
    return out;
  }
  void assemble() {
    assemble_view_models(w_);
    w_.apply_commands();
  }

  fs::path dir_;
  eng::World w_;
  eng::Entity camera_, pawn_;
  std::shared_ptr<weapons::WeaponStats> rifle_, pistol_;
};

TEST_F(ViewModelTest, BuiltUnderTheCameraAndRebuiltOnAWeaponChange) {
  assemble();
  auto first = roots();
  ASSERT_EQ(first.size(), 1u);
  const eng::Entity root = first[0];
  EXPECT_EQ(w_.get<eng::ChildOf>(root)->parent, camera_);
  EXPECT_EQ(w_.get<ViewModelSlot>(root)->slot, 0u);
  EXPECT_EQ(*w_.get<eng::RenderLayers>(root), eng::RenderLayers::layer(1));
  EXPECT_EQ(w_.get<eng::Name>(root)->value, "viewmodel");
  const auto* skeleton = w_.get<models::Skeleton>(root);
  ASSERT_TRUE(skeleton);
  // Hands and gun share one skeleton; the gun hangs under the hands' tag_weapon.
  auto tag_weapon = models::skeleton_bone_entity(*skeleton, "tag_weapon");
  auto j_gun = models::skeleton_bone_entity(*skeleton, "j_gun");
  ASSERT_TRUE(tag_weapon && j_gun);
  EXPECT_EQ(w_.get<eng::ChildOf>(*j_gun)->parent, *tag_weapon);
  EXPECT_EQ(*w_.get<eng::Transform>(*j_gun), eng::Transform{});
  std::size_t gun_surfaces = 0;
  for (auto [e, layers] : w_.query<eng::RenderLayers>(eng::With<gunmodel::GunSurface>{})) {
    EXPECT_EQ(layers, eng::RenderLayers::layer(1));
    ++gun_surfaces;
  }
  EXPECT_EQ(gun_surfaces, 4u);
  // One view-model camera under the main camera, drawing layer 1.
  std::size_t cams = 0;
  for (auto [e, vc, layers] : w_.query<ViewModelCamera, eng::RenderLayers>()) {
    EXPECT_EQ(w_.get<eng::ChildOf>(e)->parent, camera_);
    EXPECT_EQ(layers, eng::RenderLayers::layer(1));
    ++cams;
  }
  EXPECT_EQ(cams, 1u);

  // Nothing changes while the weapon is the same record.
  assemble();
  ASSERT_EQ(roots(), first);
  // Another weapon: the old tree goes, a new one comes.
  w_.get_mut<weapons::WeaponState>(pawn_)->stats = pistol_;
  assemble();
  auto second = roots();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], root);
  EXPECT_FALSE(w_.is_alive(root));
  EXPECT_FALSE(w_.is_alive(*j_gun));
  std::size_t cams_after = 0;
  for (auto [e, vc] : w_.query<ViewModelCamera>()) cams_after += vc.slot == 0 ? 1 : 0;
  EXPECT_EQ(cams_after, 1u);
}

TEST_F(ViewModelTest, NoCameraNoViewModel) {
  w_.despawn(camera_);
  assemble();
  EXPECT_TRUE(roots().empty());
}

TEST_F(ViewModelTest, PosedFromThePawnEveryFrame) {
  assemble();
  const eng::Entity root = roots().at(0);
  eng::Time time;
  time.advance_virtual(eng::from_secs(0.016));
  time.view_virtual();
  w_.insert_resource(time);
  w_.get_mut<movement::Mover>(pawn_)->velocity = {200 * 0.0254f, 0, 0};
  pose_view_models(w_);
  const eng::Transform* tf = w_.get<eng::Transform>(root);
  // The walking bob tilts the gun away from the base quarter turn.
  EXPECT_LT(std::abs(glm::dot(tf->rotation, kViewModelBase)), 1.0f - 1e-7f);
  EXPECT_EQ(tf->scale, glm::vec3(1));
  const WeaponMotion* m = w_.get<WeaponMotion>(root);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->idle_phase, 1.0f * w_.resource<eng::Time>().delta_secs() * 1000, 1e-3f);
  EXPECT_GT(m->idle_phase, 0.0f);
}

TEST(ViewModelNames, LayersAndSpecs) {
  EXPECT_EQ(view_model_layer(0), 1u);
  EXPECT_EQ(view_model_layer(1), 28u);
  EXPECT_EQ(view_model_layer(3), 30u);
  EXPECT_EQ(spec_of_internal_name("frag_grenade_mp"), "frag_grenade:");
  EXPECT_EQ(spec_of_internal_name("m4_mp_mp"), "m4:");
  EXPECT_EQ(spec_of_internal_name("m4"), "m4:");
}

}  // namespace
}  // namespace viewmodel

#include "engine/core/app.hpp"
#include "game/gunmodel/plugin.hpp"

namespace viewmodel {
namespace {

// The gun in hand drawn offscreen by the view-model camera over the world
// camera: the lower right, where the gun is held, changes when the view model
// shows; the upper left, the world behind, does not.
TEST(ViewModelRender, TheGunInHandDrawsOverTheWorld) {
  const fs::path dir = fs::temp_directory_path() / ("viewmodel_render_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  testing::write_qzd_file(dir / "guns.qzd", sample_install::gun_archive_entries());
  auto set = drelk::qzd_mount_archives(std::vector{dir / "guns.qzd"});
  ASSERT_TRUE(set);
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone);
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*zone));

  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::RenderPlugin render;
  render.validation = true;
  app.add_plugin(render);
  app.add_plugin<gunmodel::GunModelPlugin>();
  eng::World& w = app.world();
  w.insert_resource(content::new_model_spawn_ctx(zones, *set));
  constexpr std::uint32_t kW = 96, kH = 64;
  auto target = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::target(kW, kH));
  eng::Camera cam;
  cam.target = eng::RenderTarget::to_image(target);
  cam.clear_color = eng::ClearColorConfig::custom({0.1f, 0.3f, 0.6f, 1});
  const eng::Entity camera = w.spawn(cam, eng::Transform{}, player::MainCamera{});
  eng::DirectionalLight sun;
  sun.illuminance = 2000.0f;
  w.spawn(sun, eng::Transform{});
  // The world: a wall ahead of the camera, on layer 0 only.
  eng::StandardMaterial wall;
  wall.base_color = {0.8f, 0.8f, 0.2f, 1};
  wall.unlit = true;
  w.spawn(eng::Mesh3d{w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(20, 20))},
          eng::MeshMaterial3d{w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(wall)},
          eng::Transform::from_xyz(0, 0, -5));
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "sample_rifle_mp";
  w.spawn(player::LocalPlayer{}, weapons::weapon_state_for(rifle), movement::Mover{});
  assemble_view_models(w);
  w.apply_commands();
  eng::Entity root{};
  for (auto [e] : w.query<>(eng::With<ViewModelRoot>{})) root = e;
  ASSERT_TRUE(w.is_alive(root));
  EXPECT_EQ(w.get<eng::ChildOf>(root)->parent, camera);

  auto frame = [&]() {
    app.update();
    app.update();
    for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w, target);
    EXPECT_TRUE(img);
    return img ? *img : eng::Image{};
  };
  // Mean absolute channel difference over a region (fractions of the frame).
  auto differ = [&](const eng::Image& a, const eng::Image& b, float x0, float y0, float x1, float y1) {
    double sum = 0;
    long n = 0;
    for (auto y = std::uint32_t(y0 * kH); y < std::uint32_t(y1 * kH); ++y)
      for (auto x = std::uint32_t(x0 * kW); x < std::uint32_t(x1 * kW); ++x)
        for (int c = 0; c < 3; ++c, ++n) sum += std::abs(int(a.data[(y * kW + x) * 4 + c]) - int(b.data[(y * kW + x) * 4 + c]));
    return n ? sum / n : 0.0;
  };
  const eng::Image shown = frame();
  *w.get_mut<eng::Visibility>(root) = eng::Visibility::Hidden;
  const eng::Image hidden = frame();
  ASSERT_EQ(shown.width, kW);
  ASSERT_EQ(hidden.width, kW);
  const double gun = differ(shown, hidden, 0.5f, 0.5f, 1.0f, 1.0f);
  const double behind = differ(shown, hidden, 0.0f, 0.0f, 0.3f, 0.3f);
  EXPECT_GT(gun, 4.0) << "the gun does not show in the lower right";
  EXPECT_LT(behind, 1.0) << "the world behind changed";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace viewmodel
