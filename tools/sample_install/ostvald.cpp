/*
 * Writes a small Ostvald install around one sample rifle: an archive of weapon files, a sound and
 * images, four zones and a placeholder executable. The parts refer to each other by name, so
 * weapon files name models and sounds from the common zone, whose materials and streamed sound
 * name files in the archive. A rename on one side must be made on the other. In each zone builder
 * an asset's entry and its data are appended as a pair, in the same order.
 */
#include "tools/sample_install/ostvald.hpp"

// The writers' option records are filled by the fields each file needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <fstream>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/peskar/xwma_writer.hpp"
#include "testing/ulkor/asset_writer.hpp"
#include "testing/ulkor/fastfile_writer.hpp"
#include "testing/ulkor/sound_writer.hpp"
#include "testing/ulkor/zone_writer.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/lit_material.hpp"

namespace sample_install {
namespace {

namespace fs = std::filesystem;
using testing::kInline;

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

// Joins the pairs with backslashes: clipSize and 30 give WEAPONFILE\clipSize\30. Nothing is
// escaped, so a backslash inside a key or value would shift the pairs after it.
std::string weapon_file(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  std::string out = "WEAPONFILE";
  for (auto [k, v] : pairs) out += "\\" + std::string(k) + "\\" + std::string(v);
  return out;
}

std::vector<std::uint8_t> code_post_gfx() {
  testing::ZoneSpec spec;
  spec.entries.push_back({33, kInline});
  // Cells are a flat list cut into rows by the column count: 18 cells at 9 columns make two rows.
  // One cell too few or too many would move the later ones into wrong columns.
  spec.data.append(testing::string_table(
      "mp/statstable.csv", 9,
      {"10", "", "weapon_assault", "WEAPON_SAMPLE_RIFLE", "sample_rifle", "", "hud_sample_rifle", "DESC_SAMPLE_RIFLE",
       "silencer gl", "x", "", "header", "", "", "", "", "", ""}));
  spec.entries.push_back({33, kInline});
  spec.data.append(testing::string_table("mp/attachmenttable.csv", 8,
                                         {"1", "", "attachment_silencer", "ATTACH_SILENCER", "silencer", "",
                                          "hud_silencer", "SILENCER"}));
  spec.entries.push_back({33, kInline});
  // The rifle's attribute bars (accuracy, damage, range, fire rate, mobility) and its silencer's range.
  spec.data.append(testing::string_table("mp/attributestable.csv", 7,
                                         {"10", "sample_rifle", "70", "55", "60", "80", "75",  //
                                          "", "sample_rifle_silencer", "0", "0", "45", "0", "0"}));
  spec.entries.push_back({25, kInline});
  // Both curves fall from 1 to 0, "default" in a straight line, while "steep" is already down to
  // 0.2 halfway.
  spec.data.append(testing::driver_globals("globals", {{"master", 1.0f}, {"weapons", 0.8f, true}},
                                           {{"default", 2, {{0, 1}, {1, 0}}}, {"steep", 3, {{0, 1}, {0.5f, 0.2f}, {1, 0}}}}));
  return testing::ulkor_zone_image(spec);
}

std::vector<std::uint8_t> localized_common() {
  testing::ZoneSpec spec;
  // These keys are the ones the stats and attachment tables and the rifle's weapon file use for
  // their display names.
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("WEAPON_SAMPLE_RIFLE", "Sample Rifle"));
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("ATTACH_SILENCER", "Silencer"));
  spec.entries.push_back({6, kInline});
  testing::MaterialSpec m;
  m.name = "weapon_sample_rifle";
  testing::ImageSpec img;
  img.name = "weapon_sample_rifle_icon";
  // This icon's pixel bytes are stored in the zone itself, unlike those of `gun_material`.
  img.pixels.assign(8, 0x55);
  m.textures.push_back({0x1234, 0, 3, 0, 2, img, std::nullopt});
  spec.data.append(testing::material(m));
  return testing::ulkor_zone_image(spec);
}

std::vector<std::uint8_t> localized_code() {
  testing::ZoneSpec spec;
  // The rifle's description sits in a different zone from its name, so finding both texts takes
  // both zones.
  spec.entries.push_back({23, kInline});
  spec.data.append(testing::localize_entry("DESC_SAMPLE_RIFLE", "A rifle for tests"));
  return testing::ulkor_zone_image(spec);
}

// A material of one colour image, read from the archives by name.
testing::MaterialSpec gun_material(std::string name, std::string image) {
  testing::MaterialSpec m;
  m.name = std::move(name);
  m.sort_key = 1;
  testing::ImageSpec img;
  img.name = std::move(image);
  img.width = img.height = 8;
  // No pixel data goes into the zone; the picture has to exist in the archive as
  // images/<image>.qzi.
  img.with_load_def = false;
  m.textures.push_back({kColourHash, 0, 0, 0, 2, img, std::nullopt});
  return m;
}

