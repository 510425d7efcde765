/*
 * Builds the zones and pictures of the sample install's user interface and writes them to disk.
 * Each zone function assembles one image in memory: it sets the script strings, declares the asset
 * list, then writes the assets in the order and number declared. write_sample_ui wraps those
 * images as fastfiles under zone/english and packs the pictures into an archive under main. The
 * parts meet by name: materials name pictures in the archive, and the string tables name localized
 * texts and one another's items, so a renamed key or image must change in all of these places.
 */
#include "tools/sample_install/ui.hpp"

#include <cmath>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/audio/writers.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/kill_icons.hpp"
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/ui_menus.hpp"
#include "tools/sample_install/ui_pictures.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;

tw::MaterialSpec ui_material(const char* name, const char* image, std::uint16_t w, std::uint16_t h) {
  return picture_material(name, image, w, h);
}

// ---- Sounds ----

// A loaded 16-bit mono sound: a tone of `hz` for `seconds`.
tw::GenStruct tone_alias(const std::string& name, float hz, float seconds, bool looping) {
  constexpr std::uint32_t kRate = 22050;
  // The product is cut to whole samples: 0.05 seconds at 22050 Hz is 1102.5, so the click holds
  // 1102.
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  // A sine at 0.3 of full scale, well short of clipping. The tone starts at zero, and a loop joins
  // smoothly when its length holds whole cycles, as the music's 220 Hz over 2 seconds does with
  // 440.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / kRate);
  auto wav = testing::audio::wav(1, kRate, samples);
  // The first 44 bytes are the WAV header. LoadedSound carries the rate, bits and channels in its
  // own fields and wants bare sample data, so the header is dropped, and data_len counts the
  // remaining bytes, two to a sample.
  std::vector<std::uint8_t> pcm(wav.begin() + 44, wav.end());
  tw::GenStruct loaded("LoadedSound");
  loaded.text("name", name + ".wav").i32("sound::info::format", 1).i32("sound::info::rate", kRate)
      .i32("sound::info::bits", 16).i32("sound::info::channels", 1)
      .i32("sound::info::data_len", static_cast<std::int32_t>(pcm.size()))
      .point("sound::data", tw::GenData::of_bytes(pcm));
  tw::GenStruct file("SoundFile");
  // Type 1 goes with the loadSnd member of the union. The sound data is nested here as an asset of
  // its own kind, so the zone's asset list counts the alias list and has no separate entry for it.
  file.u8("type", 1).point("u::loadSnd", tw::GenData::of_asset({9, loaded, true}));
  tw::GenStruct alias("snd_alias_t");
  // Equal minimum and maximum leave volume and pitch no range to vary in, so the sound plays the
  // same each time. Looping is the lowest bit of flags.
  alias.text("aliasName", name).f32("volMin", 1).f32("volMax", 1).f32("pitchMin", 1).f32("pitchMax", 1)
      .f32("probability", 1).i32("flags", looping ? 1 : 0).point("soundFile", tw::GenData::of_structs({file}));
  tw::GenStruct list("snd_alias_list_t");
  // The count must match the number of aliases behind head, here the one built above.
  list.text("aliasName", name).i32("count", 1).point("head", tw::GenData::of_structs({alias}));
  return list;
}

}  // namespace

