// With the small Ostvald install present, its gun reaches the weapon
// catalogue, its rifle grenade the explosives, and its sounds the bank.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/audio/decode.hpp"
#include "game/audio/bank.hpp"
#include "game/audio/ostvald_gun_sounds.hpp"
#include "game/gunmodel/build_test_support.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/loadout/stats.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/grenades.hpp"
#include "game/ostvald/ostvald.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "tools/sample_install/ostvald.hpp"

namespace {

namespace fs = std::filesystem;

// Points OSTVALD_PATH at `dir` and has the process-wide catalogue start over
// from it; the variable and a fresh read come back at the end, so tests
// before and after see the process as they would alone.
class OstvaldPathFor {
 public:
  // The old value is saved before the variable is replaced, and the catalogue is forgotten last,
  // so the next `ostvald_catalog()` call reads from `dir` and not from whatever an earlier test
  // had loaded.
  explicit OstvaldPathFor(const fs::path& dir) {
    // The text is copied into a string because the pointer from `getenv` may become invalid once
    // `setenv` runs.
    if (const char* v = std::getenv("OSTVALD_PATH")) saved_ = v;
    ::setenv("OSTVALD_PATH", dir.c_str(), 1);
    ostvald::forget_ostvald_catalog();
  }
  ~OstvaldPathFor() {
    // A variable that was not set before is removed again, since leaving it set to an empty text
    // would be a different state.
    if (saved_) ::setenv("OSTVALD_PATH", saved_->c_str(), 1);
    else ::unsetenv("OSTVALD_PATH");
    // Forgotten only after the variable is back, so that the next read sees the restored path.
    ostvald::forget_ostvald_catalog();
  }
  // With a copy, two destructors would restore the variable, the first of them while the other
  // object still counts on its own path.
  OstvaldPathFor(const OstvaldPathFor&) = delete;
  OstvaldPathFor& operator=(const OstvaldPathFor&) = delete;

 private:
  // Empty when the variable was not set at all, which is not the same as set to an empty text.
  std::optional<std::string> saved_;
};

// All tests of the suite share one install on disk and one catalogue override, set up once before
// the first test and taken down after the last. Tests must therefore leave the install's files as
// they found them.
class OstvaldInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = new fs::path(fs::temp_directory_path() / ("ostvald_install_" + std::to_string(::getpid())));
    // A former process with the same id may have left files behind; they would mix with the new
    // install.
    fs::remove_all(*dir_);
    auto written = sample_install::write_ostvald_install(*dir_);
    // If writing fails, the function returns here and `path_` stays null; the teardown can still
    // run, as deleting a null pointer does nothing.
    ASSERT_TRUE(written) << written.error().to_string();
    // The process-wide catalogue finds the install through its variable.
    path_ = new OstvaldPathFor(*dir_);
  }
  static void TearDownTestSuite() {
    // The override goes first: it restores the variable and drops the catalogue while the
    // directory still exists. `dir_` itself is freed last because `remove_all` still needs the
    // path.
    delete path_;
    path_ = nullptr;
    fs::remove_all(*dir_);
    delete dir_;
  }
  static fs::path* dir_;
  static OstvaldPathFor* path_;
};
fs::path* OstvaldInstall::dir_ = nullptr;
OstvaldPathFor* OstvaldInstall::path_ = nullptr;

