// The view model of the local player on the sample install's guns: built
// under the main camera on layer 1 with the hands and the gun sharing one
// skeleton, rebuilt only when the weapon changes, and posed from the pawn.
#include "game/viewmodel/viewmodel.hpp"

#include <unistd.h>

#include <algorithm>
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
#include "game/player/player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/weapons/state.hpp"
#include "game/character_look/character_look.hpp"
#include "game/models/zone_model.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "tools/sample_install/bodies.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/zones.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/ostvald.hpp"
#include "game/sorrel/sorrel.hpp"
#include "game/sorrel/tables.hpp"
#include "game/viewmodel/anim.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/grenades/grenades.hpp"
#include "testing/drelk/xanim/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/grenmark.hpp"
#include "tools/sample_install/ostvald.hpp"
#include <future>

namespace viewmodel {
namespace {

namespace fs = std::filesystem;

// A world with one main camera and one armed local pawn, and no schedule running: a test calls
// assemble and pose_view_models itself, in the order it needs. SetUp's asserts are fatal, so a
// test body does not run on half-built content.
class ViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    // Tests within one process reuse the path, which works because TearDown removes it after each
    // of them.
    dir_ = fs::temp_directory_path() / ("viewmodel_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The archive has to be on disk before the next line mounts it.
    testing::write_qzd_file(dir_ / "guns.qzd", sample_install::gun_archive_entries());
    auto set = drelk::qzd_mount_archives(std::vector{dir_ / "guns.qzd"});
    ASSERT_TRUE(set);
    auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
    ASSERT_TRUE(zone);
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*zone));
    w_.insert_resource(content::new_model_spawn_ctx(zones, *set));
    w_.init_resource<gunmodel::GunContentCaches>();
    w_.init_resource<wardrobe::Wardrobe>();
    w_.init_resource<eng::Assets<eng::Mesh>>();
    w_.init_resource<eng::Assets<eng::StandardMaterial>>();
    w_.init_resource<eng::Assets<eng::Image>>();
    w_.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    w_.init_resource<eng::Assets<gunmodel::CamoMaterial>>();
    // This camera carries MainCamera and no SlotCamera, and the pawn below carries no LocalSlot.
    // Together they stand for slot 0, which the tests rely on when they expect slot 0 and layer 1.
    camera_ = w_.spawn(eng::Transform{}, player::MainCamera{});
    rifle_ = std::make_shared<weapons::WeaponStats>();
    rifle_->name = "sample_rifle_mp";
    rifle_->hip_idle_speed = 1;  // the idle sway's phase runs at one per millisecond
    pistol_ = std::make_shared<weapons::WeaponStats>();
    pistol_->name = "sample_pistol_mp";
    pawn_ = w_.spawn(movement::LocalPlayer{}, weapons::weapon_state_for(rifle_), movement::Mover{});
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the entities out of the query, so that callers can compare the lists of two passes and
  // can change the world after the query has ended.
  std::vector<eng::Entity> roots() {
    std::vector<eng::Entity> out;
    for (auto [e] : w_.query<>(eng::With<ViewModelRoot>{})) out.push_back(e);
    return out;
  }
  // Runs one assembly pass and applies its queued commands at once. Without the second step the
  // spawned and despawned entities would not show up in the queries that follow.
  void assemble() {
    assemble_view_models(w_);
    w_.apply_commands();
  }

  fs::path dir_;
  eng::World w_;
  eng::Entity camera_, pawn_;
  std::shared_ptr<weapons::WeaponStats> rifle_, pistol_;
};

// Walks one view model through its life: first build, a pass that must change nothing, and a
// weapon swap that must replace the tree but leave its camera alone.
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
  // An identity transform puts the gun's root bone exactly on the hand's weapon bone, so the gun
  // follows the hands with no offset of its own.
  EXPECT_EQ(*w_.get<eng::Transform>(*j_gun), eng::Transform{});
  std::size_t gun_surfaces = 0;
  for (auto [e, layers] : w_.query<eng::RenderLayers>(eng::With<gunmodel::GunSurface>{})) {
    EXPECT_EQ(layers, eng::RenderLayers::layer(1));
    ++gun_surfaces;
  }
  // The exact count catches a gun that was built twice or lost a surface, either of which the
  // layer check in the loop would let through.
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
  // Equal entities mean that the tree was kept, since a despawn and respawn would give another id
  // even for an identical tree.
  ASSERT_EQ(roots(), first);
  // Another weapon: the old tree goes, a new one comes.
  w_.get_mut<weapons::WeaponState>(pawn_)->stats = pistol_;
  assemble();
  auto second = roots();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], root);
  EXPECT_FALSE(w_.is_alive(root));
  // The gun bone sits deep below the root, so this fails if the root is despawned without its
  // descendants.
  EXPECT_FALSE(w_.is_alive(*j_gun));
  std::size_t cams_after = 0;
  // The camera hangs under the world camera and not under the view model, so it outlives the swap.
  // A count of 2 would mean that the rebuild spawned another.
  for (auto [e, vc] : w_.query<ViewModelCamera>()) cams_after += vc.slot == 0 ? 1 : 0;
  EXPECT_EQ(cams_after, 1u);
}

// The hands follow the worn character: the wardrobe's arms once built (and
// a rebuild when they arrive or change), the default hands without them or
// when the arms model has no surfaces; every hands mesh is marked for the look.
TEST_F(ViewModelTest, ACallInsItemInHandIsShownBeforeAGrenade) {
  // The pawn gets a grenade in its pin phase and a call-in item in its hold phase at once, on top
  // of the rifle from SetUp. Three weapons then compete for the hands, and the checks show which
  // one wins.
  auto frag = std::make_shared<weapons::WeaponStats>();
  frag->name = "frag_grenade_mp";
  auto phone = std::make_shared<weapons::WeaponStats>();
  phone->name = "killstreak_uav_mp";
  grenades::Offhand off;
  off.weapon = frag;
  off.phase = grenades::Phase::Pin;
  killstreaks::hands::HardpointHands hands;
  hands.weapon = phone;
  hands.phase = killstreaks::hands::HandsPhase::Hold;
  w_.insert(pawn_, off, hands);
  assemble();
  auto built = roots();
  ASSERT_EQ(built.size(), 1u);
  // BuiltFor holds the address of the definition record, so comparing it with the shared pointer's
  // address tells which of the three weapons the tree was built for, whatever model was found for
  // it.
  EXPECT_EQ(w_.get<BuiltFor>(built[0])->weapon, phone.get());
  // With the item put back in the pocket the grenade is shown.
  w_.get_mut<killstreaks::hands::HardpointHands>(pawn_)->phase = killstreaks::hands::HandsPhase::RaiseGun;
  assemble();
  built = roots();
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(w_.get<BuiltFor>(built[0])->weapon, frag.get());
}

// Runs its steps on one world, where each expected rebuild depends on the arms left by the step
// before. Steps can't be reordered or removed without working out the rebuilt column again.
TEST_F(ViewModelTest, HandsAreTheWornCharactersArms) {
  auto zone = drelk::drelk_read_zone(sample_install::character_zone_image());
  ASSERT_TRUE(zone);
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*zone));
  content::Content character_zone = content::new_model_spawn_ctx(zones, nullptr);
  // The arms are built into the world's own asset stores, so their material ids can be compared
  // later with those on the spawned hands meshes.
  models::ModelAssets assets{w_.resource_mut<eng::Assets<eng::Mesh>>(),
                             w_.resource_mut<eng::Assets<eng::StandardMaterial>>(),
                             w_.resource_mut<eng::Assets<eng::Image>>(),
                             w_.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>(),
                             {}};
  auto worn = models::spawn_zone_model(character_zone, sample_install::kCharacterArms, assets);
  ASSERT_TRUE(worn && !worn->parts.empty());
  // The copy has its own address, so it counts as other arms than the worn ones, and with its
  // parts cleared it has no surface to show. That forces both a rebuild and the fallback to the
  // default hands.
  auto bare = std::make_shared<models::ZoneModel>(*worn);
  bare->parts.clear();

  // The materials of the hands meshes under the view model, each marked for a look.
  auto hands_materials = [&] {
    std::vector<eng::AssetId> out;
    const auto rs = roots();
    EXPECT_EQ(rs.size(), 1u);
    // Hands meshes are direct children of the root. The parent test and the exclusion of gun
    // surfaces keep out the meshes that belong to the gun.
    for (auto [e, mesh, mat, parent] :
         w_.query<eng::Mesh3d, eng::MeshMaterial3d, eng::ChildOf>(eng::Without<gunmodel::GunSurface>{}))
      if (!rs.empty() && parent.parent == rs[0]) {
        EXPECT_TRUE(w_.has<character_look::Worn>(e));
        out.push_back(mat.material.id());
      }
    return out;
  };
  struct Step {
    const char* what;
    std::shared_ptr<const models::ZoneModel> arms;
    // These say whether the step replaces the wardrobe resource, whether the root must differ from
    // the last step's, and whether the hands must use the material of the worn arms.
    bool wardrobe, rebuilt, worn_arms;
  };
  // The first step leaves the default wardrobe from SetUp in place. The second inserts one with
  // null arms, which must count as the same state, so the tree stays. The fourth inserts a new
  // wardrobe object with the same arms pointer, which shows that the arms decide and not the
  // resource that holds them.
  const Step steps[] = {
      {"no wardrobe: the default hands", nullptr, false, true, false},
      {"a wardrobe whose arms are not built yet", nullptr, true, false, false},
      {"the arms arrive: rebuilt with them", worn, true, true, true},
      {"the same arms: kept", worn, true, false, true},
      {"arms without surfaces: the default hands", bare, true, true, false},
  };
  // Empty before the first step, so the first root compares as different from it, in line with
  // that step's expected rebuild.
  std::optional<eng::Entity> last;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.wardrobe) {
      wardrobe::Wardrobe wd;
      wd.arms_model = st.arms;
      w_.insert_resource(std::move(wd));
    }
    assemble();
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_EQ(roots()[0] != last, st.rebuilt);
    last = roots()[0];
    const auto mats = hands_materials();
    // An empty list would let the loop below pass without checking a single material.
    ASSERT_FALSE(mats.empty());
    for (eng::AssetId id : mats) EXPECT_EQ(id == worn->parts[0].material.id(), st.worn_arms);
  }
}

// The pawn and its rifle are still there, so the missing camera is the one thing that keeps the
// view model from being built.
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
  // The mover's velocity is in metres per second: 200 inches per second times 0.0254 gives 5.08.
  w_.get_mut<movement::Mover>(pawn_)->velocity = {200 * 0.0254f, 0, 0};
  pose_view_models(w_);
  const eng::Transform* tf = w_.get<eng::Transform>(root);
  // The walking bob tilts the gun away from the base quarter turn.
  EXPECT_LT(std::abs(glm::dot(tf->rotation, kViewModelBase)), 1.0f - 1e-7f);
  EXPECT_EQ(tf->scale, glm::vec3(1));
  const WeaponMotion* m = w_.get<WeaponMotion>(root);
  ASSERT_TRUE(m);
  // The idle speed of 1 per millisecond over a 16 millisecond step should give a phase of about
  // 16.
  EXPECT_NEAR(m->idle_phase, 1.0f * w_.resource<eng::Time>().delta_secs() * 1000, 1e-3f);
  // Guards the line above, which would also hold with a time step of zero and a phase that never
  // moved.
  EXPECT_GT(m->idle_phase, 0.0f);
}

