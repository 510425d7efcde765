/*
 * Reads the menu zones and image archives of an install and merges them into one UiContent record.
 * ui_content_load gathers the archives, reads the zones in kUiZones order and hands them to
 * ui_content_from_zones, which also works on zones read elsewhere. There add_zone folds in one
 * zone at a time, so the zone order decides which of two equal names stays. The optional games'
 * rows, the camo menus and the options menus follow, since they edit the menus and tables gathered
 * before them. The record keeps shared ownership of the zones and archives.
 */
#include "game/ui/assets/content.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/zone/kinds.hpp"
#include "drelk/zone/zone.hpp"
#include "game/audio/bank.hpp"
#include "game/content/zone_routines.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"
#include "game/ui/assets/grenmark_rows.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/sorrel_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/camo_popups.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/settings_menu/classic_options.hpp"

namespace ui::assets {
namespace {

namespace gen = drelk::zone::generic;

// A zone whose reading stopped early still comes back as a success, with its stop_reason set; the
// caller has to look at it.
base::Result<drelk::Zone> read_zone(const std::filesystem::path& install, std::string_view name) {
  auto zone = drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(install, name));
  if (!zone) return base::fail(std::move(zone.error().error));
  return std::move(*zone);
}

// Must be called in zone order: menus, texts, tables and sound aliases are assigned by key, so a
// later multiplayer zone replaces an earlier entry. Keys are case-folded first, which makes "Main"
// and "MAIN" the same menu.
void add_zone(UiContent& c, const drelk::Zone& zone, bool single_player) {
  gen::UiZone ui = gen::convert_ui_zone(zone);
  for (auto& menu : ui.menus) {
    std::string key = base::to_ascii_lower(menu.window.name);
    if (single_player) key = "sp:" + key;
    c.menus[key] = std::make_shared<const Menu>(std::move(menu));
  }
  // Fonts are appended without a check for equal names, so their order is the zone order.
  if (!single_player)
    for (auto& f : ui.fonts) c.fonts.push_back(std::move(f));
  for (auto& l : ui.localized) {
    std::string key = base::to_ascii_upper(l.name);
    if (single_player) c.localized.try_emplace(std::move(key), std::move(l.value));
    else c.localized[std::move(key)] = std::move(l.value);
  }
  if (!single_player)
    for (auto& t : ui.string_tables) {
      // The key has to be taken before the table, and its name with it, is moved into the map.
      std::string key = base::to_ascii_lower(t.name);
      c.string_tables[std::move(key)] = std::move(t);
    }
  // Runs for the single-player zone as well, so that the materials its "sp:" menus use can be
  // found.
  content::index_material_images(c.materials, zone);
  if (!single_player)
    for (auto& group : audio::bank::zone_sound_alias_groups(zone))
      c.sound_aliases[base::to_ascii_lower(group.name)] =
          std::make_shared<const std::vector<audio::bank::SoundAlias>>(std::move(group.variants));
}

}  // namespace