// Builds a catalogue straight from the directory, so this test does not depend on the environment
// variable or on the process-wide catalogue.
TEST_F(OstvaldInstall, CatalogueFromTablesTextsAndWeaponFiles) {
  auto cat = ostvald::ostvald_build_catalog_from(*dir_);
  ASSERT_TRUE(cat) << cat.error().to_string();
  ASSERT_EQ(cat->guns.size(), 1u);
  const auto& gun = cat->guns[0];
  EXPECT_EQ(gun.name, "sample_rifle");
  EXPECT_EQ(gun.display_name, "Sample Rifle");
  EXPECT_EQ(gun.display_key, "WEAPON_SAMPLE_RIFLE");
  EXPECT_EQ(gun.image_name, "hud_sample_rifle");
  EXPECT_EQ(gun.text_key, "DESC_SAMPLE_RIFLE");
  EXPECT_EQ(gun.number, 610);
  EXPECT_EQ(gun.gun_class, 1);
  EXPECT_EQ(gun.attachments, (std::vector<std::string>{"silencer", "gl"}));
  // The gun lists two attachments, but only the silencer has an entry of its own here; "gl"
  // appears just in the gun's list.
  ASSERT_EQ(cat->attachments.size(), 1u);
  EXPECT_EQ(cat->attachments[0].display_name, "Silencer");
  EXPECT_EQ(cat->attachments[0].perk_key, "PERKS_SILENCER");
  ASSERT_EQ(cat->attributes.size(), 2u);
  EXPECT_EQ(cat->attributes[0].name, "sample_rifle");
  EXPECT_EQ(cat->attributes[0].values[4], 75);
  EXPECT_EQ(cat->attributes[1].name, "sample_rifle_silencer");
  EXPECT_EQ(cat->localized.at("DESC_SAMPLE_RIFLE"), "A rifle for tests");
  EXPECT_EQ(cat->weapon_icons.at("weapon_sample_rifle"), "weapon_sample_rifle_icon");
  EXPECT_EQ(cat->weapon_files.size(), 4u);
  // The lookup needs the "ulkor_" prefix and ignores case in the rest. It answers a pointer into
  // `cat->guns`, not a copy, so the result is good only while the catalogue lives and its vector
  // does not change.
  EXPECT_EQ(ostvald::ostvald_prefixed_catalog_entry(*cat, "ulkor_SAMPLE_rifle"), &cat->guns[0]);
  EXPECT_EQ(ostvald::ostvald_prefixed_catalog_entry(*cat, "sample_rifle"), nullptr);
}

// A class's gun of this game: the record the loadout builds for it.
TEST_F(OstvaldInstall, GunsAreTheClassesWeaponRecords) {
  const auto* cat = ostvald::ostvald_catalog();
  ASSERT_NE(cat, nullptr);
  const auto rifle = loadout::ostvald_weapon_stats(*cat, "ulkor_sample_rifle", {});
  ASSERT_TRUE(rifle);
  EXPECT_EQ(rifle->display_name, "Sample Rifle");
  EXPECT_EQ(rifle->clip_size, 30);
  EXPECT_EQ(rifle->max_ammo, 210);
  EXPECT_FLOAT_EQ(rifle->damage, 35.0f);
  EXPECT_EQ(rifle->view_model, "viewmodel_sample_rifle");
  // The index is the position of the key in the weapon table's sound list: 0 is "fireSound" and 6
  // is "reloadSound".
  EXPECT_EQ(rifle->sounds[0], "ulkor/sample_rifle_fire");
  EXPECT_EQ(rifle->sounds[6], "ulkor/sample_rifle_reload");
  EXPECT_EQ(rifle->kill_icon, "ulkor/hud_icon_sample_rifle");
  EXPECT_EQ(rifle->impact_type, 1);
  // Each attachment is tried alone, and a record must come back for each, including "gl", which
  // has no attachment entry in the catalogue.
  for (const char* attachment : {"silencer", "gl"}) {
    const std::vector<std::string> one = {attachment};
    EXPECT_TRUE(loadout::ostvald_weapon_stats(*cat, "ulkor_sample_rifle", one)) << attachment;
  }
}

