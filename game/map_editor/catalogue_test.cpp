// The model catalogue made from an install: the text of walked zones in the
// catalogue's grammar, the walk of an install's zone files with its cache,
// and the palette's models of other levels.
#include "game/map_editor/catalogue.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/fs.hpp"
#include "drelk/zone/reader.hpp"
#include "game/map_editor/palette.hpp"
#include "game/map_editor/stream.hpp"
#include "game/supply/supply.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/scratch_dir.hpp"

namespace map_editor {
namespace {

namespace tw = testing::drelk;

CatalogueSource model(std::string name, std::array<float, 3> mins, std::array<float, 3> maxs, std::uint16_t bones) {
  return {std::move(name), mins, maxs, bones};
}

// Runs made-up zones through catalogue_text and compares the exact text, then feeds that text to
// the parser, so writer and reader are held to the same grammar.
TEST(ModelCatalogueText, ZonesThenModelsInTheGrammar) {
  const std::vector<CatalogueZoneSource> zones = {
      {"mp_one", 1000, {model("Com_Crate", {-10.5f, -4, 0}, {10.5f, 4, 20.2f}, 1), model("prop_lamp", {0, 0, 0}, {2, 2, 60}, 1)}},
      {"bad zone", 5, {model("lost", {0, 0, 0}, {1, 1, 1}, 1)}},  // a name the grammar cannot carry
      {"mp_two", 2000, {model("com_crate", {0, 0, 0}, {1, 1, 1}, 3), model("vehicle_jeep", {-80, -40, 0}, {80, 40, 70}, 9),
                        model("bad name", {0, 0, 0}, {1, 1, 1}, 1), model("com_crate", {0, 0, 0}, {1, 1, 1}, 3)}},
      {"empty_zone", 7, {}},
  };
  const std::string text = catalogue_text(zones, "install 0123 4");
  // "bad zone" gets no line and takes no index, so mp_two is 1, and its model "lost" goes with it.
  // The two spellings of com_crate share one line, and its double entry in mp_two still gives a
  // single 1. The corners -10.5 and 20.2 are rounded outwards to -11 and 21.
  EXPECT_EQ(text,
            "install 0123 4\r\n"
            "z mp_one 1000\r\n"
            "z mp_two 2000\r\n"
            "z empty_zone 7\r\n"
            "com_crate 0,1 -11 -4 0 11 4 21 1\r\n"
            "prop_lamp 0 0 0 0 2 2 60 1\r\n"
            "vehicle_jeep 1 -80 -40 0 80 40 70 9\r\n");
  const ModelCatalogue c = model_catalogue_parse(text);
  ASSERT_EQ(c.zones.size(), 3u);
  EXPECT_EQ(c.zones[1].name, "mp_two");
  EXPECT_EQ(c.zones[1].size, 2000u);
  ASSERT_TRUE(c.models.contains("com_crate"));
  const CatalogueModel& crate = c.models.at("com_crate");
  EXPECT_EQ(crate.zones, (std::vector<std::uint16_t>{0, 1}));
  // The first zone's value: mp_one has the crate with one bone, mp_two with three.
  EXPECT_EQ(crate.bones, 1u);
  // The parser gives metres, so -11 inches are expected as -0.2794.
  EXPECT_NEAR(crate.min.x, -11 * 0.0254f, 1e-6f);
  EXPECT_NEAR(crate.max.y, 21 * 0.0254f, 1e-6f);  // engine y is the base game's z
  EXPECT_NEAR(crate.min.z, -4 * 0.0254f, 1e-6f);
  EXPECT_EQ(catalogue_smallest_zone(c, "vehicle_jeep"), "mp_two");
}

// Builds the least a model needs here: one triangle, one material, one level of detail and the box
// the catalogue reports.
tw::ModelSpec box_model(std::string name, drelk::Vec3f mins, drelk::Vec3f maxs, std::uint8_t bones) {
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = bones;
  m.num_root_bones = bones;
  // All bones get the name value 1, the place of "tag_origin" in the string list that write_zone
  // writes, so the two have to be changed together.
  m.bone_names.assign(bones, 1);
  m.base_mats.assign(bones, {{0, 0, 0, 1}, {0, 0, 0}});
  // The triangle runs from one corner of the box to the opposite one, so the geometry fills the
  // same bounds as the mins and maxs set below.
  m.surfaces = {tw::triangle_surface(mins, {maxs[0], mins[1], mins[2]}, maxs)};
  tw::MaterialSpec mat;
  mat.name = "mc/plain";
  tw::TechniqueSetSpec ts;
  ts.name = "l_plain";
  mat.technique_set = ts;
  m.materials = {mat};
  // Without a level of detail zone_catalogue_models would leave the model out.
  m.lods = {{0, 1, 0}};
  m.mins = mins;
  m.maxs = maxs;
  return m;
}

// Writes a zone file under zone/english, in the order strings, asset list, models. The list holds
// one entry per model, so it must be as long as the run of models after it.
void write_zone(const std::filesystem::path& install, std::string_view name, const std::vector<tw::ModelSpec>& models) {
  tw::ZoneWriter w;
  w.script_strings({"", "tag_origin"});
  std::vector<tw::AssetEntry> entries(models.size(), tw::AssetEntry{3});
  w.asset_list(entries);
  for (const auto& m : models) tw::write_model(w, m);
  ASSERT_TRUE(base::atomic_write_file(install / "zone" / "english" / (std::string(name) + ".ff"),
                                      tw::make_harnak_fastfile(w.image())));
}

// Takes one install through three calls: a first walk that writes the cache, a second that reads
// it back, and a third after a zone file was added. Each call relies on the state the one before
// left on disk.
TEST(ModelCatalogueWalk, EveryZoneOfTheInstallAndTheCache) {
  testing::ScratchDir dir;
  const auto install = dir.path() / "install";
  std::filesystem::create_directories(install / "zone" / "english");
  write_zone(install, "mp_alpha", {box_model("com_barrel", {-12, -12, 0}, {12, 12, 40}, 1)});
  write_zone(install, "mp_beta", {box_model("com_barrel", {-12, -12, 0}, {12, 12, 40}, 1),
                                  box_model("vehicle_truck", {-100, -40, 0}, {100, 40, 90}, 4)});
  {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // walk. The braces alone would not do that.
    std::ofstream(install / "zone" / "english" / "broken.ff") << "not a fastfile";
  }
  // The "user" directory does not exist yet, so the walk has to create it before it can write the
  // cache.
  const auto cache = dir.path() / "user" / "model_catalogue.txt";
  const std::string text = catalogue_text_of_install(install, cache);
  const ModelCatalogue c = model_catalogue_parse(text);
  ASSERT_EQ(c.zones.size(), 2u);  // the broken zone is left out
  EXPECT_EQ(c.zones[0].name, "mp_alpha");
  EXPECT_EQ(c.zones[0].size, std::filesystem::file_size(install / "zone" / "english" / "mp_alpha.ff"));
  ASSERT_TRUE(c.models.contains("com_barrel"));
  // Indices 0 and 1 show that the unreadable file took up no number.
  EXPECT_EQ(c.models.at("com_barrel").zones, (std::vector<std::uint16_t>{0, 1}));
  ASSERT_TRUE(c.models.contains("vehicle_truck"));
  EXPECT_EQ(c.models.at("vehicle_truck").bones, 4u);

  // The cache is read back while the zone files are as they were...
  ASSERT_TRUE(std::filesystem::exists(cache));
  {
    // This model is in no zone file, so finding it later proves the text came from the cache. It
    // is appended at the end because the first line must stay as it was for the cache to be
    // accepted.
    std::ofstream(cache, std::ios::app) << "com_marker 0 0 0 0 10 10 10 1\r\n";
  }
  EXPECT_TRUE(model_catalogue_parse(catalogue_text_of_install(install, cache)).models.contains("com_marker"));
  // ...and walked again once one changes.
  write_zone(install, "mp_gamma", {box_model("com_cone", {-6, -6, 0}, {6, 6, 18}, 1)});
  // The added file changes both the hash and the file count in the install line, so the old cache
  // no longer matches. The marker is lost because the walk writes the text anew from the zones.
  const ModelCatalogue again = model_catalogue_parse(catalogue_text_of_install(install, cache));
  EXPECT_FALSE(again.models.contains("com_marker"));
  EXPECT_TRUE(again.models.contains("com_cone"));
  EXPECT_EQ(again.zones.size(), 3u);
  // No install's zones: an empty catalogue.
  EXPECT_TRUE(model_catalogue_parse(catalogue_text_of_install(dir.path() / "nothing", std::nullopt)).models.empty());
}

// The palette offers the catalogue's models that no loaded zone holds and
// that pass the placeable and size rules, after the map's own.
TEST(ModelCatalogueWalk, PaletteModelsOfOtherLevels) {
  // Only com_sign and vehicle_truck are meant to pass. The others are a model the map already has,
  // one with "rigged" in its name, a one-inch cube, one 2000 inches long and a weapon.
  const ModelCatalogue c = model_catalogue_parse(catalogue_text({{
      {"mp_other", 10,
       {model("com_barrel", {-12, -12, 0}, {12, 12, 40}, 1), model("com_sign", {-20, -1, 0}, {20, 1, 60}, 1),
        model("vehicle_truck", {-100, -40, 0}, {100, 40, 90}, 4), model("com_rigged_crane", {0, 0, 0}, {40, 40, 40}, 5),
        model("com_tiny", {0, 0, 0}, {1, 1, 1}, 1), model("com_huge", {0, 0, 0}, {2000, 10, 10}, 1),
        model("weapon_ak47", {0, 0, 0}, {30, 3, 8}, 1)}},
  }}));
  const std::vector<std::string> own = {"com_barrel"};
  EXPECT_EQ(palette_catalogue_models(c, own), (std::vector<std::string>{"com_sign", "vehicle_truck"}));
  const std::vector<std::string> other = palette_catalogue_models(c, own);
  // Characters and effects are left empty, so nothing of theirs can come between the models and
  // the "@light" entry.
  const std::vector<supply::CharacterRow> rows;
  const std::vector<std::string> fx;
  const auto palette = palette_build(own, other, rows, fx);
  ASSERT_GE(palette.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(palette.begin(), palette.begin() + 4)),
            (std::vector<std::string>{"com_barrel", "com_sign", "vehicle_truck", "@light"}));
}

}  // namespace
}  // namespace map_editor
