/*
 * Checks the previews from the plain size, distance and name helpers up to whole frames of the
 * slots system. The slot tests share a fixture that holds a world and the sample guns, loaded
 * before a test body starts. A test queues requests in WeaponPreviews::pending, runs
 * weapon_preview_update once with frame() and then reads PreviewSlots and the preview records. A
 * request counts for one frame, so a test that wants a preview to stay or to finish loading asks
 * again before the next one.
 */
#include "drelk/zone/zone.hpp"
#include "game/ui/preview_render.hpp"

#include <atomic>
#include <cmath>
#include <thread>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "drelk/qzd/archive.hpp"
#include "drelk/zone/reader.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/models/skeleton.hpp"
#include "game/ui/previews.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/saltmarsh.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

TEST(PreviewRender, ImageSizeFollowsTheRectangle) {
  struct Case {
    float w, h;
    PreviewImageSize want;
  } cases[] = {
      {100, 200, {256, 512}},     // 64 x ceil(300 / 64) = 320, raised to 512; aspect 0.5
      {1000, 100, {2048, 512}},   // the aspect 10 clamped to 4
      {400, 700, {622, 1088}},    // 1050 high rounded up to 17 steps of 64
      {0, 0, {256, 512}},         // an empty rectangle: the smallest image
      {10000, 3000, {4096, 2048}},
  };
  // The third case by steps: 700 x 1.5 = 1050, 17 x 64 = 1088 high, and 1088 x 4 / 7 rounds to 622
  // wide. In the last, 4500 is cut to 2048 high, and the width of about 6827 to 4096.
  for (const Case& c : cases) EXPECT_EQ(preview_image_size(c.w, c.h), c.want) << c.w << " x " << c.h;
}

// 0.17680861 is tan(0.175), the tangent of half the 0.35-radian view: half the height seen at
// distance 1, with twice that across. The first box needs 1 / 0.3536 / 0.85 = 3.327 for its width
// plus 0.2 of depth, so that its near face still fits; the second needs 6.654 for its height.
TEST(PreviewRender, CameraDistanceFramesTheBox) {
  // A long gun: its width decides; a tall thing: its height does; the depth adds.
  EXPECT_NEAR(preview_camera_distance({1.0f, 0.1f, 0.2f}), 1.0f / (2 * 0.17680861f) / 0.85f + 0.2f, 1e-4f);
  EXPECT_NEAR(preview_camera_distance({0.1f, 1.0f, 0.0f}), 1.0f / 0.17680861f / 0.85f, 1e-4f);
}

// Just a leading "gun:" is dropped, repeated or not; a character item therefore yields the name
// "char", which the function given to preview_spec_any_gun gets to see as well.
TEST(PreviewRender, SpecWeaponNames) {
  struct Case {
    std::string_view spec;
    std::vector<std::string_view> want;
  } cases[] = {
      {"ak47:", {"ak47"}},
      {"ak47:acog+silencer", {"ak47"}},
      {"gun:gun:tosvik_m1:acog|peskar_x", {"tosvik_m1", "peskar_x"}},
      {"char:sas|gun:ulkor_ak:", {"char", "ulkor_ak"}},
      {"m16", {"m16"}},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_spec_weapon_names(c.spec), c.want) << c.spec;
  EXPECT_TRUE(preview_spec_any_gun("char:sas|gun:tosvik_m1", [](std::string_view n) { return n.starts_with("tosvik_"); }));
  EXPECT_FALSE(preview_spec_any_gun("ak47:|m16:", [](std::string_view n) { return n.starts_with("tosvik_"); }));
}

