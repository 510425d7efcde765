#include "tools/sample_install/grenmark.hpp"

// The writers' option records are filled by the fields each file needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/peskar/zone_writer.hpp"

namespace sample_install {
namespace {

using testing::kInline;

std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

// A 16-bit sawtooth of `frames` samples rising by `step`.
std::vector<std::uint8_t> tone(std::size_t frames, int step) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((int(i) * step * 64) % 16000 - 8000));
    out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8));
  }
  return out;
}

}  // namespace

base::Result<void> write_grenmark_install(const std::filesystem::path& dir) {
  try {
    testing::write_qzd_file(
        dir / "main" / "grenmark_main.qzd",
        {
            {"weapons/mp/sample_carbine_mp",
             text("WEAPONFILE\\displayName\\WEAPON_SAMPLE_CARBINE\\clipSize\\20\\maxAmmo\\6\\startAmmo\\3"
                  "\\fireTime\\0.09\\damage\\38\\weaponClass\\smg\\fireSound\\carbine_fire"
                  "\\fireLastSound\\carbine_last\\gunModel\\viewmodel_sample_carbine\\fireDelay\\50")},
            {"weapons/mp/sample_carbine_acog_mp",
             text("WEAPONFILE\\clipSize\\20\\adsOverlayShader\\scope_overlay_acog\\adsZoomFov\\65\\adsZoomFov1\\40")},
            {"weapons/mp/sample_carbinedw_mp", text("WEAPONFILE\\clipSize\\20")},
            {"sound/weapons/carbine_last.snd", testing::grenmark_sound_file(0, 1000, 22050, 1, tone(1000, 6))},
        });
    testing::ZoneSpec code;
    code.entries.push_back({37, kInline});
    code.data.append(testing::grenmark_string_table(
        "mp/statstable.csv", 9,
        {"3", "", "weapon_smg", "WEAPON_SAMPLE_CARBINE", "sample_carbine", "", "menu_carbine", "carbine_desc",
         "acog  dw reflex", "4", "", "weapon_smg", "WEAPON_SAMPLE_CARBINE_DW", "sample_carbinedw", "", "", "", ""}));
    code.entries.push_back({37, kInline});
    code.data.append(testing::grenmark_string_table(
        "mp/attachmenttable.csv", 7,
        {"1", "optic", "attachment", "ATTACH_ACOG", "acog", "", "menu_acog", "+7", "camo", "weaponoption",
         "CAMO_RED", "red", "", "img_red", "2", "camo", "weaponoption", "CAMO_BLUE", "blue", "", "img_blue"}));
    code.entries.push_back({37, kInline});
    code.data.append(testing::grenmark_string_table(
        "mp/weaponoptions.csv", 3, {"0", "camo", "none", "2", "camo", "blue", "0", "weapon", "Sample_Carbine"}));
    testing::write_peskar_zone(dir, "common", "code_post_gfx_mp", testing::ulkor_zone_image(code));
    // The guns' sounds: a loaded sound in "common_mp" and a streamed file.
    testing::ZoneSpec common;
    common.entries.push_back({9, kInline});
    testing::GrenmarkAlias fire;
    fire.name = "carbine_fire";
    fire.loaded = "weapons/carbine_fire.wav";
    fire.frame_count = 2205;
    fire.data = tone(2205, 10);
    testing::GrenmarkAlias last;
    last.name = "carbine_last";
    last.streamed = "sound/weapons/carbine_last.snd";
    testing::GrenmarkAlias other;
    other.name = "ambient_rain";
    other.loaded = "ambient/rain.wav";
    other.frame_count = 100;
    other.data = tone(100, 3);
    common.data.append(testing::grenmark_sound_bank("mp_weapons", {fire, last, other}));
    testing::write_peskar_zone(dir, "common", "common_mp", testing::ulkor_zone_image(common));
    testing::ZoneSpec en;
    en.entries.push_back({23, kInline});
    en.data.append(testing::localize_entry("WEAPON_SAMPLE_CARBINE", "Sample Carbine"));
    en.entries.push_back({23, kInline});
    en.data.append(testing::localize_entry("ATTACH_ACOG", "ACOG Scope"));
    testing::write_peskar_zone(dir, "english", "en_code_post_gfx_mp", testing::ulkor_zone_image(en));
  } catch (const std::exception& e) {
    return base::fail(std::string("writing the Grenmark install: ") + e.what());
  }
  return {};
}

}  // namespace sample_install
