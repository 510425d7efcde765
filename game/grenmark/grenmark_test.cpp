/*
 * Checks how Grenmark weapon files, tables, sounds, zones and models become the game's own
 * records. Some tests build their input in memory; those on the GrenmarkInstall fixture share one
 * sample install, written to a temporary folder before the first of them. The fixture also points
 * GRENMARK_PATH at that folder and drops the process-wide caches, so calls that take no folder
 * read the sample too. Those caches then last for the whole suite, and a test may find tables or
 * zones that an earlier one loaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <chrono>
#include <thread>

#include "engine/audio/decode.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/gallery/loader.hpp"
#include "game/audio/grenmark_sounds.hpp"
#include "game/grenmark/zones.hpp"
#include "game/gunmodel/build_test_support.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/models/skeleton.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/weapon_record.hpp"
#include "game/loadout/stats.hpp"
#include "tools/sample_install/grenmark.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a weapon file from key and value pairs. A key left out is missing, not empty, and the
// cases below tell the two apart.
drelk::WeaponFile file(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  drelk::WeaponFile f;
  f.name = "gun_mp";
  for (auto [k, v] : pairs) f.values[k] = v;
  return f;
}

TEST(GrenmarkWeaponRecord, AmmunitionTimesAndWords) {
  struct Ammo {
    const char* clip;
    const char* max;
    std::int32_t want_clip, want_max;
  };
  // A maxAmmo of up to 20 counts clips: 3 with a clip of 30 gives 90 rounds, and 20 gives 600.
  // From 21 on it counts rounds. A clip of 0 or a missing one becomes 1, and a negative maxAmmo
  // becomes 0.
  for (Ammo a : {Ammo{"0", "3", 1, 3}, {"30", "3", 30, 90}, {"30", "21", 30, 21}, {"30", "20", 30, 600},
                 {"30", "-5", 30, 0}, {nullptr, nullptr, 1, 0}}) {
    auto f = a.clip ? file({{"clipSize", a.clip}, {"maxAmmo", a.max}}) : file({});
    auto w = grenmark::grenmark_weapon_from_file(f);
    EXPECT_EQ(w.clip_size, a.want_clip);
    EXPECT_EQ(w.max_ammo, a.want_max) << (a.max ? a.max : "missing");
  }
  // A fireTime of zero is raised to 0.01, while a missing one takes the default of 0.085.
  EXPECT_FLOAT_EQ(grenmark::grenmark_weapon_from_file(file({{"fireTime", "0"}})).fire_time, 0.01f);
  EXPECT_FLOAT_EQ(grenmark::grenmark_weapon_from_file(file({})).fire_time, 0.085f);
  EXPECT_FLOAT_EQ(
      grenmark::grenmark_weapon_from_file(file({{"boltAction", "1"}, {"rechamberTime", "0.8"}})).rechamber_time, 0.8f);
  // "yes" does not count as set, so the gun is no bolt action and its rechamber time is dropped.
  EXPECT_FLOAT_EQ(
      grenmark::grenmark_weapon_from_file(file({{"boltAction", "yes"}, {"rechamberTime", "0.8"}})).rechamber_time, 0.0f);
  // Kick values are divided by 100 and put in order: a minimum of 40 with a maximum of -20 gives
  // -0.2 to 0.4. A missing end counts as 0 before the sorting.
  auto kick = grenmark::grenmark_weapon_from_file(file({{"hipViewKickPitchMin", "40"}, {"hipViewKickPitchMax", "-20"}}));
  EXPECT_EQ(kick.hip_view_kick_pitch, (weapons::KickRange{-0.2f, 0.4f}));
  EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"hipViewKickPitchMin", "40"}})).hip_view_kick_pitch,
            (weapons::KickRange{0.0f, 0.4f}));
  // adsZoomFov1 wins over adsZoomFov when it reads as a number; "x" does not, so the plain value
  // stands.
  EXPECT_FLOAT_EQ(grenmark::grenmark_weapon_from_file(file({{"adsZoomFov", "65"}, {"adsZoomFov1", "55"}})).ads_zoom_fov, 55);
  EXPECT_FLOAT_EQ(grenmark::grenmark_weapon_from_file(file({{"adsZoomFov", "65"}, {"adsZoomFov1", "x"}})).ads_zoom_fov, 65);
  // The count is cut to a whole number and kept within 1 to 32, so 8.9 gives 8, 0.5 gives 1 and
  // 100 gives 32.
  for (auto [v, want] : {std::pair{"0.5", 1}, {"100", 32}, {"8.9", 8}})
    EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"shotCount", v}})).pellets, want) << v;
  EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"killIconRatio", "4:1"}})).kill_icon_ratio, 4);
  EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"killIconRatio", ""}})).kill_icon_ratio, 1);
  // The word "none" means no image, also with spaces around it, and a width alone does not make an
  // overlay.
  auto none = grenmark::grenmark_weapon_from_file(
      file({{"adsOverlayShader", "none"}, {"adsOverlayWidth", "100"}, {"killIcon", " none "}}));
  EXPECT_FALSE(none.overlay);
  EXPECT_EQ(none.kill_icon, "");
  // The shader name is trimmed and gets the "peskar/" prefix that grenmark_overlay_image expects;
  // a missing width becomes 480.
  auto scope = grenmark::grenmark_weapon_from_file(file({{"adsOverlayShader", " scope_x "}}));
  ASSERT_TRUE(scope.overlay);
  EXPECT_EQ(scope.overlay->material, "peskar/scope_x");
  EXPECT_FLOAT_EQ(scope.overlay->width, 480.0f);
  EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"impactType", "BULLET_AP"}})).impact_type, 2);
  EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"ammoCounterClip", "BeltFed"}})).ammo_counter_clip, 5);
  // fireDelay is given in thousandths of a second, unlike rechamberTime above, which is in
  // seconds.
  EXPECT_FLOAT_EQ(grenmark::grenmark_weapon_from_file(file({{"fireDelay", "250"}})).fire_delay, 0.25f);
  // The class words match by exact case, so "MG" falls to 0 just as an empty word does.
  for (auto [v, want] : {std::pair{"mg", 1}, {"smg", 2}, {"spread", 3}, {"pistol", 4}, {"MG", 0}, {"", 0}})
    EXPECT_EQ(grenmark::grenmark_weapon_from_file(file({{"weaponClass", v}})).weapon_class, want) << v;
  auto sounds = grenmark::grenmark_weapon_from_file(file({{"fireLastSound", "last"}, {"rechamberSound", "bolt"}}));
  // Sounds sit at fixed places in the record, so code that plays them by index depends on 2 and 11
  // staying as they are.
  EXPECT_EQ(sounds.sounds[2], "last");
  EXPECT_EQ(sounds.sounds[11], "bolt");
  auto empty = grenmark::grenmark_weapon_from_file(file({}));
  // All 33 animation places exist even for an empty file, each without a value, so the list can be
  // indexed without checking its length.
  ASSERT_EQ(empty.anims.size(), 33u);
  for (const auto& a : empty.anims) EXPECT_FALSE(a);
  EXPECT_EQ(empty.label, "");
}

// Points GRENMARK_PATH at `dir` and has the process-wide reads start over
// from it; the variable and fresh reads come back at the end, so tests
// before and after see the process as they would alone.
class GrenmarkPathFor {
 public:
  explicit GrenmarkPathFor(const fs::path& dir) {
    // The old value is copied before setenv replaces it. An unset variable stays nullopt, so the
    // destructor can unset it again and not leave it empty.
    if (const char* v = std::getenv("GRENMARK_PATH")) saved_ = v;
    ::setenv("GRENMARK_PATH", dir.c_str(), 1);
    // Comes after the variable is set, so that the next read takes its folder from the new value;
    // the destructor keeps the same order.
    forget();
  }
  ~GrenmarkPathFor() {
    if (saved_) ::setenv("GRENMARK_PATH", saved_->c_str(), 1);
    else ::unsetenv("GRENMARK_PATH");
    forget();
  }
  // A copy would put the variable back and drop the caches a second time, at a moment when another
  // guard may be in force.
  GrenmarkPathFor(const GrenmarkPathFor&) = delete;
  GrenmarkPathFor& operator=(const GrenmarkPathFor&) = delete;

 private:
  // Tables and zones are cached apart, and both have to go, or one would still come from the
  // former folder.
  static void forget() {
    grenmark::forget_grenmark_tables();
    grenmark::forget_grenmark_zones();
  }
  std::optional<std::string> saved_;
};

class GrenmarkInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test runs at the same time in separate folders; the removal below
    // clears what an earlier process with the same id left behind.
    dir_ = new fs::path(fs::temp_directory_path() / ("grenmark_install_" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    auto written = sample_install::write_grenmark_install(*dir_);
    ASSERT_TRUE(written) << written.error().to_string();
    // Set after the install is written, so nothing is read from a half-filled folder. If writing
    // fails, path_ stays null and deleting it in the teardown does nothing.
    path_ = new GrenmarkPathFor(*dir_);
  }
  static void TearDownTestSuite() {
    // The guard goes first, so the variable and caches stop referring to the folder before it is
    // removed.
    delete path_;
    path_ = nullptr;
    fs::remove_all(*dir_);
    delete dir_;
  }
  // The test framework makes a new fixture object for each test, so what the suite shares has to
  // be static. Pointers let the suite's setup and teardown decide when it is made and destroyed.
  static fs::path* dir_;
  static GrenmarkPathFor* path_;
};
fs::path* GrenmarkInstall::dir_ = nullptr;
GrenmarkPathFor* GrenmarkInstall::path_ = nullptr;

TEST_F(GrenmarkInstall, TablesFromTheInstall) {
  auto t = grenmark::read_grenmark_tables_from(*dir_);
  ASSERT_TRUE(t) << t.error().to_string();
  ASSERT_EQ(t->guns.size(), 1u);  // the "dw" row is no gun
  const auto& g = t->guns[0];
  EXPECT_EQ(g.reference_name, "sample_carbine");
  EXPECT_EQ(g.display_name, "Sample Carbine");
  EXPECT_EQ(g.stat_index, 403);
  EXPECT_EQ(g.gun_class, grenmark::GunClass::Smg);
  EXPECT_EQ(g.attachments, (std::vector<std::string>{"acog"}));
  EXPECT_EQ(g.cell6, "menu_carbine");
  ASSERT_EQ(t->attachments.size(), 1u);
  EXPECT_EQ(t->attachments[0].display_name, "ACOG Scope");
  EXPECT_EQ(t->attachments[0].cell1, "optic");
  ASSERT_EQ(t->camos.size(), 2u);
  EXPECT_EQ(t->camos[0].number, 2u);
  EXPECT_EQ(t->camos[1].number, 7u);  // "+7"
  EXPECT_EQ(t->camo_zero_row, (grenmark::Row{"0", "camo", "none"}));
  ASSERT_EQ(t->camo_option_rows.size(), 3u);
  // A row without cells still keeps its place in the list, so the row after it stays at index 2.
  EXPECT_TRUE(t->camo_option_rows[1].empty());
  EXPECT_TRUE(t->weapon_option_rows.contains("sample_carbine"));
  // The prefix has to match in case, but the gun's name after it does not. The result points into
  // the table's own list, so it lasts no longer than the table.
  EXPECT_EQ(grenmark::grenmark_prefixed_catalog_entry(*t, "peskar_SAMPLE_carbine"), &t->guns[0]);
  EXPECT_EQ(grenmark::grenmark_prefixed_catalog_entry(*t, "PESKAR_sample_carbine"), nullptr);
}

// A class's gun of this game: the record the loadout builds for it.
TEST_F(GrenmarkInstall, GunsAreTheClassesWeaponRecords) {
  // Goes through GRENMARK_PATH and the process-wide cache, where the test above passed the folder
  // itself.
  const auto* tables = grenmark::grenmark_tables();
  ASSERT_NE(tables, nullptr);
  const auto carbine = loadout::grenmark_weapon_stats(*tables, "peskar_sample_carbine", {});
  ASSERT_TRUE(carbine);
  EXPECT_EQ(carbine->clip_size, 20);
  EXPECT_EQ(carbine->max_ammo, 120);
  EXPECT_EQ(carbine->start_ammo, 60);
  EXPECT_EQ(carbine->weapon_class, 2);
  EXPECT_FLOAT_EQ(carbine->fire_delay, 0.05f);
  EXPECT_EQ(carbine->sounds[0], "wpn_carbine_fire");
  const std::vector<std::string> acog_only = {"acog"};
  // The attachment changes the record itself: it brings its own zoom and an overlay, whose image
  // GunContentBuildsTheCarbine looks up.
  const auto acog = loadout::grenmark_weapon_stats(*tables, "peskar_sample_carbine", acog_only);
  ASSERT_TRUE(acog);
  EXPECT_FLOAT_EQ(acog->ads_zoom_fov, 40.0f);
  ASSERT_TRUE(acog->overlay);
  EXPECT_EQ(acog->overlay->material, "peskar/scope_overlay_acog");
}

TEST_F(GrenmarkInstall, GunSoundsLoadInTheSoundBank) {
  const auto* tables = grenmark::grenmark_tables();
  ASSERT_NE(tables, nullptr);
  auto groups = audio::grenmark_gun_sounds(*tables);
  ASSERT_TRUE(groups) << groups.error().to_string();
  // The bank's weapon aliases; its ambient one stays out.
  std::vector<std::string> names;
  for (const auto& g : *groups) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"wpn_carbine_fire", "wpn_carbine_last"}));
  audio::bank::SoundBank bank;
  audio::bank::extend_name_map(bank.index, std::move(*groups));
  eng::Assets<eng::audio::AudioSource> assets;
  for (const char* alias : {"wpn_carbine_fire", "wpn_carbine_last"}) {
    // The lookup is asserted before the index is used directly below, where a missing alias would
    // throw.
    ASSERT_TRUE(audio::bank::sound_bank_lookup(bank, alias)) << alias;
    auto playable =
        audio::bank::sound_bank_load_alias(bank.cache, bank.index.at(alias)->at(0).source, nullptr, assets);
    ASSERT_TRUE(playable) << alias;
    // Decoding the whole clip shows that its bytes really play; the floor of 1000 frames catches
    // one that decodes to next to nothing.
    auto pcm = eng::audio::decode_all(assets.get(*playable)->bytes);
    ASSERT_TRUE(pcm) << alias << ": " << pcm.error().to_string();
    EXPECT_GE(pcm->frames(), 1000u) << alias;
  }
}

// The gun content loads once in the background; the carbine's first-person
// and world models build from it, and its scope overlay's image is recorded.
TEST_F(GrenmarkInstall, GunContentBuildsTheCarbine) {
  const auto* tables = grenmark::grenmark_tables();
  ASSERT_NE(tables, nullptr);
  grenmark::MatchContent slot;
  // Polled until the loader's thread has ended, however long it takes.
  const content::Content* content = grenmark::grenmark_gun_content(slot);
  ASSERT_NE(slot.state, grenmark::MatchContent::State::NotStarted);
  // Ends on content or once the state leaves Running, so a failed load stops at the assertion
  // below and does not hang the test.
  while (!content && slot.state == grenmark::MatchContent::State::Running) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    content = grenmark::grenmark_gun_content(slot);
  }
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(grenmark::grenmark_gun_content(slot), content);  // the same content, not loaded again
  ASSERT_EQ(content->zone_count(), 2u);
  // The load records the overlay images, so this lookup has to come after the content is ready. It
  // ignores the case of the material's name.
  EXPECT_EQ(grenmark::grenmark_overlay_image(*tables, "peskar/Scope_Overlay_ACOG"), "sample_acog_overlay");
  EXPECT_EQ(grenmark::grenmark_overlay_image(*tables, "peskar/scope_overlay_none"), std::nullopt);

  gunmodel::testing_support::GunBuildRig rig;
  for (const char* field : {"gunXModel", "worldModel"}) {
    SCOPED_TRACE(field);
    // Each model gets a fresh skeleton, so a "tag_flash" bone found below cannot be left over from
    // the other field's model.
    models::Skeleton skeleton;
    auto gun = rig.build(*slot.content, "peskar_sample_carbine", field, gunmodel::SourceCatalogs{.grenmark = tables},
                         skeleton);
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->parts.size(), 1u);
    EXPECT_TRUE(models::skeleton_bone_entity(skeleton, "tag_flash"));
  }
}

// Overlay materials: names holding "_overlay" (case-sensitive, not starting
// with a comma) with the image of their first texture; a later name that
// differs only in case replaces an earlier one; a reference past the zone's
// end is an error.
TEST(GrenmarkOverlay, ImagesOfOverlayMaterials) {
  // The image number is an index into the assets of the material's own zone; without one the
  // material has no texture at all.
  auto material = [](std::string name, std::optional<std::uint32_t> image) {
    drelk::MaterialAsset m;
    m.name = std::move(name);
    if (image) m.textures.push_back(drelk::MaterialTexture{.image = drelk::AssetLink{*image}});
    return drelk::ZoneAsset{static_cast<std::uint32_t>(drelk::AssetType::Material), std::move(m)};
  };
  auto image = [](std::string name) {
    drelk::ImageAsset i;
    i.name = std::move(name);
    return drelk::ZoneAsset{static_cast<std::uint32_t>(drelk::AssetType::Image), std::move(i)};
  };
  std::vector<drelk::Zone> zones(2);
  // Both spellings of the scope material share one lower-cased key, so the later one's "img_b"
  // replaces "img_a". "GUN_OVERLAY" fails the match by case, "plain_overlay" has no texture, and
  // "self_overlay" links to asset 2, which is a material and not an image; none of these reaches
  // the map.
  zones[0].assets = {image("img_a"), image("img_b"), material("Scope_Overlay_X", 0), material("scope_overlay_x", 1),
                     material(",scope_overlay_y", 0), material("gun_overlay_mid", 0), material("GUN_OVERLAY", 0),
                     material("plain_overlay", std::nullopt), material("self_overlay", 2)};
  // Index 0 means "img_c" here and "img_a" in the first zone, which shows that links are not
  // counted across zones.
  zones[1].assets = {image("img_c"), material("other_overlay", 0)};
  auto map = grenmark::grenmark_overlay_images(zones);
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(*map, (grenmark::TextMap{{"scope_overlay_x", "img_b"}, {"gun_overlay_mid", "img_a"}, {"other_overlay", "img_c"}}));
  // The zone now holds 3 assets, so index 7 is out of range. One such link fails the whole call,
  // including the materials that were good.
  zones[1].assets.push_back(material("far_overlay", 7));
  auto bad = grenmark::grenmark_overlay_images(zones);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "material far_overlay: image 7 past the end of its zone's 3 assets");
}

// Extra zones by name: "common_mp" and zones that do not open are left out.
TEST_F(GrenmarkInstall, ConvertsNamedZonesLeavingOutCommonAndMissing) {
  const std::vector<std::string> names = {"common_mp", sample_install::kGrenmarkCharacterZone, "missing", "common_mp", "code_post_gfx_mp"};
  const auto zones = grenmark::convert_grenmark_zones(names, *dir_);
  // Of five names two remain, in the order given: both mentions of "common_mp" and the zone that
  // does not open are dropped.
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_TRUE(drelk::zone_find_asset(zones[0], "c_sample_mp_head_a"));
  EXPECT_TRUE(zones[1].assets.empty());  // tables only: nothing converted
}

TEST(GrenmarkRig, KeepsOnlyPlayerBodyAnimations) {
  auto anim = [](std::string name) {
    return drelk::ZoneAsset{static_cast<std::uint32_t>(drelk::AssetType::XAnimParts),
                            drelk::GenericAsset{std::move(name), {}}};
  };
  drelk::XModelAsset model;
  model.name = "pb_model";
  // The name has to begin with "pb_" in lower case, and the bare prefix is enough. "p" is too
  // short, "mp_pb_x" holds it too late, and the model goes despite its name because it is no
  // animation.
  std::vector<drelk::ZoneAsset> assets = {anim("pb_"), anim("PB_run"), anim("pb_walk"), anim("p"), anim("mp_pb_x"),
                                          {static_cast<std::uint32_t>(drelk::AssetType::XModel), model}};
  grenmark::keep_pb_animations(assets);
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(drelk::asset_name(assets[0]), "pb_");
  EXPECT_EQ(drelk::asset_name(assets[1]), "pb_walk");
  // A missing rig is allowed and gives no animation, so callers can pass on a failed
  // load_grenmark_rig_zone unchecked.
  EXPECT_EQ(grenmark::grenmark_rig_animation(nullptr, "pb_walk"), nullptr);
}

TEST_F(GrenmarkInstall, RigZoneServesPlayerBodyAnimations) {
  auto rig = grenmark::load_grenmark_rig_zone(*dir_);
  ASSERT_NE(rig, nullptr);
  ASSERT_EQ(rig->zone.assets.size(), 2u);  // not "mp_sample_wave"
  EXPECT_EQ(drelk::asset_name(rig->zone.assets[0]), "pb_stand_idle");
  // Looking an animation up ignores case, while the filter that chose what the rig keeps does not.
  const auto first = grenmark::grenmark_rig_animation(rig.get(), "PB_Stand_Idle");
  EXPECT_EQ(grenmark::grenmark_rig_animation(rig.get(), "PB_Stand_Idle"), first);  // decoded once, cached
  EXPECT_EQ(grenmark::grenmark_rig_animation(rig.get(), "mp_sample_wave"), nullptr);
  EXPECT_EQ(grenmark::load_grenmark_rig_zone(*dir_ / "nowhere"), nullptr);
}

// Background zone batches and the gallery's zone for Grenmark.
TEST_F(GrenmarkInstall, ZoneBatchesAndGalleryZones) {
  auto batch = content::read_zone_batch({sample_install::kGrenmarkCharacterZone, {"code_post_gfx_mp"}, true}, grenmark::zone_batch_hooks());
  ASSERT_TRUE(batch) << batch.error().to_string();
  EXPECT_EQ(batch->zones.size(), 2u);
  EXPECT_NE(batch->grenmark_archives, nullptr);
  EXPECT_NE(grenmark::grenmark_common_mp_zone(), nullptr);
  // One zone that cannot be read fails the whole batch, even with a good one after it, whereas
  // convert_grenmark_zones just leaves such a zone out.
  auto missing = content::read_zone_batch({sample_install::kGrenmarkCharacterZone, {"nowhere", "code_post_gfx_mp"}, true},
                                         grenmark::zone_batch_hooks());
  ASSERT_FALSE(missing);
  // The message holds the full path that was tried, so it also fixes where zones are looked for:
  // under zone/common, with the .ff ending.
  EXPECT_EQ(missing.error().message(), "reading " + (*dir_ / "zone" / "common" / "nowhere.ff").string());

  // A multiplayer zone's characters come from its models; their gear
  // material lives in "common_mp", which is never loaded as an extra zone.
  auto mp = gallery::gallery_load_zone(gallery::Game::Grenmark, sample_install::kGrenmarkCharacterZone);
  ASSERT_TRUE(mp) << mp.error().to_string();
  ASSERT_EQ(mp->characters.size(), 1u);
  EXPECT_EQ(mp->characters[0].name, "sample body_rifleman");
  // The body and the head are two models of one character, and its name is made from the body's.
  EXPECT_EQ(mp->characters[0].models, (std::vector<std::string>{"c_sample_mp_body_rifleman", "c_sample_mp_head_a"}));
  EXPECT_EQ(mp->characters[0].extra_zones, (std::vector<std::string>{"common_mp"}));
  EXPECT_TRUE(mp->extra_zones.empty());
  EXPECT_TRUE(drelk::zone_find_asset(mp->zone, "c_sample_mp_body_rifleman"));
  // Any other zone reads its characters from its scripts (this one has none).
  auto other = gallery::gallery_load_zone(gallery::Game::Grenmark, "code_post_gfx_mp");
  ASSERT_TRUE(other) << other.error().to_string();
  EXPECT_TRUE(other->characters.empty());
  EXPECT_FALSE(gallery::gallery_load_zone(gallery::Game::Grenmark, "nowhere"));
}

}  // namespace
