#pragma once
// A small, self-consistent Harnak install made from the format writers: the
// shared multiplayer zone, one map ("mp_drillyard": a floor, walls, a box to
// stand on, a brush model, team spawn points) and a qzd archive with the
// images the map's materials name.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "testing/drelk/xanim/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

inline constexpr const char* kMapKey = "mp_drillyard";
// The single-player sample level (a mover, a trigger, a spawner, path nodes and
// its level script "maps/sp_sample.lsc").
inline constexpr const char* kLevelMapKey = "sp_sample";
inline constexpr const char* kArchiveName = "sample_images.qzd";
// A skinned model in the map zone (bones tag_origin, j_arm, j_hand) with two
// clips moving j_arm, and a static model placed in the map.
inline constexpr const char* kDummyModel = "sample_dummy";
inline constexpr const char* kDummyIdle = "sample_dummy_idle";
inline constexpr const char* kDummyWave = "sample_dummy_wave";
inline constexpr const char* kStaticModel = "sample_barrel";
// The dummy model, its bones named by the script strings "j_arm" (1),
// "tag_origin" (2) and "j_hand" (3); its idle clip or its wave.
testing::drelk::ModelSpec dummy_model();
testing::WrittenXAnim dummy_clip(bool wave);

// The names of the images the map's materials use (as "images/<name>.qzi" in the archive).
const std::vector<std::string>& image_names();

// The sky cube's image name (also in the archive).
std::string sky_image_name();

// The zone images (inflated fastfile contents).
std::vector<std::uint8_t> map_zone_image();
std::vector<std::uint8_t> common_mp_zone_image();
std::vector<std::uint8_t> localized_common_mp_zone_image();

// Sounds: alias lists in the map zone (an MP3 from the archive and a loaded
// sound, named by the map's level and effects scripts), in "common_mp" (a
// WAV from the archive and a loaded sound) and in "localized_common_mp".
enum class SoundZone : std::uint8_t { Map, CommonMp, LocalizedCommonMp };
const std::vector<std::string>& sound_alias_names(SoundZone zone);

std::vector<std::uint8_t> sample_level_zone_image();

// The sample campaign: one mission on the level "sp_outpost" (a floor, the
// player's start, an enemy spawner and a level script that spawns the guard,
// waits, tells the player and wins the mission), its row of the mission table
// ("campaign/missions.txt" in the archive) and the base game's "common" zone
// with the utility script the level includes.
inline constexpr const char* kCampaignLevelKey = "sp_outpost";
std::string mission_table_text();
std::vector<std::uint8_t> campaign_level_zone_image();
// The campaign mission without level scripts: soldiers placed by the map.
inline constexpr const char* kYardLevelKey = "sp_yard";
std::vector<std::uint8_t> yard_level_zone_image();
// A short scripted mission whose script changes the level to the yard, so the
// yard loads behind its loading movie ("sp_yard_load" in main/video).
inline constexpr const char* kRelayLevelKey = "sp_relay";
std::vector<std::uint8_t> relay_level_zone_image();
std::vector<std::uint8_t> common_zone_image();
base::Result<void> write_sample_campaign(const std::filesystem::path& english);
base::Result<void> write_sample_level(const std::filesystem::path& english);

// Writes main/<archive>, zone/english/common_mp.ff, localized_common_mp.ff and <map>.ff
// under `dir` (created when missing; files are replaced).
base::Result<void> write_sample_install(const std::filesystem::path& dir);

// A small Sorrel install (the shared zone and one map) under `dir`, found
// through SORREL_PATH (tools/sample_install/sorrel.cpp).
base::Result<void> write_sample_sorrel_install(const std::filesystem::path& dir);

}  // namespace sample_install