std::vector<std::uint8_t> ui_code_post_gfx_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({});
  // Kept in a local because its size sets the length of the asset list below and its strings lend
  // their characters to the materials written later.
  const std::vector<UiPicture> maps = map_pictures();
  // Eight fixed materials, then one per map picture, then the font and three sounds. The 8 must
  // equal the number of write_material calls before the map loop; adding a fixed material without
  // raising it would leave the list one short and pair the later entries with the wrong kind of
  // asset.
  std::vector<tw::AssetEntry> entries(8 + maps.size(), tw::AssetEntry{4});
  for (std::uint32_t type : {19, 7, 7, 7}) entries.push_back({type});
  auto slots = w.asset_list(entries);
  tw::write_material(w, ui_material("white", "$white", 1, 1));
  tw::write_material(w, ui_material("ui_cursor", kCursorImage, 32, 32));
  tw::write_material(w, ui_material("loadscreen_mp_drillyard", kLoadImage, 64, 64));
  // Fourth in the list, so its address is slots[3], which the font refers to below. A material
  // inserted before this one would shift that index.
  tw::write_material(w, ui_material(kUiFontName, kFontImage, kUiAtlasSize, kUiAtlasSize));
  tw::write_material(w, ui_material("hud_checkbox_checked", kCheckedImage, 16, 16));
  tw::write_material(w, ui_material("hud_checkbox_clear", kClearImage, 16, 16));
  tw::write_material(w, ui_material("compass_map_mp_warren", kWarrenMapImage, 80, 80));
  tw::write_material(w, ui_material("compass_map_mp_drillyard", kYardMapImage, 64, 64));
  // The map materials follow the fixed ones, so their number can change without moving the slot
  // the font uses.
  for (const UiPicture& p : maps) tw::write_material(w, ui_material(p.material.c_str(), p.image.c_str(), p.width, p.height));
  const FontAtlas& atlas = font_atlas();
  std::vector<tw::GenStruct> glyphs;
  for (const GlyphRec& g : atlas.glyphs) {
    tw::GenStruct s("Glyph");
    // The casts keep the low byte of each offset, so an offset of -9 would be stored as 247.
    s.u16("letter", g.letter).u8("x0", static_cast<std::uint8_t>(g.x0)).u8("y0", static_cast<std::uint8_t>(g.y0));
    s.u8("dx", g.dx).u8("pixelWidth", g.w).u8("pixelHeight", g.h);
    s.f32("s0", g.s0).f32("t0", g.t0).f32("s1", g.s1).f32("t1", g.t1);
    glyphs.push_back(std::move(s));
  }
  tw::GenStruct font("Font_s");
  font.text("fontName", kUiFontName).i32("pixelHeight", static_cast<std::int32_t>(kUiFontPixelHeight));
  // Taken while glyphs still holds its elements, as the vector is moved into the font two steps
  // later.
  font.i32("glyphCount", static_cast<std::int32_t>(glyphs.size()));
  // The font points at its atlas material by slot address, so the material has to be in the same
  // zone's list.
  font.u32("material", tw::ref(slots[3]));
  font.point("glyphs", tw::GenData::of_structs(std::move(glyphs)));
  tw::write_generic_asset(w, {19, font});
  // The three sounds fill the last three entries. The two mouse sounds are short single tones, and
  // the music is the one that loops.
  tw::write_generic_asset(w, {7, tone_alias("mouse_click", 1400, 0.05f, false)});
  tw::write_generic_asset(w, {7, tone_alias("mouse_over", 900, 0.03f, false)});
  tw::write_generic_asset(w, {7, tone_alias(kUiMusic, 220, 2.0f, true)});
  return w.image();
}

std::vector<std::uint8_t> ui_localized_zone_image() {
  // Keys stand here exactly as the string tables of ui_mp_zone_image_of spell them: RANK_PVT1 in
  // the rank table, CH_RIVAL in the challenges, WEAPON_AK47 in the stats table and MPUI_WAR among
  // the game types. A title or description key added to one of those tables needs its text here as
  // well.
  static const std::pair<const char*, const char*> kTexts[] = {
      {"MENU_TITLE", "TARNWICK"},
      {"MENU_START_MATCH", "Start Match"},
      {"MENU_OPTIONS", "Options"},
      {"MENU_QUIT", "Quit"},
      {"MENU_QUIT_QUESTION", "Quit the game?"},
      {"MENU_YES", "Yes"},
      {"MENU_NO", "No"},
      {"MENU_OK", "OK"},
      {"MPUI_CHOOSE_CLASS", "Choose Class"},
      {"MPUI_CHANGE_TEAM", "Change Team"},
      {"MPUI_CALL_VOTE", "Call Vote"},
      {"MPUI_MUTE_PLAYERS", "Mute Players"},
      {"MPUI_END_GAME", "End Game"},
      {"MENU_LEAVE_GAME", "Leave Game"},
      {"MENU_LEAVE_GAME_QUESTION", "Leave this match?"},
      {"MPUI_END_GAME_QUESTION", "End the match for everyone?"},
      {"MENU_BACK", "Back"},
      {"MENU_ON", "On"},
      {"MENU_OFF", "Off"},
      {"MENU_SENSITIVITY", "Mouse Sensitivity"},
      {"MENU_INVERT_MOUSE", "Invert Mouse"},
      {"MENU_TEXTURE_FILTER", "Texture Filter"},
      {"MENU_PLAYER_NAME", "Player Name"},
      {"MENU_NEW_PROFILE", "New Profile"},
      {"MENU_CREATE", "Create"},
      {"MENU_CANCEL", "Cancel"},
      {"MENU_DELETE_PROFILE_QUESTION", "Delete this profile?"},
      {"MENU_FORWARD", "Move Forward"},
      {"MENU_PRIVATE_MATCH", "PRIVATE MATCH"},
      {"MENU_ATTACHMENTS", "ATTACHMENTS"},
      {"MENU_SILENCER", "Silencer"},
      {"MENU_ACOG", "ACOG Scope"},
      {"MENU_NONE", "None"},
      {"MPUI_WAR", "Team Deathmatch"},
      {"MPUI_WAR_DESC", "Kill players on the other team."},
      {"MPUI_DM", "Free-for-all"},
      {"MPUI_DM_DESC", "Kill every other player."},
      {"MPUI_DOM", "Domination"},
      {"MPUI_DOM_DESC", "Capture and hold the flags."},
      {"MPUI_SD", "Search and Destroy"},
      {"MPUI_SD_DESC", "Plant the bomb or defend the sites."},
      {"MPUI_KOTH", "Headquarters"},
      {"MPUI_KOTH_DESC", "Capture and hold the headquarters."},
      {"MPUI_SAB", "Sabotage"},
      {"MPUI_SAB_DESC", "Carry the bomb to the enemy's target."},
      {"RANK_PROMOTED", "Promoted!"},
      {"CHALLENGE_COMPLETED", "Challenge Completed!"},
      {"RANK_PVT1", "Private"},
      {"RANK_PVT2", "Private First Class"},
      {"RANK_PVT3", "Lance Corporal"},
      {"RANK_CPL1", "Corporal"},
      {"CH_RIVAL", "Rival"},
      {"CH_RIVAL_DESC", "Kill the same enemy 5 times."},
      {"CH_MARKSMAN", "Marksman"},
      {"CH_EXPERT", "Expert"},
      {"WEAPON_AK47", "AK-47"},
      {"WEAPON_M16", "M16A4"},
      {"WEAPON_BERETTA", "M9"},
      {"WEAPON_RPG", "RPG-7"},
      {"PERK_STOPPING_POWER", "Stopping Power"},
      {"MENU_GRAPHICS", "GRAPHICS"},
      {"MENU_CONTROLS", "Controls"},
      {"MENU_TEXTURE_SETTINGS", "Texture Settings"},
      {"MENU_SOUND", "Sound"},
      {"MENU_GAME_OPTIONS", "Game Options"},
      {"MENU_VOICECHAT", "Voice Chat"},
      {"MENU_RESET_SYSTEM_DEFAULTS", "Reset System Defaults"},
      {"MENU_LOOK", "Look"},
      {"MENU_MOVE", "Move"},
      {"MENU_SHOOT", "Shoot"},
      {"MENU_INTERACT", "Interact"},
      {"MENU_MULTIPLAYER_CONTROLS", "Multiplayer Controls"},
      {"MENU_SET_DEFAULT_CONTROLS", "Set Default Controls"},
      {"MENU_GRAPHICS_WARNING", "Some changes show from the next match."},
      {"MENU_MOVEMENT", "MOVEMENT"},
      {"MENU_PLAYER_PROFILE", "PLAYER PROFILE"},
      {"MPUI_CREATE_A_CLASS_CAP", "CREATE A CLASS"},
      // The default classes' names.
      {"CLASS_CLASS1", "Assault"},
      {"CLASS_CLASS2", "Spec Ops"},
      {"CLASS_CLASS3", "Heavy Gunner"},
      {"CLASS_CLASS4", "Demolitions"},
      {"CLASS_CLASS5", "Sniper"},
      // The custom classes' names until the player renames them.
      {"CLASS_SLOT1", "Custom Class 1"},
      {"CLASS_SLOT2", "Custom Class 2"},
      {"CLASS_SLOT3", "Custom Class 3"},
      {"CLASS_SLOT4", "Custom Class 4"},
      {"CLASS_SLOT5", "Custom Class 5"},
      {"MPUI_CUSTOM_CLASSES", "Custom Classes"},
      {"MPUI_PRIMARY_WEAPON", "Primary Weapon"},
      {"MPUI_SECONDARY_WEAPON", "Secondary Weapon"},
      {"MPUI_ASSAULT_RIFLES", "Assault Rifles"},
      {"MPUI_SNIPER_RIFLES", "Sniper Rifles"},
      {"MPUI_PERK1", "Perk 1"},
      {"MPUI_PERK2", "Perk 2"},
      {"MPUI_PERK3", "Perk 3"},
      {"MPUI_SPECIAL_GRENADE", "Special Grenade"},
      {"MPUI_RENAME_CLASS", "Rename Class"},
      {"MPUI_CLASS_NAME", "Name"},
      {"MPUI_CAMO", "Camo"},
      {"WEAPON_SAMPLE_SNIPER", "Sample Sniper"},
      {"WEAPON_FLASH_GRENADE", "Flashbang"},
      {"WEAPON_CONCUSSION_GRENADE", "Stun Grenade"},
      {"WEAPON_SMOKE_GRENADE", "Smoke Grenade"},
      {"PERK_FRAG_X3", "Frag x 3"},
      {"PERK_SPECIAL_GRENADES_X3", "Special Grenades x 3"},
      {"PERK_RPG_X2", "RPG-7 x 2"},
      {"PERK_SLEIGHT_OF_HAND", "Sleight of Hand"},
      {"PERK_STEADY_AIM", "Steady Aim"},
      {"PERK_EXTREME_CONDITIONING", "Extreme Conditioning"},
      // The display names the sample weapons' files give ("WEAPON_" and the weapon's name).
      {"WEAPON_AK47_MP", "AK-47"},
      {"WEAPON_M16_MP", "M16A4"},
      {"WEAPON_BERETTA_MP", "M9"},
      {"WEAPON_RPG_MP", "RPG-7"},
      {"WEAPON_C4_MP", "C4"},
      {"WEAPON_FRAG_GRENADE_MP", "Frag Grenade"},
      {"WEAPON_SMOKE_GRENADE_MP", "Smoke Grenade"},
      {"WEAPON_FLASH_GRENADE_MP", "Flash Grenade"},
      {"WEAPON_CONCUSSION_GRENADE_MP", "Stun Grenade"},
      {"WEAPON_SAMPLE_SNIPER_MP", "Sample Sniper"},
      {"WEAPON_RADAR_MP", "UAV"},
      {"WEAPON_HELICOPTER_MP", "Attack Helicopter"},
      {"WEAPON_AIRSTRIKE_MP", "Airstrike"},
      // The maps' names as the match summary and the lobby name them.
      {"MPUI_DRILLYARD", "Drill Yard"},
      {"MPUI_SALTMARSH", "Saltmarsh"},
      {"MPUI_IRONYARD", "Iron Yard"},
      {"MPUI_WARREN", "Warren"},
      {"MPUI_OPENFIELD", "Open Field"},
  };
  tw::ZoneWriter w;
  w.script_strings({});
  // The list takes its length from the table, so a new text needs nothing but its row.
  w.asset_list(std::vector<tw::AssetEntry>(std::size(kTexts), tw::AssetEntry{22}));
  for (const auto& [key, text] : kTexts) tw::write_localize_entry(w, key, text);
  return w.image();
}

// Builds the multiplayer menu zone in its full or plain form. All three switches choose menus
// through mp_menu_assets, but match_menus also adds the class and game type tables, so it changes
// the number of string tables too.
static std::vector<std::uint8_t> ui_mp_zone_image_of(bool match_menus, bool supply_menus = false,
                                                     bool cac_menus = false) {
  const auto menus = mp_menu_assets(match_menus, supply_menus, cac_menus);
  tw::ZoneWriter w;
  w.script_strings({});
  std::vector<tw::AssetEntry> entries(menus.size(), tw::AssetEntry{21});
  // Five tables are written in either form: ranks, challenges, attachments, stats and attributes.
  // With match_menus the class and game type tables make seven. Adding a table below means raising
  // the number here, or the list and the written assets no longer agree.
  for (int t = 0; t < (match_menus ? 7 : 5); ++t) entries.push_back({32});  // the string tables below
  w.asset_list(entries);
  for (const auto& m : menus) tw::write_generic_asset(w, {21, m});
  // The rank table: id (0), XP from (2), title key (5), icon (6, none here), XP to (7),
  // the weapon (8) and perk (9) it unlocks, challenges opened (10) and displayed level (14).
  std::vector<std::string> ranks;
  // Each row's upper XP is the next row's lower one, so the ranks leave no gap: 100 XP falls in id
  // 1, from 30 to 120. The last row starts and ends at 270. Ids count from 0 and displayed levels
  // from 1. The groups opened are parted by semicolons and are the challenge table's group names
  // behind "tier_1_", so tier_1_rival opens the rows of group rival.
  for (auto [id, from, key, to, weapon, perk, opens, level] :
       {std::tuple{"0", "0", "RANK_PVT1", "30", "", "", "tier_1_rival;tier_1_marksman;tier_1_expert", "1"},
        {"1", "30", "RANK_PVT2", "120", "ak47", "", "", "2"},
        {"2", "120", "RANK_PVT3", "270", "", "specialty_bulletdamage", "", "3"},
        {"3", "270", "RANK_CPL1", "270", "", "", "", "4"}})
    for (const char* c : {id, "", from, "", "", key, "", to, weapon, perk, opens, "", "", "", level, ""})
      ranks.push_back(c);
  // The cells are one flat list cut into rows of 16, so a row with a cell too many or too few
  // would shift all the rows after it.
  tw::write_string_table(w, "mp/rankTable.csv", 16, ranks);
  // The first tier's challenges: the fifth kill of the same enemy (25 XP),
  // then each base gun's marksman (25 kills with it, which earns an
  // attachment) and expert challenge (25 headshots with it): state stat (2),
  // progress stat (3), target (4), tier count (6), name (7), title key (8),
  // XP (10), description key (11), reward (13) and the group the rank table
  // opens (14).
  std::vector<std::string> challenge = {"0",  "", "3100",   "3101", "1",  "", "1",  "ch_rival",
                                        "CH_RIVAL", "", "25", "CH_RIVAL_DESC", "", "", "rival"};
  // Each gun challenge takes two numbers in turn, state then progress. The ak47 gets 3110 and 3111
  // for marksman and 3112 and 3113 for expert, the m16 starts at 3114, and the sample_sniper ends
  // at 3125. The numbers follow from the order of the guns, so a new gun belongs at the end, or
  // those after it change their stats.
  int gun_stat = 3110;
  for (auto [gun, reward] : {std::pair{"ak47", "acog"}, {"m16", "acog"}, {"beretta", "silencer"}, {"sample_sniper", ""}})
    for (auto [kind, key, with_reward] :
         {std::tuple{"marksman", "CH_MARKSMAN", true}, {"expert", "CH_EXPERT", false}}) {
      const std::string state = std::to_string(gun_stat++), progress = std::to_string(gun_stat++);
      // The prize is the gun and the attachment with a space between, such as "ak47 acog". It
      // stays empty for expert challenges and for the sample_sniper, whose reward is an empty
      // string.
      const std::string prize = with_reward && *reward ? fmt::format("{} {}", gun, reward) : std::string();
      for (const std::string& c : {std::string("0"), std::string(), state, progress, std::string("25"), std::string(),
                                   std::string("1"), fmt::format("ch_{}_{}", kind, gun), std::string(key),
                                   std::string(), std::string("50"), std::string(), std::string(), prize,
                                   std::string(kind)})
        challenge.push_back(c);
    }
  // One rival row and two for each of the four guns give nine rows of 15 cells.
  tw::write_string_table(w, "mp/challengeTable_tier1.csv", 15, challenge);
  // The attachment table's columns the check items read: key (4), row (9) and bit (10).
  std::vector<std::string> cells;
  // For a real attachment the bit is 1 shifted left by its row: acog at row 1 has 2, silencer at
  // row 3 has 8. The entry for none has no bit at all.
  for (auto [key, row, bit] : {std::tuple{"none", "0", "0"}, {"acog", "1", "2"}, {"silencer", "3", "8"}})
    for (const char* c : {"", "", "", "", key, "", "", "", "", row, bit}) cells.push_back(c);
  tw::write_string_table(w, "mp/attachmenttable.csv", 11, cells);
  // The stats table's item rows the combat record, the mastery camos and the unlocks read:
  // index (0), unlock stat (1), group (2), name key (3) and reference name (4).
  // The guns, the special grenades and the perks a class can hold.
  std::vector<std::string> weapons;
  // The reference name in column 4 is what the other tables use to name an item: the rank table's
  // unlocks, the challenge rewards and the default classes below. Guns have their index plus 3000
  // as the unlock stat, 60 and 3060 for the ak47, while a perk's index and stat are the same
  // number.
  for (auto [index, stat, group, key, name] :
       {std::tuple{"60", "3060", "weapon_assault", "WEAPON_AK47", "ak47"}, {"61", "3061", "weapon_assault", "WEAPON_M16", "m16"},
        {"62", "3062", "weapon_pistol", "WEAPON_BERETTA", "beretta"}, {"63", "3063", "weapon_projectile", "WEAPON_RPG", "rpg"},
        {"64", "3064", "weapon_sniper", "WEAPON_SAMPLE_SNIPER", "sample_sniper"},
        {"100", "3070", "weapon_grenade", "WEAPON_FLASH_GRENADE", "flash_grenade"},
        {"101", "3071", "weapon_grenade", "WEAPON_CONCUSSION_GRENADE", "concussion_grenade"},
        {"102", "3072", "weapon_grenade", "WEAPON_SMOKE_GRENADE", "smoke_grenade"},
        {"150", "150", "specialty", "PERK_STOPPING_POWER", "specialty_bulletdamage"},
        {"151", "151", "specialty", "PERK_FRAG_X3", "specialty_fraggrenade"},
        {"152", "152", "specialty", "PERK_SPECIAL_GRENADES_X3", "specialty_specialgrenade"},
        {"153", "153", "specialty", "PERK_RPG_X2", "specialty_weapon_rpg"},
        {"154", "154", "specialty", "PERK_SLEIGHT_OF_HAND", "specialty_fastreload"},
        {"155", "155", "specialty", "PERK_STEADY_AIM", "specialty_bulletaccuracy"},
        {"156", "156", "specialty", "PERK_EXTREME_CONDITIONING", "specialty_longersprint"}})
    for (const char* c : {index, stat, group, key, name, "", "", "", ""}) weapons.push_back(c);
  tw::write_string_table(w, "mp/statstable.csv", 9, weapons);
  tw::write_string_table(w, "mp/attributestable.csv", 7, attribute_cells());
  if (match_menus) {
    // The five default classes the class menu offers, a row per stat (1)
    // with its item (4) and the stats table's index of it (5), which a fresh
    // profile's custom class of the same number starts from: stat 200 + 10
    // class + 1 the primary weapon, + 2 its attachment, + 3 the secondary,
    // + 4 its attachment, + 5 to 7 the perks, + 8 the special grenade.
    struct DefaultClass {
      const char *primary, *perk1, *perk2, *perk3, *grenade;
    };
    // The position sets the class number, counted from 0: the first entry fills stats 201 to 208
    // and the fifth 241 to 248. Items are spelled as the stats table's reference names, which
    // index_of looks up.
    const DefaultClass defaults[] = {
        {"m16", "specialty_fraggrenade", "specialty_bulletdamage", "specialty_longersprint", "flash_grenade"},
        {"ak47", "specialty_specialgrenade", "specialty_fastreload", "specialty_bulletaccuracy", "concussion_grenade"},
        {"m16", "specialty_fraggrenade", "specialty_bulletdamage", "specialty_bulletaccuracy", "flash_grenade"},
        {"ak47", "specialty_weapon_rpg", "specialty_fastreload", "specialty_longersprint", "smoke_grenade"},
        {"sample_sniper", "specialty_specialgrenade", "specialty_bulletdamage", "specialty_bulletaccuracy",
         "flash_grenade"}};
    // Finds an item's index by walking the stats table a row at a time. The step of 9 and the
    // offset of 4 repeat that table's width and name column, so they must follow any change to its
    // layout. "m16" gives "61"; a name without a row, such as "none", gives "0".
    const auto index_of = [&](std::string_view item) -> std::string {
      for (std::size_t i = 0; i + 4 < weapons.size(); i += 9)
        if (weapons[i + 4] == item) return weapons[i];
      return "0";
    };
    std::vector<std::string> classes;
    for (std::size_t k = 0; k < std::size(defaults); ++k) {
      const DefaultClass& d = defaults[k];
      // The classes differ in primary weapon, perks and grenade; they share the beretta as
      // secondary and have no attachments.
      const std::pair<int, const char*> rows[] = {{1, d.primary}, {2, "none"},  {3, "beretta"}, {4, "none"},
                                                  {5, d.perk1},   {6, d.perk2}, {7, d.perk3},   {8, d.grenade}};
      // Six cells a row. The second class's primary, for example, has k 1 and offset 1, which
      // gives stat 211, item ak47 and index 60. Five classes of eight rows make 40 rows.
      for (const auto& [offset, item] : rows)
        for (const std::string& c : {std::string(), std::to_string(200 + 10 * static_cast<int>(k) + offset),
                                     std::string(), std::string(), std::string(item), index_of(item)})
          classes.push_back(c);
    }
    tw::write_string_table(w, "mp/classtable.csv", 6, classes);
    // The game types' names and description keys the in-match menus show, for every mode the lobby offers.
    tw::write_string_table(w, "mp/gametypesTable.csv", 3,
                           {"war", "MPUI_WAR", "MPUI_WAR_DESC", "dm", "MPUI_DM", "MPUI_DM_DESC", "dom", "MPUI_DOM",
                            "MPUI_DOM_DESC", "sd", "MPUI_SD", "MPUI_SD_DESC", "koth", "MPUI_KOTH", "MPUI_KOTH_DESC",
                            "sab", "MPUI_SAB", "MPUI_SAB_DESC"});
  }
  return w.image();
}

// The single-player menu zone: the campaign's acts ("levels") and a popup of
// missions per act, in the base game's form (the program reads it with its
// test features).
std::vector<std::uint8_t> ui_single_player_zone_image() {
  const auto menus = single_player_menu_assets();
  tw::ZoneWriter w;
  w.script_strings({});
  // One entry per menu, sized from the same vector that the loop below writes.
  w.asset_list(std::vector<tw::AssetEntry>(menus.size(), tw::AssetEntry{21}));
  for (const auto& m : menus) tw::write_generic_asset(w, {21, m});
  return w.image();
}

base::Result<void> write_sample_ui(const std::filesystem::path& dir) {
  const auto english = dir / "zone" / "english";
  std::vector<testing::QzdEntry> entries;
  // A picture's name and size repeat what its material declares in ui_code_post_gfx_zone_image,
  // such as 80 by 80 for the Warren map and 16 by 16 for the checkboxes. Resizing a picture means
  // changing both places and its pixel function.
  entries.push_back({fmt::format("images/{}.qzi", kFontImage), testing::write_rgba_qzi(kUiAtlasSize, kUiAtlasSize, font_atlas().rgba), true});
  entries.push_back({fmt::format("images/{}.qzi", kCursorImage), testing::write_rgba_qzi(32, 32, cursor_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kLoadImage), testing::write_rgba_qzi(64, 64, loadscreen_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kWarrenMapImage), testing::write_rgba_qzi(80, 80, warren_map_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kYardMapImage), testing::write_rgba_qzi(64, 64, yard_map_pixels()), true});
  entries.push_back({fmt::format("images/{}.qzi", kCheckedImage), testing::write_rgba_qzi(16, 16, checkbox_pixels(true)), true});
  entries.push_back({fmt::format("images/{}.qzi", kClearImage), testing::write_rgba_qzi(16, 16, checkbox_pixels(false)), true});
  // Taken from the same function that supplies the zone's map materials, so a map added there gets
  // both its material and its picture.
  for (UiPicture& p : map_pictures())
    entries.push_back({fmt::format("images/{}.qzi", p.image), testing::write_rgba_qzi(p.width, p.height, p.rgba), true});
  // Both helpers add to entries, so they have to run before the archive is packed.
  objective_icons(entries);
  add_kill_icon_images(entries);
  TW_TRY_VOID(base::atomic_write_file(dir / "main" / kUiArchiveName, testing::write_qzd(entries)));
  TW_TRY_VOID(base::atomic_write_file(english / "code_post_gfx_mp.ff", tw::make_harnak_fastfile(ui_code_post_gfx_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "localized_code_post_gfx_mp.ff",
                                      tw::make_harnak_fastfile(ui_localized_zone_image())));
  // This is the full form of the menus; write_sample_plain_menus puts the plain one at the same
  // path.
  TW_TRY_VOID(base::atomic_write_file(english / "ui_mp.ff", tw::make_harnak_fastfile(ui_mp_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "ui.ff", tw::make_harnak_fastfile(ui_single_player_zone_image())));
  return {};
}

// The full form has every group of menus and seven string tables.
std::vector<std::uint8_t> ui_mp_zone_image() { return ui_mp_zone_image_of(true, true, true); }
// The plain form leaves all three groups off and carries five tables, without the default classes
// and game types.
std::vector<std::uint8_t> ui_mp_plain_zone_image() { return ui_mp_zone_image_of(false); }

// Writes to the same ui_mp.ff as write_sample_ui, so whichever of the two runs last decides the
// menus. To get plain menus in a complete install, call this one after write_sample_ui; the
// archive and the other zones stay as they were.
base::Result<void> write_sample_plain_menus(const std::filesystem::path& dir) {
  return base::atomic_write_file(dir / "zone" / "english" / "ui_mp.ff", tw::make_harnak_fastfile(ui_mp_plain_zone_image()));
}

}  // namespace sample_install

