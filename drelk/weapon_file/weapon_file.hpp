#pragma once
// Weapon files of the optional games: "WEAPONFILE" followed by backslash-
// separated key and value fields, kept under "weapons/mp/" in the archives.
// One implementation serves both readers; `ulkor` and `peskar` name it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace drelk {

class QzdArchiveSet;

struct WeaponFile {
  std::string name;  // the game path after "weapons/mp/"
  std::unordered_map<std::string, std::string> values;
};

inline constexpr std::string_view kWeaponFileFolder = "weapons/mp/";

// None when the text is not a weapon file.
std::optional<WeaponFile> parse_weapon_file(std::string_view name, std::string_view text);
// None when the archives do not hold the path, it cannot be read or parsed.
std::optional<WeaponFile> read_weapon_file(const QzdArchiveSet& archives, std::string_view path);
// Every readable weapon file below "weapons/mp/", sorted by name (bytes).
std::vector<WeaponFile> list_weapon_files(const QzdArchiveSet& archives);

// The value as stored, empty when missing.
std::string_view weapon_file_value(const WeaponFile& file, std::string_view key);
// The trimmed value read as a float, truncated and saturated to 32 bits;
// 0 when missing, not a number or NaN.
std::int32_t weapon_file_int(const WeaponFile& file, std::string_view key);
// The value, or none when missing or empty.
std::optional<std::string_view> weapon_file_nonempty(const WeaponFile& file, std::string_view key);
std::string_view weapon_world_model(const WeaponFile& file);
std::string_view weapon_gun_model(const WeaponFile& file);
// "hideTags" split into lines, each trimmed, empty lines dropped.
std::vector<std::string_view> weapon_hide_tags(const WeaponFile& file);

}  // namespace drelk
