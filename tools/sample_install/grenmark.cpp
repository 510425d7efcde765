/*
 * Writes a complete small install under one directory: first the archive with weapon files, a
 * streamed sound and images, then four zones. Small helpers build the materials and models, and
 * each zone is collected in a ZoneSpec before it is turned into an image and written. The parts
 * find each other by name, across archive and zones, so a renamed weapon, sound, model, material
 * or image must change wherever it is mentioned. Models name their bones by index into the zone's
 * script strings, which ties the helpers to the order of those lists.
 */
#include "tools/sample_install/grenmark.hpp"

// The writers' option records are filled by the fields each file needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/peskar/kinds_writer.hpp"
#include "testing/peskar/zone_writer.hpp"
#include "tools/sample_install/guns.hpp"

namespace sample_install {
namespace {

using testing::kInline;

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

// A 16-bit sawtooth of `frames` samples rising by `step`.
std::vector<std::uint8_t> tone(std::size_t frames, int step) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < frames; ++i) {
    // The value climbs from -8000 and wraps before reaching 8000, which fits 16 bits. With step 10
    // each sample adds 640, so the wave starts again every 25 samples.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((int(i) * step * 64) % 16000 - 8000));
    // The low byte goes first.
    out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8));
  }
  return out;
}

testing::GrenmarkMaterialSpec material(std::string name, std::string image) {
  testing::GrenmarkMaterialSpec m;
  m.name = std::move(name);
  m.sort_key = 1;
  m.technique_set = "wc_sample_lit";
  testing::GrenmarkTextureSpec t;
  t.name_hash = 0xA0EC0ED7u;
  // No pixel data is written with the image; its name matches an images/<name>.qzi entry in the
  // archive, as sample_carbine_col does.
  t.image = testing::GrenmarkImageSpec{.name = std::move(image), .width = 8, .height = 8, .with_load_def = false};
  m.textures = {t};
  return m;
}

// The carbine: j_gun at the grip, tag_flash at the muzzle; one box of a
// receiver and barrel (inches, x forward). Script strings 0 and 1 name the bones.
testing::GrenmarkModelSpec carbine(std::string name) {
  testing::GrenmarkModelSpec m;
  m.name = std::move(name);
  m.num_bones = 2;
  m.num_root_bones = 1;
  // These are indices, so a zone holding this model must start its script strings with j_gun and
  // tag_flash.
  m.bone_names = {0, 1};
  // The root has no entry in the parent, rotation and offset lists. The 1 is the distance back to
  // the parent: bone 1 less 1 gives bone 0.
  m.parents = {1};
  // Rotations are stored as 16-bit integers, so 32767 in the last place is a w of one, meaning no
  // turn.
  m.quats = {{0, 0, 0, 32767}};
  m.trans = {{18, 0, 1}};
  // Unlike the offsets above, these cover both bones and are relative to the model. The root sits
  // at the origin unturned, so the muzzle repeats its offset.
  m.base_mats = {drelk::BaseMatrix{{0, 0, 0, 1}, {0, 0, 0}}, drelk::BaseMatrix{{0, 0, 0, 1}, {18, 0, 1}}};
  m.surfaces = {optional_gun_box({-5, -0.7f, -1.0f}, {18, 0.7f, 1.6f}, 0)};
  m.materials = {material("mc/mtl_sample_carbine", "sample_carbine_col")};
  m.lods = {{0, 1, 0}};
  // The bounds repeat the corners of the box above and must change with it.
  m.mins = {-5, -0.7f, -1.0f};
  m.maxs = {18, 0.7f, 1.6f};
  return m;
}