// The weapon's idle values, the pawn's movement, the weapon's kick and its
// aim and laser-aim fractions reach the view model's pose frame after frame,
// as the formulas of the sway, the bob, the kick and the laser-aim hold give it.
TEST_F(ViewModelTest, PoseOverTimeFollowsTheWeaponAndThePawn) {
  // Works out the expected pose a second time from written-out formulas and compares it with the
  // component state and the transform on every frame. The sway factor and phase build up from
  // frame to frame, so an error in one step carries into the later ones.
  constexpr float kPi = 3.14159265f, kDeg = kPi / 180.0f;
  struct Case {
    const char* name;
    // The formulas below read 0 as standing, 1 as crouched and 2 as prone.
    std::uint8_t stance;
    bool sprinting;
    float speed;  // inches per second
    float ads, laser;
    // The kick reached on the last frame; earlier frames take a share of it.
    float kick_pitch, kick_yaw;
    // Sway amount and speed come in a hip and an aimed value, blended by the ads fraction. The
    // crouch and prone factors scale the sway, and ads_bob is the share of the bob left when fully
    // aimed.
    float hip_amount, hip_speed, ads_amount, ads_speed, crouch, prone, ads_bob;
  };
  const std::vector<Case> cases = {
      {"standing walk", 0, false, 200, 0, 0, 0, 0, 40, 1, 10, 2, 0.5f, 0.25f, 0.3f},
      {"crouched still", 1, false, 0, 0, 0, 0, 0, 60, 1.5f, 10, 2, 0.4f, 0.25f, 0.3f},
      {"prone crawl", 2, false, 60, 0, 0, 0, 0, 60, 1, 10, 2, 0.5f, 0.2f, 0.3f},
      {"sprint", 0, true, 250, 0, 0, 0, 0, 40, 1, 10, 2, 0.5f, 0.25f, 0.3f},
      {"aimed with recoil", 0, false, 100, 1, 0, 2.5f, -1.2f, 40, 1, 12, 3, 0.5f, 0.25f, 0.2f},
      {"half aimed", 1, false, 150, 0.5f, 0, 1, 0.5f, 40, 1, 12, 3, 0.6f, 0.25f, 0.2f},
      {"laser hold", 0, false, 120, 0, 0.6f, 0.8f, 0, 40, 1, 10, 2, 0.5f, 0.25f, 0.3f},
  };
  eng::Time time;
  w_.insert_resource(time);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = std::string("sample_rifle_mp");
    gun->hip_idle_amount = c.hip_amount, gun->hip_idle_speed = c.hip_speed;
    gun->ads_idle_amount = c.ads_amount, gun->ads_idle_speed = c.ads_speed;
    gun->idle_crouch_factor = c.crouch, gun->idle_prone_factor = c.prone, gun->ads_bob_factor = c.ads_bob;
    // A new record rebuilds the view model: its motion starts fresh.
    w_.get_mut<weapons::WeaponState>(pawn_)->stats = gun;
    assemble();
    const eng::Entity root = roots().at(0);
    // These are the values a newly built view model starts from, so the expected state and the
    // component begin level in each case.
    float factor = 1, phase = 0;
    // Fifteen frames of a thirtieth of a second make half a second. The sway factor moves by at
    // most 0.5 per second, so it can change by 0.25 in a case: the crouched case heads for 0.4
    // from 1 and ends near 0.75, which tests the ramp and not just its target.
    for (int frame = 1; frame <= 15; ++frame) {
      // Runs from 0.07 to 1.05, so the last frame takes the bob cycle past one whole turn.
      const float cycle = 0.07f * frame;
      {
        auto* mover = w_.get_mut<movement::Mover>(pawn_);
        mover->stance = c.stance;
        mover->sprinting = c.sprinting;
        mover->bob_phase = cycle;
        mover->velocity = {0, 0, -c.speed * 0.0254f};
        auto* ws = w_.get_mut<weapons::WeaponState>(pawn_);
        ws->ads = c.ads;
        ws->laser = c.laser;
        // Grows evenly with the frame number. In the recoil case the pitch kick is 2.5 / 15, about
        // 0.17 degrees, on the first frame and 2.5 on the last, so a kick that lags a frame behind
        // would show.
        ws->gun_kick = {c.kick_pitch * frame / 15, c.kick_yaw * frame / 15};
      }
      w_.resource_mut<eng::Time>().advance_virtual(eng::from_secs(1.0 / 30));
      // Read back from the clock so that the expected values use the very step the pose uses,
      // rounding included.
      const float dt = w_.resource<eng::Time>().delta_secs();
      pose_view_models(w_);

      // Sway.
      const float target = c.stance == 1 ? c.crouch : c.stance == 2 ? c.prone : 1.0f;
      // Moves the factor towards the stance's target by no more than half a unit per second and
      // stops on the target without overshoot.
      factor += std::clamp(target - factor, -0.5f * dt, 0.5f * dt);
      // The phase rate blends from hip to aimed speed. In the half aimed case it is 1 + (3 - 1) *
      // 0.5 = 2 per millisecond, about 67 per frame and 1000 after all fifteen.
      phase += (c.hip_speed + (c.ads_speed - c.hip_speed) * c.ads) * dt * 1000;
      // The amounts are in hundredths of a degree: the hip amount of 40 at a factor of 1 gives a
      // sway of 0.4 degrees. In the half aimed case the blend is 40 - 28 * 0.5 = 26 before the
      // factor.
      const float m = (c.hip_amount + (c.ads_amount - c.hip_amount) * c.ads) * factor * 0.01f;
      // Bob.
      const float theta = (cycle * 256 / 255 + 1) * 2 * kPi + kPi / 4 + 2 * kPi;
      // Stance is tested before sprinting, so the sprint value applies only when standing.
      // Vertical and sideways amplitudes match for standing and crouched but differ for prone and
      // sprint, which would expose a mix-up of the two.
      const float va = c.stance == 2 ? 0.005f : c.stance == 1 ? 0.0075f : c.sprinting ? 0.014f : 0.007f;
      const float ha = c.stance == 2 ? 0.02f : c.stance == 1 ? 0.0075f : c.sprinting ? 0.02f : 0.007f;
      // The vertical wave runs at twice the angle of the sideways one, so the gun rises and falls
      // twice for each swing to the side and back. The smaller term at four times the angle bends
      // its shape.
      const float wave = std::sin(2 * theta) + 0.2f * std::sin(4 * theta + kPi / 2);
      // For the standing walk the amplitude is 0.007 * 200 * 0.16 = 0.224, times 0.75, or 0.168
      // degrees. No case here comes near the cap of 10, so the cap itself goes untested.
      const float vertical = std::min(va * c.speed * 0.16f, 10.0f) * 0.75f * wave;
      const float horizontal = std::min(ha * c.speed * 0.16f, 10.0f) * std::sin(theta);
      // Blends from the full bob at the hip to the weapon's own share when aimed: 1 at ads 0, 0.6
      // at ads 0.5 with a share of 0.2, and 0.2 at ads 1.
      const float g = 1 - (1 - c.ads_bob) * c.ads;
      const auto* ws = w_.get<weapons::WeaponState>(pawn_);
      // The bob is subtracted while sway and kick are added. Pitch, yaw and roll read the same
      // phase at rates of 0.001, 0.0007 and 0.0005, which keeps the three axes out of step.
      const float pitch = m * std::sin(0.001f * phase) - g * vertical + ws->gun_kick[0];
      const float yaw = m * std::sin(0.0007f * phase) - g * horizontal + ws->gun_kick[1];
      // The inner minimum with zero keeps just the negative half of the wave, so the bob rolls the
      // gun to one side and never past upright to the other. The wave trails the sideways bob by
      // 0.4712389 radians, which is 27 degrees.
      const float roll = m * std::sin(0.0005f * phase) +
                         g * std::min(std::min(1.5f * 0.16f * c.speed * ha, 10.0f) * std::sin(theta - 0.4712389f), 0.0f);
      // The laser-aim hold with its default angles.
      const float el = c.laser * c.laser * (3 - 2 * c.laser);
      // The hold is eased by its fraction: 0.6 gives 0.36 * (3 - 1.2) = 0.648, so yaw gains and
      // pitch loses about 1.3 degrees. Pitch and roll are negated because their angles here run
      // opposite to the rotation's axes.
      const glm::quat qv = euler_yxz((yaw + 2 * el) * kDeg, -(pitch - 2 * el) * kDeg, -roll * kDeg);
      // The hold's roll is a turn of its own about the forward axis: -38 * 0.648 is about -24.6
      // degrees at the fraction of 0.6.
      const glm::quat qc = glm::angleAxis(-38 * el * kDeg, glm::vec3(0, 0, -1));
      // Quaternion products depend on order. The base turn applies to the gun first, then the
      // hold's roll, then the view's yaw, pitch and roll.
      const glm::quat want = qv * qc * kViewModelBase;

      const WeaponMotion* motion = w_.get<WeaponMotion>(root);
      ASSERT_TRUE(motion);
      ASSERT_NEAR(motion->idle_factor, factor, 1e-5f) << "frame " << frame;
      // The phase is allowed a wider error than the factor because it grows to about 1500 in the
      // fully aimed case, where float sums round more coarsely.
      ASSERT_NEAR(motion->idle_phase, phase, 1e-2f) << "frame " << frame;
      const eng::Transform* tf = w_.get<eng::Transform>(root);
      // A quaternion and its negative are the same rotation, so the absolute dot product is 1 for
      // equal poses whichever sign comes out.
      ASSERT_NEAR(std::abs(glm::dot(tf->rotation, want)), 1.0f, 1e-6f) << "frame " << frame;
      // Without the laser hold the gun only turns about the view origin. With it the shift and the
      // pivot move the gun as well; that is checked just for being present, as its exact value is
      // not worked out here.
      if (c.laser == 0) ASSERT_NEAR(glm::length(tf->translation), 0.0f, 1e-6f) << "frame " << frame;
      else ASSERT_GT(glm::length(tf->translation), 0.001f) << "frame " << frame;
    }
  }
}

