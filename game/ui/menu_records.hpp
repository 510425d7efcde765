#pragma once
// The menus' small records: the open-menu stack's entries, the settings
// pages' entries, the emblem grid, the figure previews, a split-screen
// player's own part of the menus and the app's start switches.
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/ui/stats.hpp"

// The zone reader's types the menus' records and interfaces name; their
// definitions come with the zone reader's headers where they are used.
namespace drelk::zone::generic {
struct Font;
struct Item;
struct Menu;
struct Rect;
struct StringTable;
}  // namespace drelk::zone::generic

namespace ui::frontend {
struct FontAtlases;
}

namespace ui {

using drelk::zone::generic::Menu;
using drelk::zone::generic::StringTable;

// One entry of the open-menu stack.
struct OpenMenu {
  std::string name;                // lower-cased
  std::vector<bool> item_visible;  // one per item
  std::vector<std::optional<std::pair<std::int64_t, std::string>>> item_slots;  // attachment choices
  std::shared_ptr<const Menu> menu;
  // The menu's own script started the text entry (a rename dialog opening
  // with the name in its field): the text stands selected, and the first key
  // typed replaces it (Backspace clears it).
  bool edit_selected = false;
};

// A settings page entry: its kind, setting key and default text; sliders
// also carry their decimals and unit, key bindings their action's index.
enum class SettingKind : std::uint8_t { Toggle = 0, Choice = 1, Slider = 2, KeyBinding = 3, GameFolder = 4 };
struct SettingDefault {
  std::string key, default_text;
  SettingKind kind = SettingKind::Toggle;
  std::uint32_t decimals = 0;
  std::string unit;
  std::uint8_t binding = 0;
  float min = 0, max = 1, step = 0.1f;  // sliders
  std::vector<std::string> choices;     // choices: the values in order
  std::vector<std::string> labels;      // choices: the texts shown, in the same order
  std::string page;                     // the page's id; empty for a binding no page shows
  std::uint8_t game = 0;                // game folders: 0 Harnak, 1 Grenmark, 2 Sorrel, 3 Ostvald
};

// The emblem editor's grid: 16 x 16 palette indices, row by row from the top.
using Emblem = std::array<std::uint8_t, 256>;
// Two V shapes in colour 6: the default emblem.
Emblem emblem_chevron();

// The 3-D figure previews menus show, turned by mouse drags and the pad's right stick.
struct FigureEntry {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
  bool shown = false;
  std::uint32_t id = 0;
  float yaw = 0, pitch = 0;  // radians
};
struct Figures {
  std::vector<FigureEntry> entries;
  bool dragging = false;
  std::uint32_t drag_id = 0;
  float last_x = 0, last_y = 0;
  std::optional<std::uint32_t> pad_rotated;
};

// A local player's own part of the UI state in split screen, exchanged with
// the active part by ensure_local_player_ui.
struct LocalPlayerUi {
  std::vector<OpenMenu> open;
  std::optional<std::string> focus_menu, edit_menu;
  std::uint64_t focus_item = 0, edit_item = 0;
  // The player's profile's stats; none shares the main player's.
  std::optional<StatsStore> stats;
  std::unordered_map<std::string, std::string> settings;  // a copy taken when the context was made
  bool chose_axis = false;                                // the player's team: OpFor
  std::optional<std::uint8_t> team_choice;
  // Kept across frames by the split-screen menus, never exchanged.
  std::optional<std::string> last_top_menu;
  std::unordered_map<std::string, std::uint64_t> remembered_focus;
};

// Resource: the menus' start switches, read when the UI plugin is built so
// that each app has its own; the UI's start copies them into the menus'
// core (MenuCore::switches), where the menus and painters read them.
struct UiSwitches {
  bool test_features = false;         // TARNWICK_TESTFEATURES is "1": the campaign entries, the third-person mode
  std::optional<std::string> uinext;  // TARNWICK_UINEXT: set and not empty, the new style whatever the setting
  bool reveal_test = false;           // TARNWICK_REVEALTEST: the drops page plays its test reveal
};

// When the new-style screens were last built (milliseconds since the state
// was made), for their open animations.
struct NextOpenTimes {
  std::int64_t home = INT64_MIN, cac_select = INT64_MIN, cac_edit = INT64_MIN, campaign = INT64_MIN, picker = INT64_MIN;
  std::int64_t lobby = INT64_MIN, character = INT64_MIN, camo_edit = INT64_MIN;
};

// The app's front-end font atlases (a resource of the UI plugin) while a
// system that paints has lent them (next::LentFonts): the painters' text
// calls measure with them and ask for the sizes they miss. None outside
// such a system; the text then takes the bitmap fonts. A copy or a moved
// state starts with none: the lender puts back only its own.
struct FontsLent {
  frontend::FontAtlases* fonts = nullptr;
  FontsLent() = default;
  FontsLent(const FontsLent&) {}
  FontsLent& operator=(const FontsLent&) { return *this; }
};

}  // namespace ui
