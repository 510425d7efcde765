#include "drelk/zone/zone.hpp"
#include "game/gallery/gallery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/fs.hpp"
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/wardrobe/catalogue.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scoped_env.hpp"

namespace gallery {
namespace {

TEST(GalleryLayout, SlotsFillSixColumnsRowByRow) {
  struct Case {
    std::size_t slot;
    float x_inches, y_inches;
  };
  for (const Case& c : {Case{0, -115, 6}, Case{5, 115, 6}, Case{6, -115, -86}, Case{11, 115, -86}, Case{8, -23, -86}}) {
    SCOPED_TRACE(c.slot);
    const glm::vec3 p = gallery_slot_position(c.slot);
    EXPECT_NEAR(p.x, c.x_inches * 0.0254f, 1e-5f);
    EXPECT_NEAR(p.y, c.y_inches * 0.0254f, 1e-5f);
    EXPECT_EQ(p.z, 0.0f);
  }
  EXPECT_EQ(gallery_photo_wait(0), 6.0f);
  EXPECT_EQ(gallery_photo_wait(1), 0.5f);
}

TEST(GalleryIndex, NamesAndLinesReadAsTheIndexWantsThem) {
  EXPECT_EQ(gallery_photo_name(0, "mp_drillyard"), "00_mp_drillyard.png");
  EXPECT_EQ(gallery_photo_name(100, "x"), "100_x.png");
  EXPECT_EQ(gallery_page_header(7, "sp_outpost"), "page 07 (sp_outpost):\n");
  Character c{"rifleman", {"body_a", "head_b"}, {}};
  EXPECT_EQ(gallery_index_line(c), "  rifleman: body_a head_b | also []\n");
  c.extra_zones = {"common_mp", "level_03"};
  EXPECT_EQ(gallery_index_line(c), "  rifleman: body_a head_b | also [\"common_mp\", \"level_03\"]\n");
  EXPECT_EQ(gallery_label_text(c), "rifleman\nbody_a\nhead_b");
}

TEST(GalleryGame, OnlyTheExactNamesChooseGrenmark) {
  EXPECT_EQ(gallery_game_from(std::nullopt), Game::Harnak);
  EXPECT_EQ(gallery_game_from("grenmark"), Game::Grenmark);
  EXPECT_EQ(gallery_game_from("peskar"), Game::Grenmark);
  EXPECT_EQ(gallery_game_from("Grenmark"), Game::Harnak);
  EXPECT_EQ(gallery_game_from("peskar "), Game::Harnak);
  EXPECT_EQ(gallery_game_from(""), Game::Harnak);
}

TEST(GalleryZones, TheFilterKeepsExactPiecesInTheBuiltInOrder) {
  const auto all = gallery_zone_list(Game::Harnak, std::nullopt);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "mp_drillyard");
  struct Case {
    std::string filter;
    std::vector<std::string> zones;
  };
  for (const Case& c : {Case{"duskwell,mp_drillyard", {"mp_drillyard", "duskwell"}},
                        Case{"mp_drillyard, duskwell", {"mp_drillyard"}},  // a blank is part of the name
                        Case{"nowhere", {}}, Case{"", {}}, Case{"MP_DRILLYARD", {}}}) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(gallery_zone_list(Game::Harnak, c.filter), c.zones);
  }
}

// The lists are the zones of each game this program knows, in the order the
// gallery visits them: the multiplayer maps (three for Harnak, the default
// map first; four for Grenmark), Grenmark's front end, then the single-player
// levels. Every level zone the wardrobe takes a character from, and every
// Grenmark zone it names, is among them, so the gallery (and the Grenmark
// material index) sees where those live; Harnak's list keeps three maps.
TEST(GalleryZones, TheListsHoldEveryZoneTheWardrobeNames) {
  struct Case {
    Game game;
    std::size_t maps;
    std::vector<std::string_view> after_maps;
  };
  for (const Case& c : {Case{Game::Harnak, 3, {}}, Case{Game::Grenmark, 4, {"frontend"}}}) {
    const auto list = gallery_zone_list(c.game, std::nullopt);
    SCOPED_TRACE(list.front());
    ASSERT_GT(list.size(), c.maps + c.after_maps.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const bool map = i < c.maps;
      EXPECT_EQ(list[i].starts_with("mp_"), map) << list[i];
      EXPECT_EQ(std::count(list.begin(), list.end(), list[i]), 1) << list[i];
    }
    for (std::size_t i = 0; i < c.after_maps.size(); ++i) EXPECT_EQ(list[c.maps + i], c.after_maps[i]);
    for (const wardrobe::CharacterDef& row : wardrobe::CHARACTERS) {
      if (((row.flags & 0x100) != 0) != (c.game == Game::Grenmark)) continue;
      if (c.game == Game::Harnak && row.zone.starts_with("mp_")) continue;
      EXPECT_NE(std::find(list.begin(), list.end(), row.zone), list.end()) << row.key << " lives in " << row.zone;
    }
  }
  // The sample install's level zones are visited too.
  const auto harnak = gallery_zone_list(Game::Harnak, std::nullopt);
  for (std::string_view level : {"brannock", "duskwell", "gallowmoor", "thornbury"})
    EXPECT_NE(std::find(harnak.begin(), harnak.end(), level), harnak.end()) << level;
}

namespace tw = testing::drelk;

tw::ModelSpec model(std::string name, std::size_t vertices) {
  tw::ModelSpec m;
  m.name = std::move(name);
  tw::SurfaceSpec s;
  s.vertices.resize(vertices);
  if (vertices >= 3) s.triangles = {{0, 1, 2}};
  m.surfaces = {s};
  m.materials = {tw::kNull};
  m.lods = {{0, 1, 0}};
  return m;
}

