// The sample install, generated into a temporary folder, found by install
// discovery and read back: every asset the map needs is there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drelk/entity/entity.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"
#include "drelk/zone/brushes.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/ironyard.hpp"
#include "tools/sample_install/open_field.hpp"
#include "tools/sample_install/saltmarsh.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/warren.hpp"
#include "tools/sample_install/weapons.hpp"

namespace sample_install {
namespace {
namespace fs = std::filesystem;

class SampleInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarnwick-sample-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    auto done = write_sample_install(dir_);
    ASSERT_TRUE(done) << done.error().to_string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  template <class T>
  static const T* first(const drelk::Zone& z) {
    for (const auto& a : z.assets)
      if (const T* v = ::drelk::asset_if<T>(&a.value)) return v;
    return nullptr;
  }
  template <class T>
  static const T* linked(const drelk::Zone& z, const drelk::AssetLink& link) {
    if (link.empty() || *link.index >= z.assets.size()) return nullptr;
    return ::drelk::asset_if<T>(&z.assets[*link.index].value);
  }

  fs::path dir_;
};

TEST_F(SampleInstall, DiscoveryAcceptsIt) {
  const char* old = ::getenv("HARNAK_PATH");
  std::string saved = old ? old : "";
  ::setenv("HARNAK_PATH", dir_.c_str(), 1);
  auto found = drelk::discover_game_install(drelk::OutsideGame::Harnak);
  if (old) ::setenv("HARNAK_PATH", saved.c_str(), 1); else ::unsetenv("HARNAK_PATH");
  ASSERT_TRUE(found);
  EXPECT_EQ(fs::weakly_canonical(found->first), fs::weakly_canonical(dir_));
  EXPECT_EQ(found->second, drelk::InstallSource::Variable);
  EXPECT_TRUE(drelk::validate_game_folder(drelk::OutsideGame::Harnak, dir_));
}

TEST_F(SampleInstall, MapZoneHoldsEverythingTheMapNeeds) {
  const fs::path ff = drelk::drelk_map_fastfile_path(dir_, kMapKey);
  ASSERT_TRUE(fs::is_regular_file(ff)) << ff;
  auto image = drelk::drelk_load_fastfile(ff);
  ASSERT_TRUE(image) << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  EXPECT_FALSE(zone->stop_reason);
  EXPECT_EQ(zone->unresolved_pointers, 0u);
  EXPECT_EQ(zone->unresolved_strings, 0u);

  // Entities: the worldspawn first, team spawn points for both sides.
  const auto* clip = first<drelk::ClipMapAsset>(*zone);
  ASSERT_NE(clip, nullptr);
  const auto* ents = linked<drelk::MapEntsAsset>(*zone, clip->map_ents);
  ASSERT_NE(ents, nullptr);
  auto entities = drelk::parse_entity_string(ents->entity_string);
  ASSERT_FALSE(entities.empty());
  EXPECT_EQ(drelk::ent_classname(entities[0]), "worldspawn");
  std::multiset<std::string> classes;
  for (const auto& e : entities) {
    classes.insert(drelk::ent_classname(e));
    if (drelk::ent_classname(e).starts_with("mp_tdm_spawn")) {
      EXPECT_TRUE(drelk::ent_origin(e)) << drelk::ent_classname(e);
    }
  }
  EXPECT_GE(classes.count("mp_tdm_spawn_allies_start"), 1u);
  EXPECT_GE(classes.count("mp_tdm_spawn_axis_start"), 1u);
  EXPECT_GE(classes.count("mp_tdm_spawn"), 1u);

  // Collision: world brushes and one brush model.
  EXPECT_GE(clip->brushes.size(), 6u);
  ASSERT_EQ(clip->submodels.size(), 2u);
  EXPECT_EQ(drelk::submodel_brushes(*clip, 1).size(), 1u);
  EXPECT_EQ(drelk::submodel_brush_set(*clip).size(), 1u);

  // Drawing: every surface has a material whose colour image lies in the archive.
  const auto* world = first<drelk::GfxWorldAsset>(*zone);
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->models.size(), 2u);
  EXPECT_GE(world->surfaces.size(), 5u);
  auto archives = drelk::drelk_list_main_archives(dir_);
  ASSERT_TRUE(archives) << archives.error().to_string();
  ASSERT_EQ(archives->size(), 2u);  // the map's images and the menus' pictures
  auto set = drelk::qzd_mount_archives(*archives);
  ASSERT_TRUE(set) << set.error().to_string();
  std::set<std::string> images_named;
  for (const auto& s : world->surfaces) {
    EXPECT_LE(std::size_t(s.base_index) + 3u * s.tri_count, world->indices.size());
    EXPECT_LE(std::size_t(s.first_vertex) + s.vertex_count, world->vertices.size());
    const auto* mat = linked<drelk::MaterialAsset>(*zone, s.material);
    ASSERT_NE(mat, nullptr);
    ASSERT_FALSE(mat->textures.empty()) << mat->name;
    const auto* img = linked<drelk::ImageAsset>(*zone, mat->textures[0].image);
    ASSERT_NE(img, nullptr) << mat->name;
    images_named.insert(img->name);
  }
  EXPECT_EQ(images_named, std::set<std::string>(image_names().begin(), image_names().end()));
  for (const std::string& name : images_named) {
    auto bytes = drelk::qzd_read_file(**set, "images/" + name + ".qzi");
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    ASSERT_TRUE(*bytes) << name;
    auto qzi = drelk::parse_qzi(**bytes);
    ASSERT_TRUE(qzi) << name << ": " << qzi.error().to_string();
    EXPECT_EQ(qzi->width, 64u);
  }