// The grenades are built on the definition called "gl_m16_mp", so both that entry and a catalogue
// must be there before anything is added. The failing calls come first, on the same `defs`, and
// the last one must still add exactly one grenade.
TEST_F(OstvaldInstall, RifleGrenadesJoinTheExplosives) {
  const auto* cat = ostvald::ostvald_catalog();
  ASSERT_NE(cat, nullptr);
  weapons::ExplosiveDefs defs;
  EXPECT_FALSE(ostvald::add_rifle_grenades(cat, defs));  // no definitions at all
  weapons::ExplosiveDef gl;
  gl.kill_icon = "hud_icon_m203";
  gl.trail_effect = "smoke";
  gl.display_name = "M203";
  // The same definition under another key shows that the key decides, not the presence of some
  // grenade launcher.
  defs.defs["other"] = gl;
  EXPECT_FALSE(ostvald::add_rifle_grenades(cat, defs));  // no "gl_m16_mp"
  defs.defs["gl_m16_mp"] = gl;
  EXPECT_FALSE(ostvald::add_rifle_grenades(nullptr, defs));
  EXPECT_EQ(ostvald::add_rifle_grenades(cat, defs), 1u);
  ASSERT_TRUE(defs.defs.contains("ulkor_Sample_GL_mp"));
  const auto& g = defs.defs.at("ulkor_Sample_GL_mp");
  // The grenade's own name replaces the base's "M203", while the icon and the trail below equal
  // what was put in the base.
  EXPECT_EQ(g.display_name, "Rifle Grenade");
  EXPECT_EQ(g.model, "ulkor/projectile_sample");
  EXPECT_EQ(g.kill_icon, "hud_icon_m203");  // the grenade names none
  EXPECT_EQ(g.trail_effect, "smoke");
  EXPECT_FLOAT_EQ(g.speed, 1500.0f);
  EXPECT_FLOAT_EQ(g.fire_delay, 0.5f);
  EXPECT_FLOAT_EQ(g.inner_damage, 0.0f);
  EXPECT_FLOAT_EQ(g.lifetime, 10.0f);
  EXPECT_FLOAT_EQ(g.cone_angle, 180.0f);
  EXPECT_EQ(g.kind, weapons::ExplosiveKind::Launched);
}

// Follows the sounds the whole way: names wanted by the weapon files, groups found for them,
// entries in the bank, and at last decoded samples.
TEST_F(OstvaldInstall, GunSoundsLoadInTheSoundBank) {
  const auto* cat = ostvald::ostvald_catalog();
  ASSERT_NE(cat, nullptr);
  // The wanted names carry no prefix; the groups found for them below are named with "ulkor/" in
  // front.
  auto wanted = audio::ostvald_wanted_sound_names(*cat);
  EXPECT_TRUE(wanted.contains("clipout"));  // notetrack names count too
  EXPECT_TRUE(wanted.contains("sample_rifle_reload"));
  auto groups = audio::ostvald_gun_sounds(*cat);
  ASSERT_TRUE(groups) << groups.error().to_string();
  std::vector<std::string> names;
  for (const auto& g : *groups) names.push_back(g.name);
  // Sorted first, so the check does not depend on the order in which the groups come back.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ulkor/sample_rifle_fire", "ulkor/sample_rifle_fire_silenced",
                                             "ulkor/sample_rifle_reload"}));
  // The falloff curve comes from the driver globals.
  for (const auto& g : *groups)
    if (g.name == "ulkor/sample_rifle_fire") {
      EXPECT_EQ(g.variants.at(0).falloff.size(), 3u);
    }

  audio::bank::SoundBank bank;
  // The groups are moved into the bank's index, so everything that reads them has to stand above
  // this line.
  audio::bank::extend_name_map(bank.index, std::move(*groups));
  eng::Assets<eng::audio::AudioSource> assets;
  for (const std::string& alias : sample_install::ostvald_sound_aliases()) {
    const std::string key = audio::bank::ostvald_alias_key(alias);
    // Checked before `at` below, which would throw for a missing key and hide which alias was at
    // fault.
    ASSERT_TRUE(audio::bank::sound_bank_lookup(bank, key)) << key;
    const auto& variant = bank.index.at(key)->at(0);
    auto playable = audio::bank::sound_bank_load_alias(bank.cache, variant.source, nullptr, assets);
    ASSERT_TRUE(playable) << key;
    const auto* source = assets.get(*playable);
    ASSERT_NE(source, nullptr);
    auto pcm = eng::audio::decode_all(source->bytes);
    ASSERT_TRUE(pcm) << key << ": " << pcm.error().to_string();
    // A lower bound on the length shows that real samples came out, not just a header that could
    // be read.
    EXPECT_GT(pcm->frames(), 1000u) << key;
  }
  // A second call answers an equal copy from the cache.
  auto again = audio::ostvald_gun_sounds(*cat);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 3u);
}