// A zone with a body that has vertices, one without, and a head.
drelk::Zone models_zone() {
  tw::ZoneWriter w;
  w.script_strings({""});
  w.asset_list({{3}, {3}, {3}});
  tw::write_model(w, model("body_full", 3));
  tw::write_model(w, model("body_empty", 0));
  tw::write_model(w, model("head_a", 3));
  auto zone = drelk::drelk_read_zone(w.image());
  EXPECT_TRUE(zone) << (zone ? "" : zone.error().to_string());
  return zone ? std::move(*zone) : drelk::Zone{};
}

TEST(GalleryNewCharacters, KeepsUnseenBodiesWithVerticesAndTrimsTheirModels) {
  const drelk::Zone zone = models_zone();
  std::set<std::vector<std::string>> lists;
  const std::vector<Character> candidates = {
      {"seen", {"body_full"}, {}},                      // its name is seen already
      {"rifleman", {"body_full", "head_missing"}, {}},  // the head is not in the zone
      {"empty", {"body_empty", "head_a"}, {}},          // a body without vertices
      {"ghost", {"body_gone"}, {}},                     // no body at all
      {"twin", {"body_full"}, {}},                      // the same list as the rifleman's, trimmed
      {"officer", {"body_full", "head_a"}, {}},
      {"officer", {"body_full", "head_a"}, {}},  // the same name twice in one zone: the list decides
  };
  const auto kept = gallery_new_characters(candidates, zone, {"seen"}, lists);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], (Character{"rifleman", {"body_full"}, {}}));
  EXPECT_EQ(kept[1], (Character{"officer", {"body_full", "head_a"}, {}}));
  EXPECT_EQ(lists.size(), 2u);
  // A later zone does not show the same model list again.
  EXPECT_TRUE(gallery_new_characters({{"other", {"body_full", "head_a"}, {}}}, zone, {}, lists).empty());
}

// The whole cycle over the sample install, headless: the frames run on a
// manual clock and the photographs are the screenshot requests sent.
class GalleryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    out = std::filesystem::temp_directory_path() / ("tarnwick-gallery-" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<models::ModelsPlugin>();
    app.insert_resource(eng::Assets<eng::Mesh>{});
    app.insert_resource(eng::Assets<eng::StandardMaterial>{});
    app.insert_resource(eng::Assets<eng::Image>{});
    app.insert_resource(eng::Assets<eng::SkinnedMeshInverseBindposes>{});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_message<eng::ScreenshotRequest>();
    Gallery g;
    g.output = out;
    app.insert_resource(std::move(g));
    app.add_systems(eng::Startup, gallery_setup);
    app.add_systems(eng::Update, gallery_step);
  }
  void TearDown() override { std::filesystem::remove_all(out); }
  // Frames until the exit message; the loader thread reads on real time, so
  // frames go on (a millisecond apart) for at most two minutes. The photo
  // names asked for.
  std::vector<std::string> run_frames() {
    std::vector<std::string> photos;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < give_up) {
      app.update();
      for (const auto& r : app.world().read<eng::ScreenshotRequest>()) photos.push_back(r.path.filename().string());
      if (!app.world().read<eng::AppExit>().empty()) {
        exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return photos;
  }
  std::filesystem::path out;
  eng::App app;
  bool exited = false;
};

TEST_F(GalleryRun, PhotographsTheCommonCharactersOfTheMapAndWritesTheIndex) {
  testing::ScopedEnv install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  // The second zone adds nobody (its characters were seen), the third is not installed.
  testing::ScopedEnv zones("TARNWICK_GALLERY_ZONES", "mp_drillyard,mp_kestrel,sp_level_03");
  const auto photos = run_frames();
  EXPECT_TRUE(exited);
  ASSERT_FALSE(app.world().resource<const Gallery>().stopped.has_value());
  EXPECT_EQ(photos, std::vector<std::string>{"00_mp_drillyard.png"});
  const auto index = base::read_file(out / "index.txt");
  ASSERT_TRUE(index);
  const std::string text(index->begin(), index->end());
  EXPECT_EQ(text,
            "page 00 (mp_drillyard):\n"
            "  mp_usmc_assault: body_mp_usmc_assault head_mp_usmc_headwrap | also []\n"
            "  mp_arab_assault: body_mp_arab_assault head_mp_arab_headwrap | also []\n");
  const Gallery& g = app.world().resource<const Gallery>();
  EXPECT_EQ(g.page_number, 1u);
  EXPECT_TRUE(g.page_entities.empty());
  // The characters were posed on their roots while on screen and are gone now.
  std::size_t animated = 0;
  for (auto [e, player] : app.world().query<const models::AnimPlayer>()) (void)e, (void)player, ++animated;
  EXPECT_EQ(animated, 0u);
}

TEST_F(GalleryRun, NoMatchingZoneClosesWithNoPagesAndAnEmptyIndex) {
  testing::ScopedEnv install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  testing::ScopedEnv zones("TARNWICK_GALLERY_ZONES", "nowhere");
  std::filesystem::create_directories(out);
  const auto photos = run_frames();
  EXPECT_TRUE(exited);
  EXPECT_TRUE(photos.empty());
  const auto index = base::read_file(out / "index.txt");
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->empty());
}

TEST_F(GalleryRun, AMissingInstallStopsTheGalleryWithTheStep) {
  const std::string missing = (out / "no_install").string();
  testing::ScopedEnv install("HARNAK_PATH", missing.c_str());
  run_frames();
  EXPECT_TRUE(exited);
  const auto& stopped = app.world().resource<const Gallery>().stopped;
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(stopped->starts_with("Harnak install: ")) << *stopped;
}

}  // namespace
}  // namespace gallery