// The rifle's first-person and world model: j_gun at the grip, tag_flash at
// the muzzle (script strings 0 and 1); a receiver, a barrel and a grip
// (inches, x forward).
testing::OstvaldModelSpec rifle_model(std::string name) {
  testing::OstvaldModelSpec m;
  m.name = std::move(name);
  m.num_bones = 2;
  // Indices into the script strings that `common` sets, so that list's order must not change
  // alone.
  m.bone_names = {0, 1};
  m.parents = {1};
  // One rotation and one offset for two bones: the root has none, though `base_mats` holds both.
  m.quats = {{0, 0, 0, 32767}};
  // The muzzle offset is repeated in the second base matrix and its x is the barrel's far end, 22;
  // a longer barrel changes all of them.
  m.trans = {{22, 0, 1}};
  m.base_mats = {drelk::BaseMatrix{{0, 0, 0, 1}, {0, 0, 0}}, drelk::BaseMatrix{{0, 0, 0, 1}, {22, 0, 1}}};
  m.surfaces = {optional_gun_box({-6, -0.8f, -1.2f}, {8, 0.8f, 1.8f}, 0),
                optional_gun_box({8, -0.35f, 0.6f}, {22, 0.35f, 1.3f}, 0),
                optional_gun_box({-2, -0.5f, -4.5f}, {0.5f, 0.5f, -1.2f}, 0)};
  // One material for each surface in the same order, so the receiver and barrel name the same one
  // twice.
  m.materials = {gun_material("mc/mtl_ostvald_sample_rifle", "ostvald_sample_rifle_col"),
                 gun_material("mc/mtl_ostvald_sample_rifle", "ostvald_sample_rifle_col"),
                 gun_material("mc/mtl_ostvald_sample_grip", "ostvald_sample_grip_col")};
  m.lods = {{0, 3, 0}};
  // The bounds enclose all three boxes: the lowest z comes from the grip and the highest x from
  // the barrel.
  m.mins = {-6, -0.8f, -4.5f};
  m.maxs = {22, 0.8f, 1.8f};
  return m;
}

// The rifle grenade in flight: a small box on tag_origin (script string 2).
testing::OstvaldModelSpec grenade_model() {
  testing::OstvaldModelSpec m;
  m.name = "projectile_sample";
  // Index 2 is "tag_origin" in the list that `common` sets.
  m.bone_names = {2};
  m.surfaces = {optional_gun_box({-2, -0.6f, -0.6f}, {2, 0.6f, 0.6f}, 0)};
  m.materials = {gun_material("mc/mtl_ostvald_sample_grip", "ostvald_sample_grip_col")};
  m.lods = {{0, 1, 0}};
  m.mins = {-2, -0.6f, -0.6f};
  m.maxs = {2, 0.6f, 0.6f};
  return m;
}

std::vector<std::uint8_t> common(const std::vector<std::uint8_t>& fire_wav, const std::vector<std::uint8_t>& silenced) {
  testing::ZoneSpec spec;
  // Adds the zone entry and the alias data together, which keeps the two lists in step, and gives
  // the list and its one alias the same name.
  auto list = [&](std::string_view name, testing::AliasSpec a) {
    spec.entries.push_back({9, kInline});
    a.name = std::string(name);
    spec.data.append(testing::sound_alias_list(name, {a}));
  };
  testing::AliasSpec fire;
  // A loaded sound carries its bytes in the zone.
  fire.loaded = "weapons/sample_rifle_fire.wav";
  fire.data = fire_wav;
  fire.falloff_curve = 1;
  list("sample_rifle_fire", fire);
  testing::AliasSpec quiet;
  quiet.loaded = "weapons/sample_rifle_silenced.wav";
  quiet.data = silenced;
  list("sample_rifle_fire_silenced", quiet);
  testing::AliasSpec reload;
  // A streamed sound stores just a folder and a file name; its bytes are in the archive as
  // sound/weapons/sample_reload.wav.
  reload.stream_dir = "weapons";
  reload.stream_name = "sample_reload.wav";
  list("sample_rifle_reload", reload);
  // An alias that no weapon file here names and `ostvald_sound_aliases` leaves out; it reuses the
  // shot's bytes.
  testing::AliasSpec other;
  other.loaded = "ambient.wav";
  other.data = fire_wav;
  list("ambient_wind", other);
  // A gun icon for the HUD.
  spec.entries.push_back({6, kInline});
  testing::MaterialSpec m;
  m.name = "hud_icon_sample_rifle";
  testing::ImageSpec img;
  img.name = "hud_icon_sample_rifle_image";
  img.pixels.assign(16, 0x33);
  m.textures.push_back({0x99, 0, 3, 0, 2, img, std::nullopt});
  spec.data.append(testing::material(m));
  // The rifle's models and its grenade's, named by their weapon files.
  spec.script_strings = {"j_gun", "tag_flash", "tag_origin"};
  // The same geometry under the two names that the rifle's weapon file gives as "gunModel" and
  // "worldModel".
  for (const char* name : {"viewmodel_sample_rifle", "weapon_sample_rifle"}) {
    spec.entries.push_back({5, kInline});
    spec.data.append(testing::ostvald_model(rifle_model(name)));
  }
  spec.entries.push_back({5, kInline});
  spec.data.append(testing::ostvald_model(grenade_model()));
  return testing::ulkor_zone_image(spec);
}

}  // namespace