// The gun content loads once in the background, with the HUD icons of its
// zone, the rifle's models and its grenade's.
TEST_F(OstvaldInstall, GunContentLoadsOnceInTheBackground) {
  // With no loader passed, the real one runs: it reads the zone from the sample install through
  // the process-wide catalogue.
  ostvald::MatchContent slot;
  // Polled until the loader's thread has ended, however long it takes.
  const content::Content* got = ostvald::ostvald_gun_content(slot);
  // Without a catalogue the start returns early and leaves the slot at NotStarted. The loop below
  // would then be skipped, so this check tells a missing install from a failed load.
  ASSERT_NE(slot.state, ostvald::MatchContent::State::NotStarted);
  // Ends either with the content or when the state leaves Running; after a failure `got` is still
  // null and the assertion below reports it.
  while (!got && slot.state == ostvald::MatchContent::State::Running) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    got = ostvald::ostvald_gun_content(slot);
  }
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->zone_count(), 1u);
  EXPECT_EQ(ostvald::ostvald_gun_content(slot), got);  // the same object every time
  const auto* cat = ostvald::ostvald_catalog();
  // The loader puts these icons into the catalogue's shared map before it returns the content, so
  // they are there once the content is.
  EXPECT_EQ(cat->hud_icons->with([](const ostvald::TextMap& m) { return m.at("hud_icon_sample_rifle"); }),
            "hud_icon_sample_rifle_image");

  // The rifle's first-person and world models, as its weapon file names
  // them, build from that content with their muzzle.
  gunmodel::testing_support::GunBuildRig rig;
  // These are the weapon file's keys, not model names; the build looks up the model behind each
  // key.
  for (const char* field : {"gunXModel", "worldModel"}) {
    SCOPED_TRACE(field);
    models::Skeleton skeleton;
    auto gun = rig.build(*slot.content, "ulkor_sample_rifle", field, gunmodel::SourceCatalogs{.ostvald = cat}, skeleton);
    ASSERT_TRUE(gun);
    EXPECT_FALSE(gun->parts.empty());
    EXPECT_TRUE(models::skeleton_bone_entity(skeleton, "tag_flash"));
  }
  // And the rifle grenade's model, which its definition names, for its flight.
  const auto grenade = ostvald::ostvald_rifle_grenade_def(*cat, weapons::ExplosiveDef{}, "sample_rifle");
  ASSERT_TRUE(grenade);
  ASSERT_TRUE(grenade->second.model.starts_with("ulkor/"));
  // The zone knows its models without the prefix, and "ulkor/" is 6 characters long:
  // "ulkor/projectile_sample" becomes "projectile_sample". The assertion above makes the cut
  // valid.
  auto flying = models::spawn_zone_model(*slot.content, grenade->second.model.substr(6), {rig.meshes, rig.materials, rig.images, rig.ibp, {}});
  ASSERT_TRUE(flying);
  EXPECT_FALSE(flying->parts.empty());
}