  // The sky: a block-compressed cube in the archive.
  const auto* sky = linked<drelk::ImageAsset>(*zone, world->sky_image);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->name, sky_image_name());
  auto sky_bytes = drelk::qzd_read_file(**set, "images/" + sky->name + ".qzi");
  ASSERT_TRUE(sky_bytes && *sky_bytes);
  auto sky_qzi = drelk::parse_qzi(**sky_bytes);
  ASSERT_TRUE(sky_qzi) << sky_qzi.error().to_string();
  EXPECT_TRUE(sky_qzi->is_cube());
  EXPECT_TRUE(drelk::qzi_is_block_compressed(sky_qzi->format));

  // Lighting: one lightmap pair with pixel data, one reflection probe.
  ASSERT_EQ(world->lightmaps.size(), 1u);
  const auto* primary = linked<drelk::ImageAsset>(*zone, world->lightmaps[0].primary);
  ASSERT_TRUE(primary && primary->pixels);
  EXPECT_EQ(primary->pixels->format, 50u);
  EXPECT_EQ(primary->pixels->data.size(), std::size_t(primary->width) * primary->height);
  ASSERT_EQ(world->reflection_probes.size(), 1u);
}

// Every other map names the sample's sky cube as well: the light bake of a
// map (and the live lighting's trace) fails without its world's sky.
TEST_F(SampleInstall, EveryMapNamesTheSkyCube) {
  auto paths = drelk::drelk_list_main_archives(dir_);
  ASSERT_TRUE(paths) << paths.error().to_string();
  auto set = drelk::qzd_mount_archives(*paths);
  ASSERT_TRUE(set) << set.error().to_string();
  for (const char* map : {kIronyardKey, kOpenFieldKey, kSaltmarshKey, kWarrenKey}) {
    SCOPED_TRACE(map);
    auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(dir_, map));
    ASSERT_TRUE(image) << image.error().to_string();
    auto zone = drelk::drelk_read_zone(*image);
    ASSERT_TRUE(zone) << zone.error().to_string();
    const auto* world = first<drelk::GfxWorldAsset>(*zone);
    ASSERT_NE(world, nullptr);
    const auto* sky = linked<drelk::ImageAsset>(*zone, world->sky_image);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->name, sky_image_name());
    auto bytes = drelk::qzd_read_file(**set, "images/" + sky->name + ".qzi");
    ASSERT_TRUE(bytes && *bytes);
    auto qzi = drelk::parse_qzi(**bytes);
    ASSERT_TRUE(qzi) << qzi.error().to_string();
    EXPECT_TRUE(qzi->is_cube());
  }
}