// The aliases that belong to the rifle, to be kept in step with `common`. The list is built on the
// first call and lives until the program ends, so the reference stays valid.
const std::vector<std::string>& ostvald_sound_aliases() {
  static const std::vector<std::string> names = {"sample_rifle_fire", "sample_rifle_fire_silenced",
                                                 "sample_rifle_reload"};
  return names;
}

// The writers report trouble by throwing; the catch below turns that into a failed result. Files
// written before the failure stay in the folder.
base::Result<void> write_ostvald_install(const fs::path& dir) {
  try {
    const auto pcm = testing::sine_wave(440.0, 22050, 1, 2205, 8000.0);
    const auto fire_wav = testing::pcm_wav(1, 22050, pcm);
    // The silenced shot is the same tone as the plain one, encoded as ADPCM where the other is
    // PCM, so the zone holds a loaded sound of both kinds.
    const auto silenced = testing::adpcm_wav(pcm).bytes;
    const auto reload = testing::adpcm_wav(testing::sine_wave(220.0, 22050, 1, 4410, 6000.0)).bytes;
    // Some names are deliberately uneven: "Sample_Rifle_Reload" differs in case from its alias,
    // and " Sample_GL_mp " has blanks around it as well. A reader has to trim and ignore case to
    // match them.
    testing::write_qzd_file(
        dir / "main" / "ostvald_main.qzd",
        {
            {"weapons/mp/sample_rifle_mp",
             text(weapon_file({{"displayName", "WEAPON_SAMPLE_RIFLE"}, {"clipSize", "30"}, {"maxAmmo", "210"},
                               {"startAmmo", "120"}, {"fireTime", "0.1"}, {"damage", "35"}, {"fireType", "Full Auto"},
                               {"gunModel", "viewmodel_sample_rifle"}, {"worldModel", "weapon_sample_rifle"},
                               {"fireSound", "sample_rifle_fire"}, {"reloadSound", "Sample_Rifle_Reload"},
                               {"killIcon", "hud_icon_sample_rifle"}, {"impactType", "bullet_small"},
                               {"notetrackSoundMap", "clipout sample_rifle_reload"}}))},
            {"weapons/mp/sample_rifle_silencer_mp",
             text(weapon_file({{"clipSize", "30"}, {"fireSound", "sample_rifle_fire_silenced"}}))},
            {"weapons/mp/sample_rifle_gl_mp", text(weapon_file({{"altWeapon", " Sample_GL_mp "}}))},
            {"weapons/mp/sample_gl_mp",
             text(weapon_file({{"projectileModel", "projectile_sample"}, {"projectileSpeed", "1500"},
                               {"damage", "150"}, {"explosionRadius", "256"}, {"fireDelay", "0.5"}}))},
            {"sound/weapons/sample_reload.wav", reload},
            {"images/ostvald_sample_rifle_col.qzi", testing::solid_colour_qzi({92, 84, 60, 255}), true},
            {"images/ostvald_sample_grip_col.qzi", testing::solid_colour_qzi({44, 38, 30, 255}), true},
        });
    const fs::path zone = dir / "zone" / "english";
    testing::write_ulkor_zone(dir, "code_post_gfx_mp", code_post_gfx());
    testing::write_ulkor_zone(dir, "localized_common_mp", localized_common());
    testing::write_ulkor_zone(dir, "localized_code_post_gfx_mp", localized_code());
    // Takes the two shots made above; the reload sound went into the archive instead.
    testing::write_ulkor_zone(dir, "common_mp", common(fire_wav, silenced));
    // Holds just the word, not a program. An ofstream creates no folders, so this follows the
    // writers that fill `dir`.
    std::ofstream(dir / "ostvald_mp.exe") << "placeholder";
  } catch (const std::exception& e) {
    return base::fail(std::string("writing the Ostvald install: ") + e.what());
  }
  return {};
}

}  // namespace sample_install
