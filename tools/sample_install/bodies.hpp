#pragma once
// The sample map's soldiers: a skinned body and a head per team (boxes on a
// small rig with the bones bodies are posed and armed by: j_mainroot,
// pelvis, the spine, neck and head, both arms down to tag_weapon_right, both
// legs down to the balls of the feet) and a few body animations (standing,
// walking, running and sprinting, crouching and crouched running).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace sample_install {

inline constexpr const char* kAlliesBody = "body_mp_usmc_assault";
inline constexpr const char* kAlliesHead = "head_mp_usmc_headwrap";
inline constexpr const char* kAxisBody = "body_mp_arab_assault";
inline constexpr const char* kAxisHead = "head_mp_arab_headwrap";
// The headquarters hub's helicopter, road vehicle and crate (box stand-ins);
// the zone also holds the kill streaks' props (below).
inline constexpr const char* kHubHelicopter = "vehicle_sample_helicopter";
inline constexpr const char* kHubTruck = "vehicle_sample_truck";
// The hub's supply crate.
inline constexpr const char* kHubCrate = "com_plasticcase_green_big";
// The animations the zone holds, by their base-game names.
const std::vector<std::string>& body_anim_names();

// The zone's script strings with the body bones appended (the ones already
// there keep their numbers).
std::vector<std::string> with_body_script_strings(std::vector<std::string> strings);
// The asset-list entries of the bodies' models (with the hub's and the kill
// streaks' props) and animations.
std::vector<testing::drelk::AssetEntry> body_asset_entries();
// Writes them, in the order of body_asset_entries(); `strings` are the
// zone's script strings from with_body_script_strings.
void write_body_assets(testing::drelk::ZoneWriter& w, const std::vector<std::string>& strings);
// A second multiplayer map whose zone holds the models of the catalogue's
// characters of that map (the same rig and boxes), read by the wardrobe
// while a match on the sample map runs.
inline constexpr const char* kCharacterZoneKey = "mp_kestrel";
// The first-person arms that zone holds for its woodland characters.
inline constexpr const char* kCharacterArms = "viewhands_dez_woodland";
std::vector<std::uint8_t> character_zone_image();
// The models of the catalogue's characters of the sea map (mp_saltmarsh),
// which its own zone holds beside the world: the soldier the player wears
// by default and the others of that map the character page offers.
std::vector<std::string> sea_map_character_models();
std::vector<testing::drelk::AssetEntry> sea_map_character_entries();
// Writes them, in that order; `strings` from with_body_script_strings.
void write_sea_map_characters(testing::drelk::ZoneWriter& w, const std::vector<std::string>& strings);

// The kill streaks' props, which the training level's zone (the sample
// map's, with the hub's models) holds and other maps take from it: the care
// package's crate and the sentry gun's tripod, as boxes.
inline constexpr const char* kStreakCrate = "com_plasticcase_beige_big";
inline constexpr const char* kStreakTripod = "com_tripod";

// Three campaign zones the headquarters hub reads for its staged scenes
// (zones B, A and C): woodland soldiers, a dog, a table, a chess board and a
// chair as boxes, and the scenes' clips.
inline constexpr std::array<const char*, 3> kLifeZones = {"duskwell", "gallowmoor", "thornbury"};
std::vector<std::uint8_t> life_zone_image(std::string_view zone);

// The images the bodies' materials name.
std::vector<testing::QzdEntry> body_archive_entries();

}  // namespace sample_install