// A world with the asset stores and the preview resources, and the sample
// install's guns as the preview content.
class PreviewSlotsTest : public ::testing::Test {
 protected:
  // The process id in the folder's name keeps test processes that run at once apart. The archive
  // must be on disk before the loader below starts, and the asset stores in the world before the
  // first frame.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("preview_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    testing::write_qzd_file(dir / "guns.qzd", sample_install::gun_archive_entries());
    w.insert_resource(eng::RenderAssets{});
    w.init_resource<eng::Assets<eng::Mesh>>();
    w.init_resource<eng::Assets<eng::StandardMaterial>>();
    w.init_resource<eng::Assets<eng::Image>>();
    w.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    w.init_resource<eng::Assets<gunmodel::CamoMaterial>>();
    w.init_resource<WeaponPreviews>();
    w.init_resource<WeaponPreviewContent>();
    w.init_resource<PreviewFigureLoads>();
    const fs::path archive = dir / "guns.qzd";
    // The first call hands over the loader and starts it; the polling calls after it pass none.
    // The lambda holds its own copy of the path, as it runs on another thread, and turns an
    // archive or zone error into a failed result, which the wait below sees as null.
    weapon_preview_content(w.resource_mut<WeaponPreviewContent>(), [archive]() -> base::Result<content::Content> {
      auto set = drelk::qzd_mount_archives(std::vector{archive});
      if (!set) return base::fail(set.error().to_string());
      auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
      if (!zone) return base::fail(zone.error().to_string());
      auto zones = std::make_shared<std::vector<drelk::Zone>>();
      zones->push_back(std::move(*zone));
      return content::new_model_spawn_ctx(zones, *set);
    });
    // The loader runs on its own thread: frames go by until it is there.
    for (int i = 0; i < 2000 && !weapon_preview_content(w.resource_mut<WeaponPreviewContent>()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reached after at most 2000 waits of 5 ms, about 10 seconds. A fatal failure in SetUp keeps
    // the test body from running without guns.
    ASSERT_TRUE(weapon_preview_content(w.resource_mut<WeaponPreviewContent>()));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Puts the request straight into pending, past preview_request. The default rectangle of 300 x
  // 200 gives a 768 x 512 image: 320 high raised to 512, times the aspect 1.5.
  void request(std::string spec, std::int32_t id, std::uint64_t camo = 0, std::array<std::int32_t, 4> rect = {10, 10, 300, 200}) {
    w.resource_mut<WeaponPreviews>().pending.push_back(PreviewRequest{std::move(spec), camo, rect, id});
  }
  // Commands the system queued in the world are carried out here, so that the checks after a frame
  // see their effect.
  void frame() {
    weapon_preview_update(w);
    w.apply_commands();
  }
  // The pointer leads into the slots vector, and a later frame that adds a slot may move it: look
  // the slot up again after a frame.
  const PreviewSlot* slot(std::int32_t id) {
    for (const PreviewSlot& s : w.resource<PreviewSlots>().slots)
      if (s.id == id) return &s;
    return nullptr;
  }
  const PreviewRecord* record(std::int32_t id) {
    for (const PreviewRecord& r : w.resource<WeaponPreviews>().records)
      if (r.id == id) return &r;
    return nullptr;
  }
  std::size_t lights() {
    std::size_t n = 0;
    for (auto [e, l, name] : w.query<const eng::DirectionalLight, const eng::Name>()) n += name.value == "gun preview light";
    return n;
  }

  fs::path dir;
  // New for each test, so the first id a test requests gets slot 0 and layer 8.
  eng::World w;
};

TEST_F(PreviewSlotsTest, AGunIsBuiltFramedAndShown) {
  request("sample_rifle:", 7);
  frame();
  const PreviewSlot* s = slot(7);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->model) << "the gun was built";
  EXPECT_EQ(lights(), 3u);
  EXPECT_EQ(w.get<eng::Name>(s->camera)->value, "gun preview 7");
  EXPECT_EQ(*w.get<eng::RenderLayers>(s->camera), eng::RenderLayers::layer(8));
  EXPECT_TRUE(w.get<eng::Camera>(s->camera)->is_active);
  EXPECT_EQ(w.get<eng::ChildOf>(*s->model)->parent, s->pivot);
  EXPECT_GT(w.get<eng::Transform>(s->camera)->translation.z, 0.0f);
  const PreviewRecord* r = record(7);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->picture, std::optional<eng::ImageId>(s->image));
  EXPECT_EQ(r->spec, "sample_rifle:");

  // The same request again keeps the model; a new camo rebuilds it.
  const eng::Entity first = *s->model;
  request("sample_rifle:", 7);
  frame();
  EXPECT_EQ(slot(7)->model, std::optional<eng::Entity>(first));
  request("sample_rifle:", 7, 6);
  frame();
  ASSERT_TRUE(slot(7)->model);
  EXPECT_NE(*slot(7)->model, first);
  EXPECT_FALSE(w.is_alive(first)) << "the old gun is gone";

  // Not requested: the camera stops; a taller rectangle gets a new image.
  frame();
  // An idle slot keeps its entities and its image; its camera merely stops drawing.
  EXPECT_FALSE(w.get<eng::Camera>(slot(7)->camera)->is_active);
  const eng::ImageId before = slot(7)->image;
  request("sample_rifle:", 7, 6, {0, 0, 300, 600});
  frame();
  EXPECT_NE(slot(7)->image, before);
  // 600 x 1.5 = 900 rounds up to 960 high, and the aspect 0.5 makes it 480 wide, against 768 x 512
  // before.
  EXPECT_EQ(slot(7)->size, preview_image_size(300, 600));
  EXPECT_EQ(record(7)->picture, std::optional<eng::ImageId>(slot(7)->image));
  EXPECT_TRUE(w.get<eng::Camera>(slot(7)->camera)->is_active);
}