// The menus' pictures draw what they stand for: no row of the loading card's
// map picture is a single colour (a plain gradient reads as an empty card).
TEST_F(SampleInstall, TheLoadingPictureIsAPicture) {
  auto paths = drelk::drelk_list_main_archives(dir_);
  ASSERT_TRUE(paths) << paths.error().to_string();
  auto set = drelk::qzd_mount_archives(*paths);
  ASSERT_TRUE(set) << set.error().to_string();
  auto bytes = drelk::qzd_read_file(**set, "images/sample_ui_loadscreen.qzi");
  ASSERT_TRUE(bytes && *bytes);
  auto qzi = drelk::parse_qzi(**bytes);
  ASSERT_TRUE(qzi) << qzi.error().to_string();
  const auto rgba = drelk::qzi_level_to_rgba(*qzi, 0);
  ASSERT_TRUE(rgba);
  std::size_t mixed_rows = 0;
  for (std::uint32_t y = 0; y < qzi->height; ++y) {
    std::set<std::array<std::uint8_t, 3>> colours;
    for (std::uint32_t x = 0; x < qzi->width; ++x) {
      const std::uint8_t* p = &(*rgba)[(y * qzi->width + x) * 4];
      colours.insert({p[0], p[1], p[2]});
    }
    mixed_rows += colours.size() > 1 ? 1 : 0;
  }
  EXPECT_GE(mixed_rows, qzi->height / 4) << "the yard's walls, box and platform break the rows";
}

// The maps the map picker offers and the campaign's levels: each Harnak map
// has its two minimap corners, and the UI zone a minimap picture
// ("compass_map_<map>") and a loading picture ("loadscreen_<map>", also the
// picker's tile) for it, each a material whose image the UI archive holds;
// the Sorrel map, named "sorrel_<map>" in the game, the same.
TEST_F(SampleInstall, EveryOfferedMapHasItsMinimapAndLoadingPicture) {
  auto ui = drelk::drelk_load_fastfile(dir_ / "zone" / "english" / "code_post_gfx_mp.ff");
  ASSERT_TRUE(ui) << ui.error().to_string();
  auto ui_zone = drelk::drelk_read_zone(*ui);
  ASSERT_TRUE(ui_zone) << ui_zone.error().to_string();
  auto paths = drelk::drelk_list_main_archives(dir_);
  ASSERT_TRUE(paths);
  auto archives = drelk::qzd_mount_archives(*paths);
  ASSERT_TRUE(archives);
  auto picture = [&](const std::string& material) {
    for (const auto& a : ui_zone->assets) {
      const auto* m = ::drelk::asset_if<drelk::MaterialAsset>(&a.value);
      if (!m || m->name != material || m->textures.empty()) continue;
      const auto* image = linked<drelk::ImageAsset>(*ui_zone, m->textures[0].image);
      if (!image) return false;
      auto bytes = drelk::qzd_read_file(**archives, "images/" + image->name + ".qzi");
      return bytes && *bytes && drelk::parse_qzi(**bytes).has_value();
    }
    return false;
  };
  auto corners = [](const std::string& entity_string) {
    int n = 0;
    for (const auto& e : drelk::parse_entity_string(entity_string)) n += drelk::ent_get(e, "targetname") == "minimap_corner";
    return n;
  };
  for (const char* map : {kMapKey, kSaltmarshKey, kIronyardKey, kWarrenKey}) {
    auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(dir_, map));
    ASSERT_TRUE(image) << map;
    auto zone = drelk::drelk_read_zone(*image);
    ASSERT_TRUE(zone) << map;
    const auto* clip = first<drelk::ClipMapAsset>(*zone);
    ASSERT_NE(clip, nullptr) << map;
    const auto* ents = linked<drelk::MapEntsAsset>(*zone, clip->map_ents);
    ASSERT_NE(ents, nullptr) << map;
    EXPECT_EQ(corners(ents->entity_string), 2) << map;
    EXPECT_TRUE(picture(std::string("compass_map_") + map)) << map;
  }
  for (const std::string& map : {std::string(kMapKey), std::string(kSaltmarshKey), std::string(kIronyardKey),
                                 std::string(kCampaignLevelKey), std::string(kYardLevelKey), std::string(kRelayLevelKey)})
    EXPECT_TRUE(picture("loadscreen_" + map)) << map;
  // The Sorrel map's pictures are Sorrel's, under its own key, loose in the
  // Sorrel install's archives (Harnak's zone holds none for it).
  EXPECT_EQ(corners(testing::tosvik::sample_sorrel_yard_entities()), 2);
  const std::string sorrel = testing::tosvik::kSampleSorrelMap;
  EXPECT_FALSE(picture("compass_map_sorrel_" + sorrel));
  EXPECT_FALSE(picture("loadscreen_sorrel_" + sorrel));
  ::testing::ScratchDir sorrel_dir("sample_sorrel");
  ASSERT_TRUE(write_sample_sorrel_install(sorrel_dir.path()));
  auto sorrel_paths = drelk::tosvik_list_main_archives(sorrel_dir.path());
  ASSERT_TRUE(sorrel_paths);
  auto sorrel_archives = drelk::qzd_mount_archives(*sorrel_paths);
  ASSERT_TRUE(sorrel_archives);
  for (const char* kind : {"compass_map_", "loadscreen_"}) {
    auto bytes = drelk::qzd_read_file(**sorrel_archives, "images/" + std::string(kind) + sorrel + ".qzi");
    EXPECT_TRUE(bytes && *bytes && drelk::parse_qzi(**bytes).has_value()) << kind;
  }
}

// The showcase ocean map: its lamps (the world light list) and its sea.
TEST_F(SampleInstall, SaltmarshHoldsLampsAndSea) {
  auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(dir_, kSaltmarshKey));
  ASSERT_TRUE(image) << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  EXPECT_FALSE(zone->stop_reason);
  const auto* com = first<drelk::ComWorldAsset>(*zone);
  ASSERT_NE(com, nullptr);
  const auto want = saltmarsh_lamps();
  ASSERT_EQ(com->lights.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(com->lights[i].type, want[i].type);
    EXPECT_EQ(com->lights[i].radius, want[i].radius);
    EXPECT_EQ(com->lights[i].origin[2], want[i].origin[2]);
    EXPECT_EQ(com->lights[i].cos_half_fov_outer, want[i].cos_half_fov_outer);
    EXPECT_FALSE(com->lights[i].def_name);
  }
  const auto* world = first<drelk::GfxWorldAsset>(*zone);
  ASSERT_NE(world, nullptr);
  bool sea = false;
  for (const auto& s : world->surfaces)
    if (const auto* m = linked<drelk::MaterialAsset>(*zone, s.material); m && m->name == "saltmarsh/sea") sea = true;
  EXPECT_TRUE(sea);
}

// The open field: every spawn point stands on the floor's top with at least
// 30 m (1181 in) of that floor around it, and no other brush rises within
// that reach.
TEST_F(SampleInstall, OpenFieldLeavesThirtyMetresAroundEverySpawn) {
  auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(dir_, kOpenFieldKey));
  ASSERT_TRUE(image) << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  EXPECT_FALSE(zone->stop_reason);
  EXPECT_EQ(zone->unresolved_pointers + zone->unresolved_strings, 0u);
  const auto* clip = first<drelk::ClipMapAsset>(*zone);
  ASSERT_NE(clip, nullptr);
  const auto* ents = linked<drelk::MapEntsAsset>(*zone, clip->map_ents);
  ASSERT_NE(ents, nullptr);
  constexpr float kReach = 30.0f / 0.0254f;
  std::size_t spawns = 0;
  for (const auto& e : drelk::parse_entity_string(ents->entity_string)) {
    const std::string cls(drelk::ent_classname(e));
    if (!cls.starts_with("mp_tdm_spawn") && !cls.starts_with("mp_dm_spawn")) continue;
    ++spawns;
    const auto o = drelk::ent_origin(e);
    ASSERT_TRUE(o) << cls;
    const float x = (*o)[0], y = (*o)[1], z = (*o)[2];
    bool floor = false;
    for (const auto& b : clip->brushes) {
      const bool near =
          b.mins[0] < x + kReach && b.maxs[0] > x - kReach && b.mins[1] < y + kReach && b.maxs[1] > y - kReach;
      const bool covers = b.mins[0] <= x - kReach && b.maxs[0] >= x + kReach && b.mins[1] <= y - kReach &&
                          b.maxs[1] >= y + kReach && b.maxs[2] == 0.0f;
      floor = floor || covers;
      // Anything else near the spawn lies wholly below the floor's top.
      EXPECT_TRUE(covers || !near || b.maxs[2] <= 0.0f) << cls << " at " << x << ", " << y;
    }
    EXPECT_TRUE(floor) << cls << " at " << x << ", " << y;
    EXPECT_GE(z, 0.0f);
    EXPECT_LE(z, 16.0f);
  }
  EXPECT_GE(spawns, 4u);
}