// The grenade's weapon is read once: its explosive's key and the loadout's
// alternate weapon agree, also for a value with white space beyond ASCII
// around it.
TEST(OstvaldRifleGrenade, TheExplosiveAndTheAlternateWeaponReadOneName) {
  struct Case {
    const char* alt;  // the variant file's "altWeapon"
    std::optional<std::string> weapon;
  };
  // The third value has a no-break space in front and an ideographic space behind, which an ASCII
  // trim would keep. An empty name and a name without a weapon file both give no grenade.
  const Case cases[] = {{"Sample_GL_mp", "Sample_GL_mp"},
                        {"  Sample_GL_mp\t", "Sample_GL_mp"},
                        {"\u00a0Sample_GL_mp\u3000", "Sample_GL_mp"},
                        {"", std::nullopt},
                        {"no_such_grenade", std::nullopt}};
  for (const Case& c : cases) {
    ostvald::OstvaldCatalog cat;
    ostvald::OstvaldGun gun;
    gun.name = "sample_rifle";
    cat.guns.push_back(gun);
    // The variant is found by the gun's name followed by "_gl_mp", and its "altWeapon" names the
    // grenade's weapon.
    cat.weapon_files["sample_rifle_gl_mp"] = ulkor::WeaponFile{"sample_rifle_gl_mp", {{"altWeapon", c.alt}}};
    // The map's key is lower case while the name keeps its capitals. The lookup has to fold case,
    // yet the result must read "Sample_GL_mp".
    cat.weapon_files["sample_gl_mp"] = ulkor::WeaponFile{"Sample_GL_mp", {{"altRaiseTime", "0.9"}}};
    EXPECT_EQ(ostvald::ostvald_rifle_grenade_weapon(cat, "sample_rifle"), c.weapon) << c.alt;
    const auto def = ostvald::ostvald_rifle_grenade_def(cat, weapons::ExplosiveDef{}, "sample_rifle");
    const auto alt = loadout::ostvald_alt_weapon_in(cat, "ulkor_sample_rifle");
    // Both readers must also agree when there is no grenade, so that neither offers a weapon the
    // other does not know.
    ASSERT_EQ(def.has_value(), c.weapon.has_value()) << c.alt;
    ASSERT_EQ(alt.has_value(), c.weapon.has_value()) << c.alt;
    if (!def) continue;
    EXPECT_EQ(def->first, "ulkor_" + *c.weapon);
    EXPECT_EQ(alt->item, def->first);
    // The raise time is taken from the grenade's own file, where "altRaiseTime" is 0.9, not from
    // the gun's variant file.
    EXPECT_FLOAT_EQ(alt->raise_time, 0.9f);
  }
}

TEST(OstvaldGunContent, FailuresAreFinalAndStartNothingMore) {
  // Written on the loader's thread, and read only after the slot has left Running.
  int starts = 0;
  ostvald::GunContentLoader failing = [&]() -> base::Result<content::Content> {
    ++starts;
    return base::fail("broken zone");
  };
  ostvald::MatchContent slot;
  const content::Content* got = ostvald::ostvald_gun_content(slot, failing);
  // Each pass polls again with the same loader; as the slot is no longer at NotStarted, these
  // calls must not start another.
  while (slot.state == ostvald::MatchContent::State::Running) {
    got = ostvald::ostvald_gun_content(slot, failing);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(slot.state, ostvald::MatchContent::State::Failed);
  // Failed is not NotStarted, so this call starts nothing and the count below stays at 1.
  EXPECT_EQ(ostvald::ostvald_gun_content(slot, failing), nullptr);
  EXPECT_EQ(starts, 1);

  ostvald::MatchContent panicking;
  // An exception that left a thread's body would end the whole process; the slot has to turn it
  // into the Failed state.
  ostvald::GunContentLoader throws = []() -> base::Result<content::Content> { throw std::runtime_error("x"); };
  // The slot is still at NotStarted on the first pass, so the first call in the loop starts the
  // loader and the later ones only poll.
  while (panicking.state != ostvald::MatchContent::State::Failed) {
    (void)ostvald::ostvald_gun_content(panicking, throws);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace
