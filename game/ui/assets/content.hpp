#pragma once
// The menus' content: the multiplayer UI zones of the base game read from its
// install (with the archives holding their images) and gathered into one
// record of menus, fonts, localized texts, string tables, sound aliases and
// a material index.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/record_set.hpp"

namespace ui::assets {

// The UI zones read from the install, in load order.
inline constexpr const char* kUiZones[] = {"code_post_gfx_mp", "localized_code_post_gfx_mp", "ui_mp"};
// The single-player menu zone, read only with the test-features switch.
inline constexpr const char* kSinglePlayerZone = "ui";

// Reads the install's UI zones and archives. The error is the first failure
// met (install, archives or one of the three multiplayer zones). With
// `single_player` (the app's test features) the campaign's menu zone is read
// too, when the install has it.
base::Result<UiContent> ui_content_load(bool single_player);
// Whether the install holds the three multiplayer UI zones, so that a read
// of the menus is expected to give them (a look at the files, no read).
bool ui_content_expected();

// The record built from zones already read: `zones` are the multiplayer
// zones in order, `single_player` the optional "ui" zone (appended last; its
// menus go under "sp:<name>", its texts only where the key is still absent,
// its fonts and tables are dropped).
UiContent ui_content_from_zones(std::vector<drelk::Zone> zones, std::optional<drelk::Zone> single_player,
                                std::shared_ptr<const drelk::QzdArchiveSet> archives);

struct GrenmarkCacCatalogue;
struct OstvaldCatalog;
struct SorrelCacCatalog;
// The optional games' create-a-class catalogues; null for a game not installed.
struct OptionalCacCatalogues {
  const GrenmarkCacCatalogue* grenmark = nullptr;
  const OstvaldCatalog* ostvald = nullptr;
  const SorrelCacCatalog* sorrel = nullptr;
};
// Appends the optional games' rows and texts to the create-a-class tables,
// Grenmark's, then Ostvald's, then Sorrel's: of attachments two games bring
// under one name, the first game's row stays and the later one is left out.
void add_optional_games_cac_rows(const OptionalCacCatalogues& catalogues,
                                 std::unordered_map<std::string, std::string>& strings,
                                 std::unordered_map<std::string, StringTable>& tables);

// The options menus rebuilt on the settings pages, then in "options_graphics"
// every "r_lighting" choice item loses its second choice (Baked and the
// high ray-traced lighting are left).
void ui_patch_options_menus(UiContent& content);

// "1.5s", "12ms", "3µs", "800ns": a duration as the load log line writes it.
std::string duration_text(double seconds);

}  // namespace ui::assets