// No spawn point of a multiplayer map stands against a prop: the view of a
// player who spawns there, or dies there and looks from the ground, would be
// the prop pressed against the camera. Props are the world's static models
// and the script models standing on the floor (a ceiling lamp hangs overhead);
// each keeps 72 inches (1.8 m) from every spawn.
TEST_F(SampleInstall, SpawnPointsStandClearOfProps) {
  constexpr float kClear = 72.0f;
  for (const char* map : {kMapKey, kSaltmarshKey, kIronyardKey, kOpenFieldKey, kWarrenKey}) {
    SCOPED_TRACE(map);
    auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(dir_, map));
    ASSERT_TRUE(image) << image.error().to_string();
    auto zone = drelk::drelk_read_zone(*image);
    ASSERT_TRUE(zone) << zone.error().to_string();
    const auto* clip = first<drelk::ClipMapAsset>(*zone);
    ASSERT_NE(clip, nullptr);
    const auto* ents = linked<drelk::MapEntsAsset>(*zone, clip->map_ents);
    ASSERT_NE(ents, nullptr);
    std::vector<std::pair<std::string, drelk::Vec3f>> props;
    if (const auto* world = first<drelk::GfxWorldAsset>(*zone))
      for (const auto& m : world->static_models) props.push_back({"a static model", m.origin});
    std::vector<std::pair<std::string, drelk::Vec3f>> spawns;
    for (const auto& e : drelk::parse_entity_string(ents->entity_string)) {
      const std::string cls(drelk::ent_classname(e));
      const auto o = drelk::ent_origin(e);
      if (!o) continue;
      if (cls == "script_model") props.push_back({"a script model", *o});
      if (cls.starts_with("mp_") && cls.find("_spawn") != std::string::npos) spawns.push_back({cls, *o});
    }
    EXPECT_FALSE(spawns.empty());
    for (const auto& [cls, at] : spawns)
      for (const auto& [what, p] : props) {
        if (p[2] - at[2] > kClear) continue;
        const float dx = at[0] - p[0], dy = at[1] - p[1];
        EXPECT_GE(std::sqrt(dx * dx + dy * dy), kClear)
            << cls << " at " << at[0] << ", " << at[1] << " stands against " << what << " at " << p[0] << ", " << p[1];
      }
  }
}

TEST_F(SampleInstall, CommonZoneReads) {
  auto image = drelk::drelk_load_fastfile(dir_ / "zone" / "english" / "common_mp.ff");
  ASSERT_TRUE(image) << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  EXPECT_TRUE(drelk::zone_find_asset(*zone, "mp/mapsTable.csv"));
  EXPECT_TRUE(drelk::zone_find_asset(*zone, "info/bullet_penetration_mp"));
  for (const std::string& name : sample_weapon_names()) {
    auto at = drelk::zone_find_asset(*zone, name);
    ASSERT_TRUE(at) << name;
    EXPECT_EQ(zone->assets[*at].type, 23u) << name;
  }
  EXPECT_EQ(zone->unresolved_pointers + zone->unresolved_strings, 0u);
}

// What the sample's grenades, launcher and charge send flying, as the base
// game's give it: a fuse for each hand grenade, a throw or launch speed and a
// thrown model of the zone's own; a grenade's bounces off the default surface.
TEST_F(SampleInstall, TheThrownAndLaunchedWeaponsFlyWithFusesAndModels) {
  auto image = drelk::drelk_load_fastfile(dir_ / "zone" / "english" / "common_mp.ff");
  ASSERT_TRUE(image) << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  struct Case {
    const char* weapon;
    bool fuse, bounces;
  };
  for (const Case& c : {Case{"frag_grenade_mp", true, true}, Case{"flash_grenade_mp", true, true},
                        Case{"concussion_grenade_mp", true, true}, Case{"smoke_grenade_mp", true, true},
                        Case{"rpg_mp", false, false}, Case{"c4_mp", false, false}}) {
    SCOPED_TRACE(c.weapon);
    auto at = drelk::zone_find_asset(*zone, c.weapon);
    ASSERT_TRUE(at);
    const auto* def = std::get_if<drelk::GenericAsset>(&zone->assets[*at].value);
    ASSERT_TRUE(def);
    EXPECT_EQ(drelk::generic_get_int(def->value, "fuseTime") > 0, c.fuse);
    EXPECT_GT(drelk::generic_get_int(def->value, "iProjectileSpeed"), 0);
    EXPECT_EQ(drelk::generic_get_float(def->value, "parallelBounce[0]") > 0, c.bounces);
    const auto model = drelk::generic_asset_ref_name(*zone, def->value, "projectileModel");
    ASSERT_TRUE(model);
    EXPECT_TRUE(drelk::zone_find_asset(*zone, *model)) << *model;
  }
}

}  // namespace
}  // namespace sample_install
