/*
 * Gives the drelk weapon-file functions ulkor names; each wrapper passes its arguments on
 * unchanged and adds no rule of its own. WeaponFile is an alias, not a new type, so values move
 * freely between the two sets of functions. The string_view results own no text, so whatever they
 * point to must outlive them.
 */
#pragma once
// Ostvald's weapon files: the shared weapon-file reader under Ostvald's names.
#include "drelk/weapon_file/weapon_file.hpp"

namespace ulkor {

using WeaponFile = drelk::WeaponFile;

// Works on text already in memory, whereas ulkor_read_weapon_file takes the text from an archive
// set.
inline std::optional<WeaponFile> ulkor_parse_weapon_file(std::string_view name, std::string_view text) {
  return drelk::parse_weapon_file(name, text);
}
inline std::optional<WeaponFile> ulkor_read_weapon_file(const drelk::QzdArchiveSet& a, std::string_view path) {
  return drelk::read_weapon_file(a, path);
}
inline std::vector<WeaponFile> ulkor_list_weapon_files(const drelk::QzdArchiveSet& a) {
  return drelk::list_weapon_files(a);
}
inline std::string_view ulkor_weapon_file_value(const WeaponFile& f, std::string_view key) {
  return drelk::weapon_file_value(f, key);
}
inline std::int32_t ulkor_weapon_file_int(const WeaponFile& f, std::string_view key) {
  return drelk::weapon_file_int(f, key);
}
inline std::optional<std::string_view> ulkor_weapon_file_nonempty(const WeaponFile& f, std::string_view key) {
  return drelk::weapon_file_nonempty(f, key);
}
inline std::string_view ulkor_weapon_world_model(const WeaponFile& f) { return drelk::weapon_world_model(f); }
inline std::string_view ulkor_weapon_gun_model(const WeaponFile& f) { return drelk::weapon_gun_model(f); }
inline std::vector<std::string_view> ulkor_weapon_hide_tags(const WeaponFile& f) { return drelk::weapon_hide_tags(f); }

}  // namespace ulkor
