#pragma once
// Sorrel's guns as the game offers them: one read-only record, built once
// per process on first use, of the install's archives, the weapon
// definitions of its shared zone, its localised strings, its gun,
// attachment, camo and attribute tables and the interface images of its
// weapons and camos.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "tosvik/weapons/weapons.hpp"
#include "tosvik/zone/reader.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace tosvik {

// Weapon classes as the stats table names them, in code order.
enum class SorrelGunClass : std::uint8_t { Assault, Smg, Lmg, Sniper, Shotgun, MachinePistol, Pistol };

struct SorrelGun {
  std::string name;
  std::string display, display_key;
  std::string column7, column6;
  std::vector<std::string> attachments;  // lower-cased, those with a definition of their own
  std::vector<std::uint32_t> camo_slots;
  std::int32_t stat_number = 0;
  SorrelGunClass weapon_class = SorrelGunClass::Assault;
};

struct SorrelAttachment {
  std::string name;  // lower-cased
  std::string display, display_key;
  std::string column7, column6;
};

struct SorrelCamo {
  std::array<std::string, 4> texts;  // columns 1 to 4
  std::uint64_t number = 0;
};

struct SorrelAttribute {
  std::string key;
  std::string name;  // lower-cased
  std::array<std::int32_t, 5> values{};
};

using UiImage = std::expected<TextureLevels, std::string>;

struct SorrelTables {
  std::filesystem::path install;
  std::vector<SorrelGun> guns;
  std::vector<SorrelAttachment> attachments;
  std::vector<SorrelCamo> camos;
  std::vector<SorrelAttribute> attributes;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::unordered_map<std::string, SorrelWeaponDef> weapon_defs;  // by lower-cased name
  std::unordered_map<std::string, std::string> strings;          // by upper-cased key
  std::unordered_map<std::string, UiImage> images;               // by lower-cased material name
  std::set<std::pair<std::string, std::string>> no_combos;
};

// What the build has to say, in order, for the caller to log.
struct TablesNote {
  bool warning = false;
  std::string text;
};
using TablesNotes = std::vector<TablesNote>;

// The build, from an install folder (or the failure to find one). The
// three zones it needs are read at once on threads of their own. The game
// keeps one outcome per process (game/sorrel).
base::Result<SorrelTables> build_sorrel_tables(const base::Result<std::filesystem::path>& install,
                                               TablesNotes* notes = nullptr);

// A zone of the install by name, trying its language folders in turn.
base::Result<TosvikZone> sorrel_load_zone(const std::filesystem::path& install, std::string_view name,
                                          TablesNotes* notes = nullptr);
// A string table's cells cut into rows; empty when the zone has no such table.
std::vector<std::vector<std::string>> sorrel_string_table(const TosvikZone& zone, std::string_view name);
// The text of a localisation key (looked up upper-cased), or the key itself.
std::string localized_text(const std::unordered_map<std::string, std::string>& strings, std::string_view key);
// The indices in [first, end) whose gun-model name is not empty.
std::vector<std::uint32_t> gun_camo_slots(const SorrelWeaponDef& def, std::uint32_t first, std::uint32_t end);
// Definitions by lower-cased name; a later one replaces an earlier one.
std::unordered_map<std::string, SorrelWeaponDef> index_weapon_defs(std::vector<SorrelWeaponDef> defs);
std::unordered_map<std::string, UiImage> collect_weapon_ui_images(const TosvikZone& zone);

// The table readers of the build, on rows as sorrel_string_table gives them.
std::vector<SorrelGun> sorrel_guns_from_rows(const std::vector<std::vector<std::string>>& rows,
                                             const std::unordered_map<std::string, SorrelWeaponDef>& defs,
                                             const std::unordered_map<std::string, std::string>& strings);
std::vector<SorrelAttachment> sorrel_attachments_from_rows(const std::vector<std::vector<std::string>>& rows,
                                                           const std::unordered_map<std::string, std::string>& strings);
std::set<std::pair<std::string, std::string>> sorrel_no_combos_from_rows(const std::vector<std::vector<std::string>>& rows);
std::vector<SorrelCamo> sorrel_camos_from_rows(const std::vector<std::vector<std::string>>& rows);
std::vector<SorrelAttribute> sorrel_attributes_from_rows(const std::vector<std::vector<std::string>>& rows);

}  // namespace tosvik