TEST_F(PreviewSlotsTest, AFigureStandsWithItsGunOnceItsZoneIsRead) {
  // The sample map's allied soldier, read from the map's zone image.
  w.resource_mut<PreviewFigureLoads>().start = [](const wardrobe::ZoneSet& set) {
    EXPECT_EQ(set.zone, "mp_drillyard");
    // A start function set here replaces the load from the character's install; the job gives back
    // one zone or the reader's error.
    return std::make_unique<wardrobe::Job<wardrobe::ReadZones>>([]() -> base::Result<wardrobe::ReadZones> {
      auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
      if (!zone) return std::unexpected(zone.error());
      wardrobe::ReadZones out;
      out.zones.push_back(std::move(*zone));
      return out;
    });
  };
  const PreviewSlot* s = nullptr;
  for (int i = 0; i < 2000; ++i) {
    request("char:Marine_Yard_Assault|gun:sample_rifle:", 4);
    frame();
    s = slot(4);
    if (s && s->model) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(s && s->model) << "the figure was posed";
  const eng::Entity root = *s->model;
  EXPECT_EQ(w.get<eng::Name>(root)->value, "char:Marine_Yard_Assault|gun:sample_rifle:");
  EXPECT_EQ(w.get<eng::ChildOf>(root)->parent, s->pivot);
  EXPECT_EQ(*w.get<eng::RenderLayers>(root), eng::RenderLayers::layer(8));
  // The root lies 0.9652 below the pivot, so a pitch tilts the figure about a point that far above
  // its root.
  EXPECT_NEAR(w.get<eng::Transform>(root)->translation.y, -0.9652f, 1e-6f);
  // Body and head, and the gun in the right hand.
  const auto* skeleton = w.get<models::Skeleton>(root);
  ASSERT_TRUE(skeleton);
  EXPECT_TRUE(models::skeleton_bone_entity(*skeleton, "tag_weapon_right"));
  std::size_t meshes = 0;
  for (auto [e, mesh, layers] : w.query<const eng::Mesh3d, const eng::RenderLayers>())
    meshes += layers == eng::RenderLayers::layer(8);
  EXPECT_GE(meshes, 3u);
  // The camera frames 1.1176 m above and below its line of sight.
  EXPECT_NEAR(w.get<eng::Transform>(s->camera)->translation.z, 1.1176f / std::tan(0.175f), 1e-3f);
}

// The stock guns the menus preview (the camo editor shows the AK-47) are
// drawn in their colour images: no surface is left on the untextured white.
TEST_F(PreviewSlotsTest, StockGunsShowTheirColourImages) {
  for (const char* gun : {"ak47:", "m16:", "beretta:"}) {
    const std::int32_t id = gun[0] == 'a' ? 30 : gun[0] == 'm' ? 31 : 32;
    request(gun, id);
    frame();
    const PreviewSlot* s = slot(id);
    ASSERT_TRUE(s && s->model) << gun << " was not built";
    // The slot's index in the vector gives its layer: the third gun, at index 2, is on layer 10.
    const eng::RenderLayers layer = eng::RenderLayers::layer(8 + static_cast<unsigned>(s - w.resource<PreviewSlots>().slots.data()));
    std::size_t meshes = 0;
    // The pointer terms are optional: a surface matches with either kind of material, and the
    // pointer of a kind it lacks is null.
    for (auto [e, mesh, layers, plain, shiny] :
         w.query<const eng::Mesh3d, const eng::RenderLayers, const eng::MeshMaterial3d*, const eng::ExtendedMaterial3d*>()) {
      if (layers != layer) continue;
      ++meshes;
      const eng::StandardMaterial* m = nullptr;
      if (plain) m = w.resource<eng::Assets<eng::StandardMaterial>>().get(plain->material.id());
      if (shiny)
        if (const auto* x = w.resource<eng::Assets<gunmodel::CamoMaterial>>().get(shiny->material.id())) m = &x->standard;
      ASSERT_TRUE(m) << gun << ": a surface without a material";
      EXPECT_TRUE(m->base_color_texture.valid()) << gun << ": a surface without its colour image";
    }
    EXPECT_GE(meshes, 2u) << gun << ": a gun of receiver, barrel and grip";
  }
}

// The characters the sample install's character page offers come from the
// sea map's zone: each stands in the preview, in its own models.
TEST_F(PreviewSlotsTest, TheSampleCharacterPageFiguresStand) {
  w.resource_mut<PreviewFigureLoads>().start = [](const wardrobe::ZoneSet& set) {
    EXPECT_EQ(set.zone, sample_install::kSaltmarshKey);
    return std::make_unique<wardrobe::Job<wardrobe::ReadZones>>([]() -> base::Result<wardrobe::ReadZones> {
      auto zone = drelk::drelk_read_zone(sample_install::saltmarsh_zone_image());
      if (!zone) return std::unexpected(zone.error());
      wardrobe::ReadZones out;
      out.zones.push_back(std::move(*zone));
      return out;
    });
  };
  struct Case {
    const char* key;
    std::size_t meshes;  // the character's models and the gun's surfaces
  };
  const Case cases[] = {{"spetsnaz", 2}, {"dez_assault", 1}, {"marine_sniper", 1}};
  // Ids rise by one per case in step with the slots, so id - 20 is the slot's index: 22 is shown
  // on layer 10.
  std::int32_t id = 20;
  for (const Case& c : cases) {
    const std::string spec = std::string("char:") + c.key + "|gun:sample_rifle:";
    const PreviewSlot* s = nullptr;
    for (int i = 0; i < 2000; ++i) {
      request(spec, id);
      frame();
      s = slot(id);
      // Waits for the spec and not for the model: a spec can be taken without a model, as for a
      // gun the content lacks, and then the assertion after the loop fails at once and not after
      // 2000 tries.
      if (s && s->spec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(s && s->model) << c.key << " was not posed";
    std::size_t meshes = 0;
    for (auto [e, mesh, layers] : w.query<const eng::Mesh3d, const eng::RenderLayers>())
      meshes += layers == eng::RenderLayers::layer(8 + static_cast<unsigned>(id - 20));
    EXPECT_GE(meshes, c.meshes + 3) << c.key;
    ++id;
  }
}

// Tells two missing pictures apart: a spec that was taken but gave no model is settled, while an
// unset spec means the slot still waits for its content.
TEST_F(PreviewSlotsTest, WhatCannotBeShownYet) {
  // A gun the content lacks: nothing made, not retried until the spec changes.
  request("no_such_gun_mp:", 1);
  frame();
  ASSERT_TRUE(slot(1));
  EXPECT_FALSE(slot(1)->model);
  EXPECT_EQ(slot(1)->spec, std::optional<std::string>("no_such_gun_mp:"));
  EXPECT_FALSE(record(1)->picture);
  // An optional game's gun without that game's content, and a figure whose
  // character is still loading: they wait, their spec not taken.
  auto release = std::make_shared<std::atomic<bool>>(false);
  // The job spins until the flag is set, so the character is certainly still loading during the
  // one frame below.
  w.resource_mut<PreviewFigureLoads>().start = [release](const wardrobe::ZoneSet&) {
    return std::make_unique<wardrobe::Job<wardrobe::ReadZones>>([release]() -> base::Result<wardrobe::ReadZones> {
      while (!release->load()) std::this_thread::yield();
      return base::fail("not read");
    });
  };
  request("tosvik_m1garand:", 2);
  request("char:spetsnaz|gun:sample_rifle_mp", 3);
  frame();
  // Set as soon as the frame is over, so that the job's thread can end; the checks below read what
  // that frame left.
  release->store(true);
  EXPECT_FALSE(slot(2)->spec);
  EXPECT_FALSE(slot(3)->spec);
  EXPECT_TRUE(record(2)->visible);
  EXPECT_FALSE(record(2)->picture);
  // The pivot follows the record's turn (the menus' drag writes it).
  w.resource_mut<WeaponPreviews>().records[0].yaw = 1.0f;
  request("no_such_gun_mp:", 1);
  frame();
  // The product applies its right side first: the yaw about y, then the pitch about x. The 0.2 is
  // the pitch a slot starts with; the test wrote the yaw alone.
  const glm::quat want = glm::angleAxis(0.2f, glm::vec3(1, 0, 0)) * glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  const glm::quat got = w.get<eng::Transform>(slot(1)->pivot)->rotation;
  EXPECT_NEAR(glm::dot(got, want), 1.0f, 1e-5f);
}

// The editor's preview wears camo 308, the working copy: every change to
// that record builds the gun again, while the same record keeps the model.
TEST_F(PreviewSlotsTest, AChangedCustomCamoBuildsTheGunAgain) {
  auto& camos = w.insert_resource(gunmodel::CustomCamos{});
  // Puts a new record at index 8, which is camo 308, by swapping the shared pointer. The pointer
  // thus differs after a call even if the design does not.
  auto set = [&](std::uint32_t pattern, std::string name) {
    gunmodel::CustomCamo c;
    c.name = std::move(name);
    c.pattern = pattern;
    c.count = 3;
    c.colours = {{{96, 104, 58}, {132, 102, 66}, {24, 24, 22}, {186, 160, 116}}};
    (*camos.table->write())[8] = std::make_shared<const gunmodel::CustomCamo>(std::move(c));
  };
  set(6, "Custom Camo 1");
  request("sample_rifle:", 2101, 308);
  frame();
  ASSERT_TRUE(slot(2101) && slot(2101)->model);
  const eng::Entity first = *slot(2101)->model;
  request("sample_rifle:", 2101, 308);
  frame();
  EXPECT_EQ(slot(2101)->model, std::optional<eng::Entity>(first)) << "nothing changed";
  set(7, "Custom Camo 1");
  request("sample_rifle:", 2101, 308);
  frame();
  ASSERT_TRUE(slot(2101)->model);
  EXPECT_NE(*slot(2101)->model, first) << "the new pattern is shown";
  EXPECT_FALSE(w.is_alive(first));
  const eng::Entity second = *slot(2101)->model;
  set(7, "Renamed");
  request("sample_rifle:", 2101, 308);
  frame();
  // The renamed record is another object, so the slot must compare what shows on the gun and not
  // pointers or names.
  EXPECT_EQ(slot(2101)->model, std::optional<eng::Entity>(second)) << "a new name alone changes nothing on the gun";
}

TEST_F(PreviewSlotsTest, TwentySlotsAtMost) {
  // Guns the content lacks take slots too, so the limit is reached without building a model. Id
  // 119 gets the last slot, index 19, and so layer 8 + 19 = 27.
  for (std::int32_t id = 0; id < 21; ++id) request("no_such_gun_mp:", id + 100);
  frame();
  EXPECT_EQ(w.resource<PreviewSlots>().slots.size(), kPreviewSlots);
  EXPECT_FALSE(slot(120)) << "the 21st id gets no preview";
  EXPECT_TRUE(slot(119));
  EXPECT_EQ(*w.get<eng::RenderLayers>(slot(119)->camera), eng::RenderLayers::layer(27));
  EXPECT_EQ(lights(), 3u) << "the lights are made once";
}

}  // namespace
}  // namespace ui