// A multiplayer character part: one box on the root bone (script string 2),
// its material only referenced here (it lives in "common_mp").
testing::GrenmarkModelSpec character_part(std::string name, drelk::Vec3f lo, drelk::Vec3f hi) {
  testing::GrenmarkModelSpec m;
  m.name = std::move(name);
  m.num_bones = 1;
  m.num_root_bones = 1;
  // Index 2 is j_mainroot in both zones' string lists.
  m.bone_names = {2};
  m.base_mats = {drelk::BaseMatrix{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {optional_gun_box(lo, hi, 0)};
  testing::GrenmarkMaterialSpec stub;
  // The leading comma marks a reference by name, so no technique set or texture is filled in.
  stub.name = ",mc/mtl_sample_gear";
  m.materials = {stub};
  m.lods = {{0, 1, 0}};
  m.mins = lo;
  m.maxs = hi;
  return m;
}

}  // namespace

// Anything derived from std::exception that is thrown while building or writing becomes the
// returned error. Nothing here removes files already written by then.
base::Result<void> write_grenmark_install(const std::filesystem::path& dir) {
  try {
    testing::write_qzd_file(
        dir / "main" / "grenmark_main.qzd",
        {
            {"weapons/mp/sample_carbine_mp",
             text("WEAPONFILE\\displayName\\WEAPON_SAMPLE_CARBINE\\clipSize\\20\\maxAmmo\\6\\startAmmo\\3"
                  "\\fireTime\\0.09\\damage\\38\\weaponClass\\smg\\fireSound\\wpn_carbine_fire"
                  "\\fireLastSound\\wpn_carbine_last\\gunModel\\viewmodel_sample_carbine\\fireDelay\\50"
                  "\\worldModel\\weapon_sample_carbine")},
            {"weapons/mp/sample_carbine_acog_mp",
             text("WEAPONFILE\\clipSize\\20\\adsOverlayShader\\scope_overlay_acog\\adsZoomFov\\65\\adsZoomFov1\\40")},
            {"weapons/mp/sample_carbinedw_mp", text("WEAPONFILE\\clipSize\\20")},
            {"sound/weapons/carbine_last.snd", testing::grenmark_sound_file(0, 1000, 22050, 1, tone(1000, 6))},
            {"images/sample_carbine_col.qzi", testing::solid_colour_qzi({58, 62, 50, 255}), true},
            {"images/sample_acog_overlay.qzi", testing::solid_colour_qzi({10, 10, 10, 255}), true},
            {"images/sample_gear_col.qzi", testing::solid_colour_qzi({90, 80, 60, 255}), true},
        });
    // In every zone below, each entry is followed at once by its data. The two lists must keep the
    // same order, because an entry carries only a type and a marker, not a name.
    testing::ZoneSpec code;
    code.entries.push_back({37, kInline});
    // The cells are a flat list cut into rows of nine, so the 18 here make two rows; a missing
    // cell would shift all that follow.
    code.data.append(testing::grenmark_string_table(
        "mp/statstable.csv", 9,
        {"3", "", "weapon_smg", "WEAPON_SAMPLE_CARBINE", "sample_carbine", "", "menu_carbine", "carbine_desc",
         "acog  dw reflex", "4", "", "weapon_smg", "WEAPON_SAMPLE_CARBINE_DW", "sample_carbinedw", "", "", "", ""}));
    code.entries.push_back({37, kInline});
    // Seven columns and 21 cells give three rows: the scope and two camos.
    code.data.append(testing::grenmark_string_table(
        "mp/attachmenttable.csv", 7,
        {"1", "optic", "attachment", "ATTACH_ACOG", "acog", "", "menu_acog", "+7", "camo", "weaponoption",
         "CAMO_RED", "red", "", "img_red", "2", "camo", "weaponoption", "CAMO_BLUE", "blue", "", "img_blue"}));
    code.entries.push_back({37, kInline});
    // Blue has number 2 here as in the attachment table. The weapon row spells the carbine's name
    // with capitals, unlike the other tables.
    code.data.append(testing::grenmark_string_table(
        "mp/weaponoptions.csv", 3, {"0", "camo", "none", "2", "camo", "blue", "0", "weapon", "Sample_Carbine"}));
    testing::write_peskar_zone(dir, "common", "code_post_gfx_mp", testing::ulkor_zone_image(code));
    // The guns' sounds: a loaded sound in "common_mp" and a streamed file.
    testing::ZoneSpec common;
    // A single entry covers the whole bank with its three aliases.
    common.entries.push_back({9, kInline});
    testing::GrenmarkAlias fire;
    fire.name = "wpn_carbine_fire";
    fire.loaded = "weapons/carbine_fire.wav";
    // The frame count must equal the number of samples tone() is asked for; at two bytes each,
    // 2205 samples take 4410 bytes.
    fire.frame_count = 2205;
    fire.data = tone(2205, 10);
    testing::GrenmarkAlias last;
    last.name = "wpn_carbine_last";
    // This path is the archive entry written above, so the alias carries no samples of its own.
    last.streamed = "sound/weapons/carbine_last.snd";
    testing::GrenmarkAlias other;
    // None of the weapon files above uses this alias.
    other.name = "ambient_rain";
    other.loaded = "ambient/rain.wav";
    other.frame_count = 100;
    other.data = tone(100, 3);
    common.data.append(testing::grenmark_sound_bank("mp_weapons", {fire, last, other}));
    // The carbine's models, its scope overlay, the characters' shared gear
    // material and the player bodies' animations.
    common.script_strings = {"j_gun", "tag_flash", "j_mainroot"};
    common.entries.push_back({5, kInline});
    common.data.append(testing::grenmark_model(carbine("viewmodel_sample_carbine")));
    common.entries.push_back({5, kInline});
    common.data.append(testing::grenmark_model(carbine("weapon_sample_carbine")));
    common.entries.push_back({6, kInline});
    // The scope variant's weapon file names this material as its overlay.
    common.data.append(testing::grenmark_material(material("scope_overlay_acog", "sample_acog_overlay")));
    common.entries.push_back({6, kInline});
    common.data.append(testing::grenmark_material(material("mc/mtl_sample_gear", "sample_gear_col")));
    for (const char* anim : {"pb_stand_idle", "pb_crouch_walk", "mp_sample_wave"}) {
      common.entries.push_back({4, kInline});
      common.data.append(testing::grenmark_anim(anim, 30));
    }
    testing::write_peskar_zone(dir, "common", "common_mp", testing::ulkor_zone_image(common));
    testing::ZoneSpec en;
    en.entries.push_back({23, kInline});
    en.data.append(testing::localize_entry("WEAPON_SAMPLE_CARBINE", "Sample Carbine"));
    en.entries.push_back({23, kInline});
    en.data.append(testing::localize_entry("ATTACH_ACOG", "ACOG Scope"));
    testing::write_peskar_zone(dir, "english", "en_code_post_gfx_mp", testing::ulkor_zone_image(en));
    // A multiplayer map zone whose body and head models make one character.
    testing::ZoneSpec depot;
    // The list repeats that of "common_mp" although the parts use only j_mainroot, because
    // character_part() fixes its index at 2.
    depot.script_strings = {"j_gun", "tag_flash", "j_mainroot"};
    depot.entries.push_back({5, kInline});
    depot.data.append(testing::grenmark_model(character_part("c_sample_mp_body_rifleman", {-6, -8, 0}, {6, 8, 60})));
    depot.entries.push_back({5, kInline});
    // The head's box starts at height 60, where the body's ends, so the two stack without a gap.
    depot.data.append(testing::grenmark_model(character_part("c_sample_mp_head_a", {-4, -4, 60}, {4, 4, 70})));
    testing::write_peskar_zone(dir, "common", kGrenmarkCharacterZone, testing::ulkor_zone_image(depot));
  } catch (const std::exception& e) {
    return base::fail(std::string("writing the Grenmark install: ") + e.what());
  }
  return {};
}

}  // namespace sample_install