// Each slot's view model takes its own pawn's values.
TEST_F(ViewModelTest, EachSlotPosedFromItsOwnPawn) {
  // The second slot needs a world camera of its own, since a slot without one gets no view model.
  w_.spawn(eng::Transform{}, splitscreen::SlotCamera{1});
  // A copy of the rifle has equal values but its own address, so the two slots do not share a
  // weapon record.
  auto second = std::make_shared<weapons::WeaponStats>(*rifle_);
  weapons::WeaponState ws = weapons::weapon_state_for(second);
  ws.gun_kick = {4, 0};
  const eng::Entity pawn2 = w_.spawn(movement::LocalPlayer{}, ws, movement::Mover{}, splitscreen::LocalSlot{1});
  assemble();
  eng::Time time;
  time.advance_virtual(eng::from_secs(0.02));
  w_.insert_resource(time);
  pose_view_models(w_);
  std::optional<glm::quat> slot0, slot1;
  for (auto [e, slot, tf] : w_.query<ViewModelSlot, eng::Transform>(eng::With<ViewModelRoot>{}))
    (slot.slot == 0 ? slot0 : slot1) = tf.rotation;
  // A slot whose view model was not built leaves its value empty, and the dereferences below need
  // both.
  ASSERT_TRUE(slot0 && slot1);
  // The test rifles sway by nothing; slot 0's pawn has no kick, slot 1's kicks 4 degrees up.
  EXPECT_NEAR(std::abs(glm::dot(*slot0, kViewModelBase)), 1.0f, 1e-6f);
  // The angles go in as yaw, pitch and roll in radians, with the pitch negated as in the pose, so
  // a kick of 4 degrees up becomes about -0.07.
  const glm::quat kicked = euler_yxz(0, -4 * 3.14159265f / 180, 0) * kViewModelBase;
  EXPECT_NEAR(std::abs(glm::dot(*slot1, kicked)), 1.0f, 1e-6f);
  EXPECT_TRUE(w_.is_alive(pawn2));
}

// The match marks only the first player's pawn as the local player; a
// further slot's pawn carries its LocalSlot alone and still gets its own view
// model, hands marked for the soldiers' look, posed from that pawn.
TEST_F(ViewModelTest, AFurtherSlotsPawnWithoutTheLocalPlayerMarkerGetsItsViewModel) {
  w_.spawn(eng::Transform{}, splitscreen::SlotCamera{1});
  weapons::WeaponState ws = weapons::weapon_state_for(std::make_shared<weapons::WeaponStats>(*rifle_));
  ws.gun_kick = {4, 0};
  // This pawn differs from the second pawn of the test above by the missing LocalPlayer component.
  // Assembly and pose therefore can't pick pawns by that marker alone.
  w_.spawn(ws, movement::Mover{}, splitscreen::LocalSlot{1});
  assemble();
  eng::Time time;
  time.advance_virtual(eng::from_secs(0.02));
  w_.insert_resource(time);
  pose_view_models(w_);
  std::optional<eng::Entity> root1;
  for (auto [e, slot] : w_.query<ViewModelSlot>(eng::With<ViewModelRoot>{}))
    if (slot.slot == 1) root1 = e;
  ASSERT_TRUE(root1) << "slot 1 has no view model";
  const glm::quat kicked = euler_yxz(0, -4 * 3.14159265f / 180, 0) * kViewModelBase;
  EXPECT_NEAR(std::abs(glm::dot(w_.get<eng::Transform>(*root1)->rotation, kicked)), 1.0f, 1e-6f);
  std::size_t worn = 0;
  const eng::RenderLayers layer = eng::RenderLayers::layer(view_model_layer(1));
  // Slot 0's hands carry the same marker, so the count takes just those on slot 1's layer, which
  // is 28.
  for (auto [e, layers] : w_.query<eng::RenderLayers>(eng::With<character_look::Worn>{})) worn += layers == layer;
  EXPECT_GT(worn, 0u) << "slot 1's hands are not marked for the look";
}

// With the match's own cameras (a world camera and a view-model camera per
// slot), each slot's view model hangs under its world camera and no second
// view-model camera draws the slot's layer, through rebuilds too.
TEST_F(ViewModelTest, OneViewModelCameraPerSlotWithTheMatchsCameras) {
  // The fixture's camera has to go, or it would stand beside the match's own camera as another
  // main camera for slot 0.
  w_.despawn(camera_);
  for (std::uint32_t players : {1u, 2u}) {
    SCOPED_TRACE(players);
    w_.insert_resource(splitscreen::LocalPlayerCount{players});
    // The despawns are queued and applied after the loop, because removing entities while the
    // query walks over them would disturb it. In the second pass this clears the cameras of the
    // first.
    for (auto [e] : w_.query<>(eng::With<eng::Camera>{})) w_.commands().despawn(e);
    w_.apply_commands();
    player::spawn_player_cameras(w_);
    w_.apply_commands();
    std::vector<eng::Entity> pawns = {pawn_};
    // Slot 0 is the fixture's pawn, so with one player this loop adds nobody.
    for (std::uint64_t slot = 1; slot < players; ++slot)
      pawns.push_back(w_.spawn(movement::LocalPlayer{}, weapons::weapon_state_for(rifle_), movement::Mover{},
                               splitscreen::LocalSlot{slot}));
    // The first round builds, the second must leave everything as it is, and the third replaces
    // slot 0's view model. A camera added by mistake in any round shows up in the counts below.
    for (int round = 0; round < 3; ++round) {
      if (round == 2) w_.get_mut<weapons::WeaponState>(pawn_)->stats = pistol_;  // a rebuild
      assemble();
    }
    for (std::uint64_t slot = 0; slot < players; ++slot) {
      SCOPED_TRACE(slot);
      std::size_t drawing = 0;
      // Counts every camera on the slot's layer and not just those marked ViewModelCamera, since
      // the match's own camera and one that assembly added would draw the gun twice.
      for (auto [e, cam, layers] : w_.query<eng::Camera, eng::RenderLayers>())
        drawing += layers == eng::RenderLayers::layer(view_model_layer(slot)) ? 1 : 0;
      EXPECT_EQ(drawing, 1u);
      std::size_t built = 0;
      for (auto [e, s, parent] : w_.query<ViewModelSlot, eng::ChildOf>(eng::With<ViewModelRoot>{})) {
        if (s.slot != slot) continue;
        ++built;
        // Each world camera of the match, slot 0's included, carries a SlotCamera, so the parent
        // itself tells whether the view model hangs under the right player's view.
        const auto* sc = w_.get<splitscreen::SlotCamera>(parent.parent);
        ASSERT_TRUE(sc);
        EXPECT_EQ(sc->slot, slot);
      }
      EXPECT_EQ(built, 1u);
    }
    // Starts at 1 because the fixture's pawn is used again. The extra pawns, the view models and
    // the pistol are undone here so that the next player count starts from the same state.
    for (std::size_t k = 1; k < pawns.size(); ++k) w_.despawn(pawns[k]);
    for (auto [e] : w_.query<>(eng::With<ViewModelRoot>{})) w_.commands().despawn(e);
    w_.apply_commands();
    w_.get_mut<weapons::WeaponState>(pawn_)->stats = rifle_;
  }
}

// An optional game's gun in hand: its first-person model and its clips come
// from that game's gun content (here a small zone whose gun has its own bone
// and whose idle clip the base game lacks), the hands from the base game's;
// nothing is built while that content still loads.
TEST_F(ViewModelTest, AnOptionalGamesGunComesFromItsOwnGunContent) {
  // One row per optional game. The members are plain function pointers, which the lambdas in the
  // table convert to because they capture nothing.
  struct Game {
    const char* name;
    const char* path_variable;
    bool (*write_install)(const fs::path&);
    void (*forget)();
    // Inserts a fresh content resource and returns its slot, so each row starts with nothing
    // loaded and no loader running.
    content::GunContentSlot& (*slot)(eng::World&);
    const char* weapon;      // the definition's name
    const char* view_model;  // the model its catalogue names for the first person
  };
  const Game games[] = {
      {"Grenmark", "GRENMARK_PATH", [](const fs::path& d) { return bool(sample_install::write_grenmark_install(d)); },
       [] {
         grenmark::forget_grenmark_tables();
         grenmark::forget_grenmark_zones();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(grenmark::MatchContent{});
         return w.resource_mut<grenmark::MatchContent>();
       },
       "peskar_sample_carbine_mp", "viewmodel_sample_carbine"},
      {"Ostvald", "OSTVALD_PATH", [](const fs::path& d) { return bool(sample_install::write_ostvald_install(d)); },
       [] { ostvald::forget_ostvald_catalog(); },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(ostvald::MatchContent{});
         return w.resource_mut<ostvald::MatchContent>();
       },
       "ulkor_sample_rifle_mp", "viewmodel_sample_rifle"},
      {"Sorrel", "SORREL_PATH", [](const fs::path& d) { return testing::tosvik::write_sample_sorrel_install(d); },
       [] {
         sorrel::forget_sorrel_tables();
         gunmodel::forget_sorrel_catalog();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(sorrel::MatchContent{});
         return w.resource_mut<sorrel::MatchContent>();
       },
       "tosvik_kv9_mp", "viewmodel_kv9"},
  };
  auto archives = drelk::qzd_mount_archives(std::vector{dir_ / "guns.qzd"});
  ASSERT_TRUE(archives);
  for (const Game& game : games) {
    SCOPED_TRACE(game.name);
    const fs::path install = dir_ / game.name;
    ASSERT_TRUE(game.write_install(install));
    // The process-wide catalogues read this install, and afresh after it.
    struct Installed {
      ::testing::ScopedEnv path;
      void (*forget)();
      // The variable is set before the catalogues are dropped, so their next read finds this
      // install.
      Installed(const Game& g, const fs::path& dir) : path(g.path_variable, dir.c_str()), forget(g.forget) { forget(); }
      // A destructor's body runs before its members are destroyed, so the catalogues are dropped
      // while the variable is still set, and no table read from this install is left for the next
      // row.
      ~Installed() { forget(); }
    };
    // Held by pointer so that it can be ended by hand at the close of each row, while an early
    // return from a failed assert still ends it too.
    auto installed = std::make_unique<Installed>(game, install);

    // The game's gun content: its view model on the bone "j_optional_gun",
    // and the idle clip "optional_idle".
    namespace tw = testing::drelk;
    tw::ZoneWriter zw;
    // The bone name is the zone's second script string, at index 1, after the empty one at index
    // 0.
    zw.script_strings({"", "j_optional_gun"});
    zw.asset_list({tw::AssetEntry{3}});
    tw::write_model(zw, sample_install::stock_gun_model(game.view_model, 1, 20));
    auto gun_zone = drelk::drelk_read_zone(zw.image());
    ASSERT_TRUE(gun_zone) << gun_zone.error().to_string();
    // The smallest clip that will do: one bone, named as the gun's own, held at a constant shift.
    testing::XAnimBoneSpec bone;
    bone.name = "j_optional_gun";
    bone.translation = testing::XAnimTranslation::Constant;
    bone.constant = {1, 0, 0};
    testing::XAnimSpec clip;
    clip.bones = {bone};
    const testing::WrittenXAnim written = testing::write_xanim_parts(clip);
    // The clip goes straight into a zone in memory, with the script strings that were written
    // along with it, and so skips the write and read that the model goes through.
    drelk::GenericAsset idle;
    idle.name = "optional_idle";
    idle.value = testing::xanim_generic_value(written);
    drelk::Zone anim_zone;
    anim_zone.script_strings = written.script_strings;
    anim_zone.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::XAnimParts), idle});
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*gun_zone));
    zones->push_back(std::move(anim_zone));

    // Its loader runs until released.
    std::promise<void> release;
    // A shared future can be copied into the loader's capture, while the promise stays with the
    // test.
    std::shared_future<void> released = release.get_future().share();
    content::GunContentSlot& slot = game.slot(w_);
    const std::shared_ptr<const drelk::QzdArchiveSet> set = *archives;
    // Started by hand with the small zones in place of the install's own content. It has to return
    // while the loader still waits, because the release comes later on this same thread.
    slot.start(
        [released, zones, set]() -> base::Result<content::Content> {
          released.wait();
          return content::new_model_spawn_ctx(zones, set);
        },
        "test");

    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = game.weapon;
    // Sized just far enough for the idle entry to exist; the entries before it stay empty.
    gun->anims.resize(kIdle + 1);
    gun->anims[kIdle] = "optional_idle";
    w_.get_mut<weapons::WeaponState>(pawn_)->stats = gun;
    assemble();
    // From the second game on, a view model from the row before exists at this point. It must be
    // gone as well, so the old gun is not shown while the new one loads.
    EXPECT_TRUE(roots().empty()) << "built while the gun content loads";

    release.set_value();
    // Waiting here makes the next assembly certain to find the content loaded, without sleeping or
    // polling.
    slot.wait_for_loader();
    assemble();
    const auto built = roots();
    ASSERT_EQ(built.size(), 1u);
    const auto* skeleton = w_.get<models::Skeleton>(built[0]);
    ASSERT_TRUE(skeleton);
    EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "tag_weapon")) << "no base-game hands";
    EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "j_optional_gun")) << "not the game's own model";
    EXPECT_FALSE(models::skeleton_bone_entity(*skeleton, "j_gun")) << "the base game's model";
    const auto* anims = w_.get<WeaponAnims>(built[0]);
    ASSERT_TRUE(anims);
    // The base game has no clip of this name, so a clip found here has to come from the game's own
    // content.
    EXPECT_TRUE(anims->at(kIdle)) << "the idle clip is not the game's own";
    // Ends this install before the next row sets up its own.
    installed.reset();
  }
}

// The optional games' sample installs carry their guns' own models: the
// view model built from the gun content that each install's own loader reads
// has the gun's bone under the base game's hands, its muzzle and its surfaces, whose
// colour images come from that install's archives (a gun content without
// the model leaves the hands empty).
TEST_F(ViewModelTest, TheOptionalSampleInstallsGunsShowInHand) {
  // Unlike the test above, there is no model name and no handmade zone: the gun is found through
  // the install's own catalogue and content, as in a real match.
  struct Game {
    const char* name;
    const char* path_variable;
    bool (*write_install)(const fs::path&);
    void (*forget)();
    content::GunContentSlot& (*slot)(eng::World&);
    const char* weapon;
  };
  // Sorrel has two rows because its install carries two guns. The row names also name the install
  // directories, so the two do not write over each other.
  const Game games[] = {
      {"Grenmark", "GRENMARK_PATH", [](const fs::path& d) { return bool(sample_install::write_grenmark_install(d)); },
       [] {
         grenmark::forget_grenmark_tables();
         grenmark::forget_grenmark_zones();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(grenmark::MatchContent{});
         return w.resource_mut<grenmark::MatchContent>();
       },
       "peskar_sample_carbine_mp"},
      {"Ostvald", "OSTVALD_PATH", [](const fs::path& d) { return bool(sample_install::write_ostvald_install(d)); },
       [] { ostvald::forget_ostvald_catalog(); },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(ostvald::MatchContent{});
         return w.resource_mut<ostvald::MatchContent>();
       },
       "ulkor_sample_rifle_mp"},
      {"Sorrel rifle", "SORREL_PATH", [](const fs::path& d) { return testing::tosvik::write_sample_sorrel_install(d); },
       [] {
         sorrel::forget_sorrel_tables();
         gunmodel::forget_sorrel_catalog();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(sorrel::MatchContent{});
         return w.resource_mut<sorrel::MatchContent>();
       },
       "tosvik_kv9_mp"},
      {"Sorrel pistol", "SORREL_PATH",
       [](const fs::path& d) { return testing::tosvik::write_sample_sorrel_install(d); },
       [] {
         sorrel::forget_sorrel_tables();
         gunmodel::forget_sorrel_catalog();
       },
       [](eng::World& w) -> content::GunContentSlot& {
         w.insert_resource(sorrel::MatchContent{});
         return w.resource_mut<sorrel::MatchContent>();
       },
       "tosvik_pz3_mp"},
  };
  for (const Game& game : games) {
    SCOPED_TRACE(game.name);
    const fs::path install = dir_ / game.name;
    ASSERT_TRUE(game.write_install(install));
    struct Installed {
      ::testing::ScopedEnv path;
      void (*forget)();
      Installed(const Game& g, const fs::path& dir) : path(g.path_variable, dir.c_str()), forget(g.forget) { forget(); }
      ~Installed() { forget(); }
    };
    auto installed = std::make_unique<Installed>(game, install);
    content::GunContentSlot& slot = game.slot(w_);

    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = game.weapon;
    w_.get_mut<weapons::WeaponState>(pawn_)->stats = gun;
    assemble();  // starts the game's loader
    // The first pass sets off the loader and the second builds from what it read, so the wait has
    // to stand between them.
    slot.wait_for_loader();
    assemble();
    const auto built = roots();
    ASSERT_EQ(built.size(), 1u);
    const auto* skeleton = w_.get<models::Skeleton>(built[0]);
    ASSERT_TRUE(skeleton);
    const auto tag_weapon = models::skeleton_bone_entity(*skeleton, "tag_weapon");
    const auto j_gun = models::skeleton_bone_entity(*skeleton, "j_gun");
    // Fatal because the parent check below dereferences it. A missing gun bone is a plain failure
    // with its own guard, so the remaining checks still report.
    ASSERT_TRUE(tag_weapon) << "no base-game hands";
    EXPECT_TRUE(j_gun) << "no gun bone";
    if (j_gun) {
      EXPECT_EQ(w_.get<eng::ChildOf>(*j_gun)->parent, *tag_weapon);
    }
    EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "tag_flash")) << "no muzzle point";
    std::size_t surfaces = 0;
    const auto& materials = w_.resource<eng::Assets<eng::StandardMaterial>>();
    for (auto [e, layers, material] :
         w_.query<eng::RenderLayers, eng::MeshMaterial3d>(eng::With<gunmodel::GunSurface>{})) {
      EXPECT_EQ(layers, eng::RenderLayers::layer(1));
      const eng::StandardMaterial* m = materials.get(material.material);
      ASSERT_TRUE(m);
      EXPECT_TRUE(m->base_color_texture.valid()) << "a gun surface without its colour image";
      ++surfaces;
    }
    // With no surfaces the loop above would pass without checking anything, so the count has to be
    // tested on its own.
    EXPECT_GT(surfaces, 0u) << "hands only: the gun content has no model for " << game.weapon;
    // Only an Ostvald weapon brings a sprint pose of its own.
    const auto* motion = w_.get<WeaponMotion>(built[0]);
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->pose_present, std::string_view(game.weapon).starts_with("ulkor_"));
    installed.reset();
  }
}

// The sprint pose of an Ostvald weapon from its weapon file: the file of the
// name without the prefix, else the file of the longest catalogue gun the
// name continues with an underscore; values trimmed, a missing or unreadable
// one 0. Other weapons and unknown guns have none.
TEST(ViewModelNames, SprintPoseOfAnOstvaldWeapon) {
  // The catalogue is filled in memory, so no install or environment variable is involved. One
  // gun's name begins with the other's, which is what makes the choice of the longest match
  // visible.
  ostvald::OstvaldCatalog catalog;
  catalog.guns.push_back({.name = "gun"});
  catalog.guns.push_back({.name = "gun_long"});
  const auto file = [&](std::string name, std::unordered_map<std::string, std::string> values) {
    catalog.weapon_files[name] = ulkor::WeaponFile{name, std::move(values)};
  };
  // Covers the parsing: " 12.5 " and a 7 between a tab and a line break are trimmed to numbers,
  // while "x" is no number and gives 0.
  file("gun_mp", {{"sprintRotP", " 12.5 "}, {"sprintRotY", "-3"}, {"sprintRotR", "4"}, {"sprintOfsF", "1"},
                  {"sprintOfsR", "2"}, {"sprintOfsU", "x"}, {"sprintBobH", "6"}, {"sprintBobV", "\t7\n"}});
  file("gun_long_mp", {{"sprintRotP", "20"}});
  // A weapon file without a catalogue gun of that name, so it can be reached just by an exact file
  // name.
  file("gun_acog_mp", {{"sprintRotP", "30"}});

  const WeaponMotion plain = view_model_sprint_pose_in(&catalog, "ulkor_gun_mp");
  EXPECT_TRUE(plain.pose_present);
  EXPECT_FLOAT_EQ(plain.sprint_rot_pitch, 12.5f);
  EXPECT_FLOAT_EQ(plain.sprint_rot_yaw, -3.0f);
  EXPECT_FLOAT_EQ(plain.sprint_rot_roll, 4.0f);
  EXPECT_FLOAT_EQ(plain.sprint_ofs_forward, 1.0f);
  EXPECT_FLOAT_EQ(plain.sprint_ofs_right, 2.0f);
  EXPECT_FLOAT_EQ(plain.sprint_ofs_up, 0.0f);
  EXPECT_FLOAT_EQ(plain.sprint_bob_h, 6.0f);
  EXPECT_FLOAT_EQ(plain.sprint_bob_v, 7.0f);
  // The fields that do not come from the weapon file keep the starting values of a fresh motion.
  EXPECT_FALSE(plain.inspect_requested);
  EXPECT_FLOAT_EQ(plain.idle_factor, 1.0f);

  struct Case {
    const char* name;
    bool present;
    float pitch;
  };
  // In the second row "gun_long_reflex" has no file of its own and continues both "gun" and
  // "gun_long" with an underscore. The longer one wins, so the pitch is 20 and not 12.5. The pitch
  // tells which file was read, as each has its own.
  const Case cases[] = {
      {"ulkor_gun_acog_mp", true, 30.0f},           // the variant's own file
      {"ulkor_gun_long_reflex_mp", true, 20.0f},    // the longest gun the name continues
      {"ulkor_gun_silencer_mp", true, 12.5f},
      {"ulkor_GUN_MP", true, 12.5f},                // files by any case
      {"ulkor_other_mp", false, 0.0f},
      {"ulkor_gunx_mp", false, 0.0f},               // "gun" not followed by an underscore
      {"gun_mp", false, 0.0f},                      // not an Ostvald name
      {"m4_mp", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WeaponMotion m = view_model_sprint_pose_in(&catalog, c.name);
    EXPECT_EQ(m.pose_present, c.present);
    EXPECT_FLOAT_EQ(m.sprint_rot_pitch, c.pitch);
  }
  // A null catalogue is accepted and gives no pose, even for a name that would match.
  EXPECT_FALSE(view_model_sprint_pose_in(nullptr, "ulkor_gun_mp").pose_present);
  EXPECT_FALSE(view_model_sprint_pose("m4_mp").pose_present);
}

// Slot 0 is the exception to the sum of 27 and the slot: it gets 1, while slots 1 and 3 get 28 and
// 30. A name loses every trailing "_mp", so "m4_mp_mp" gives "m4:", and a name without one just
// gains the colon.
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

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/gunmodel/gunmodel.hpp"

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

  constexpr std::uint32_t kW = 96, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.add_plugin<gunmodel::GunModelPlugin>();
  eng::World& w = off.world();
  w.insert_resource(content::new_model_spawn_ctx(zones, *set));
  w.init_resource<wardrobe::Wardrobe>();
  off.clear = {0.1f, 0.3f, 0.6f, 1};
  const eng::Entity camera = off.camera(player::MainCamera{});
  // The wall uses an unlit material, so this light changes the look of the gun and hands but not
  // of the world behind them.
  eng::DirectionalLight sun;
  sun.illuminance = 2000.0f;
  w.spawn(sun, eng::Transform{});
  // The world: a wall ahead of the camera, on layer 0 only.
  w.spawn(eng::Mesh3d{w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(20, 20))},
          eng::MeshMaterial3d{off.unlit({0.8f, 0.8f, 0.2f, 1})}, eng::Transform::from_xyz(0, 0, -5));
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "sample_rifle_mp";
  w.spawn(movement::LocalPlayer{}, weapons::weapon_state_for(rifle), movement::Mover{});
  assemble_view_models(w);
  w.apply_commands();
  // Stays a default entity if the query finds no root, which the alive check below then reports.
  eng::Entity root{};
  for (auto [e] : w.query<>(eng::With<ViewModelRoot>{})) root = e;
  ASSERT_TRUE(w.is_alive(root));
  EXPECT_EQ(w.get<eng::ChildOf>(root)->parent, camera);

  // A failed capture yields an empty image, and the width checks below stop the test before its
  // pixels are read.
  auto frame = [&]() {
    auto img = off.frame();
    return img ? *img : eng::Image{};
  };
  // Mean absolute channel difference over a region (fractions of the frame).
  auto differ = [&](const eng::Image& a, const eng::Image& b, float x0, float y0, float x1, float y1) {
    // Sums over red, green and blue and leaves out alpha, the fourth byte of each pixel. The
    // result is on the 0 to 255 scale of a channel, and an empty region gives 0 instead of a
    // division by zero.
    double sum = 0;
    long n = 0;
    for (auto y = std::uint32_t(y0 * kH); y < std::uint32_t(y1 * kH); ++y)
      for (auto x = std::uint32_t(x0 * kW); x < std::uint32_t(x1 * kW); ++x)
        for (int c = 0; c < 3; ++c, ++n) sum += std::abs(int(a.data[(y * kW + x) * 4 + c]) - int(b.data[(y * kW + x) * 4 + c]));
    return n ? sum / n : 0.0;
  };
  const eng::Image shown = frame();
  *w.get_mut<eng::Visibility>(root) = eng::Visibility::Hidden;
  // Nothing but the root's visibility changes between the two frames, so any difference comes from
  // the view model.
  const eng::Image hidden = frame();
  ASSERT_EQ(shown.width, kW);
  ASSERT_EQ(hidden.width, kW);
  // The lower right quarter covers columns 48 to 95 and rows 32 to 63. The upper left patch below
  // covers columns 0 to 27 and rows 0 to 18, well apart from it.
  const double gun = differ(shown, hidden, 0.5f, 0.5f, 1.0f, 1.0f);
  const double behind = differ(shown, hidden, 0.0f, 0.0f, 0.3f, 0.3f);
  // The limits are averages over the whole region, so a gun that fills part of the quarter is
  // enough, while the gap between 4 and 1 leaves room for small rendering differences in the
  // background.
  EXPECT_GT(gun, 4.0) << "the gun does not show in the lower right";
  EXPECT_LT(behind, 1.0) << "the world behind changed";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace viewmodel