std::string duration_text(double seconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
  // with the negative values.
  if (!(seconds >= 0)) seconds = 0;
  // Whole nanoseconds, so that the decimals are exact (86693 ns is "86.693µs").
  const auto ns = static_cast<std::uint64_t>(std::llround(std::min(seconds, 1e10) * 1e9));
  auto text = [](std::uint64_t ns, std::uint64_t unit, int digits, const char* name) {
    std::string out = std::to_string(ns / unit);
    if (const std::uint64_t part = ns % unit; part != 0) {
      // The remainder is padded with leading zeros to the unit's full width before trailing zeros
      // go: 1050000 ns leaves 50000, written "050000" and cut to "05", which gives "1.05ms". The
      // loop ends because a non-zero remainder has a non-zero digit.
      std::string decimals = fmt::format("{:0{}}", part, digits);
      while (decimals.back() == '0') decimals.pop_back();
      out += "." + decimals;
    }
    return out + name;
  };
  if (ns >= 1'000'000'000) return text(ns, 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return text(ns, 1'000'000, 6, "ms");
  if (ns >= 1'000) return text(ns, 1'000, 3, "\xC2\xB5s");
  // With a unit of 1 the remainder is 0, so the digit count of 0 is not used.
  return text(ns, 1, 0, "ns");
}

void ui_patch_options_menus(UiContent& content) {
  settings_menu::build_classic_options_menus(content.menus);
  auto it = content.menus.find("options_graphics");
  if (it == content.menus.end()) return;
  // Menus are shared as const, so the edit is made on a copy that replaces the map's pointer at
  // the end; other holders keep the menu they had.
  auto copy = std::make_shared<Menu>(*it->second);
  for (auto& item : copy->items) {
    if (item.dvar.size() != 10 || !base::iequals(item.dvar, "r_lighting")) continue;
    auto* multi = std::get_if<gen::Multi>(&item.type_data);
    if (!multi) continue;
    // The second choice (the low ray-traced one) goes; the others stay in order.
    if (multi->dvar_list.size() > 1) multi->dvar_list.erase(multi->dvar_list.begin() + 1);
    // The label, string and number lists run in parallel, so the same index leaves each of them.
    // The numbers are not renumbered: the values left are 0 and 2, and the high ray-traced choice
    // keeps its 2.
    if (multi->dvar_str.size() > 1) multi->dvar_str.erase(multi->dvar_str.begin() + 1);
    if (multi->dvar_value.size() > 1) multi->dvar_value.erase(multi->dvar_value.begin() + 1);
  }
  it->second = std::move(copy);
}

void add_optional_games_cac_rows(const OptionalCacCatalogues& catalogues,
                                 std::unordered_map<std::string, std::string>& strings,
                                 std::unordered_map<std::string, StringTable>& tables) {
  // Grenmark's merge takes a reference, so null is tested here; the other two are handed the
  // pointer as it is.
  if (catalogues.grenmark) grenmark_cac_merge(*catalogues.grenmark, tables, strings);
  ostvald_add_cac_rows(catalogues.ostvald, strings, tables);
  add_sorrel_cac_rows(catalogues.sorrel, strings, tables);
}

UiContent ui_content_from_zones(std::vector<drelk::Zone> zones, std::optional<drelk::Zone> single_player,
                                std::shared_ptr<const drelk::QzdArchiveSet> archives) {
  UiContent c;
  c.archives = std::move(archives);
  for (auto& z : zones) c.zones.push_back(std::make_shared<const drelk::Zone>(std::move(z)));
  // Counted before the single-player zone is appended, so an index at or past it marks that zone:
  // with three multiplayer zones, index 3 is added as single player.
  const std::size_t mp = c.zones.size();
  if (single_player) c.zones.push_back(std::make_shared<const drelk::Zone>(std::move(*single_player)));
  for (std::size_t i = 0; i < c.zones.size(); ++i) add_zone(c, *c.zones[i], i >= mp);
  // The optional games' guns join the create-a-class tables; their catalogues come with their imports.
  // Ostvald's catalogue is built on first use (the warm-up thread's, usually); Sorrel's rows wait for
  // its catalogue (built by the warm-up thread); none of a game that is not installed.
  const std::optional<GrenmarkCacCatalogue> grenmark = grenmark_cac_catalogue();
  std::optional<OstvaldCatalog> ostvald;
  if (const auto* installed = ostvald::ostvald_catalog()) ostvald = ostvald_cac_catalog(*installed);
  std::optional<SorrelCacCatalog> sorrel;
  if (const auto* built = sorrel::sorrel_tables_if_built()) sorrel = sorrel_cac_catalog(*built);
  // The pointers refer to the local optionals above, which live past this call. The rows must be
  // added after the zone loop, where a later zone's table would replace the whole table and lose
  // them.
  add_optional_games_cac_rows({grenmark ? &*grenmark : nullptr, ostvald ? &*ostvald : nullptr,
                               sorrel ? &*sorrel : nullptr},
                              c.localized, c.string_tables);
  // The game chooser of the create-a-class popups names the games (an import's own text wins).
  for (const auto& [key, text] : {std::pair{"PESKAR_GAME_HARNAK", "Harnak"}, std::pair{"PESKAR_GAME_SORREL", "Sorrel"},
                                  std::pair{"PESKAR_GAME_GRENMARK", "Grenmark"},
                                  std::pair{"PESKAR_GAME_OSTVALD", "Ostvald"}})
    c.localized.try_emplace(key, text);
  // The program's own camo rows (the mastery camos, the custom camos and the reticle editor),
  // the per-weapon camo popups and the class menus' camo wiring.
  camos::build_camo_menus(c.menus, c.string_tables, c.localized);
  ui_patch_options_menus(c);
  return c;
}

bool ui_content_expected() {
  const auto install = drelk::drelk_install_dir();
  if (!install) return false;
  // Passing an error code makes a failed file lookup count as a missing file instead of throwing.
  std::error_code ec;
  for (const char* name : kUiZones)
    if (!std::filesystem::is_regular_file(drelk::drelk_map_fastfile_path(*install, name), ec)) return false;
  return true;
}

base::Result<UiContent> ui_content_load(bool single_player_menus) {
  const auto start = std::chrono::steady_clock::now();
  const auto install = TW_TRY(drelk::drelk_install_dir());
  // The list is built in a fixed order: the Tosvik install's archives, then each user map's, then
  // the base game's own.
  drelk::PathList archives;
  // This install is optional: if it is absent or its archives can't be listed, the load goes on
  // without them, whereas a failure to list the base game's archives ends it.
  if (auto sorrel = drelk::tosvik_install_dir())
    if (auto list = drelk::tosvik_list_main_archives(*sorrel)) archives.insert(archives.end(), list->begin(), list->end());
  for (const std::string& map : drelk::drelk_list_usermaps(install)) {
    auto list = drelk::drelk_list_usermap_archives(install, map);
    archives.insert(archives.end(), list.begin(), list.end());
  }
  auto main = TW_TRY(drelk::drelk_list_main_archives(install));
  archives.insert(archives.end(), main.begin(), main.end());
  auto set = TW_TRY(drelk::qzd_mount_archives(archives));

  std::vector<drelk::Zone> zones;
  for (const char* name : kUiZones) {
    drelk::Zone zone = TW_TRY(read_zone(install, name));
    // A zone that was read only in part is kept with whatever it holds, so menus may be absent
    // although the load succeeds.
    if (zone.stop_reason) spdlog::warn("{}: stopped early ({})", name, *zone.stop_reason);
    zones.push_back(std::move(zone));
  }
  std::optional<drelk::Zone> single_player;
  // A failed read is dropped without an error, leaving the multiplayer menus usable.
  if (single_player_menus)
    if (auto z = read_zone(install, kSinglePlayerZone)) single_player = std::move(*z);

  UiContent c = ui_content_from_zones(std::move(zones), std::move(single_player), std::move(set));
  // Measured after the merge, so the logged time covers mounting, reading and building the menus.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  spdlog::info("ui: {} menus, {} fonts, {} strings, {} tables, {} materials in {}", c.menus.size(), c.fonts.size(),
               c.localized.size(), c.string_tables.size(), c.materials.size(), duration_text(seconds));
  return c;
}

}  // namespace ui::assets
