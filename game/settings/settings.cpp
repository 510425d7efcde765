/*
 * Builds the constant tables behind the settings pages and holds the record's lookup and its one
 * write step. The rows come from table.inc, which is included twice: the first pass turns each
 * page into an array of entries, the second gathers those arrays into kPages. The lookups below
 * walk kPages and hand out pointers and spans into it, which stay valid for the whole program. Key
 * binding rows hold only an index into kActions, so their setting key and default input are
 * fetched from there.
 */
#include "game/settings/settings.hpp"

#include <array>

#include "base/ascii.hpp"

namespace settings {
namespace {

// Each action's setting key and default input. The position in this list is the action number a
// key binding row stores, so the two must come from the same build of the list. The numbers are
// looked up by name at compile time, so reordering needs no change to the rows.
constexpr std::array<BindingAction, 27> kActions = {{
    {"bind_forward", "KeyW"},        {"bind_back", "KeyS"},          {"bind_moveleft", "KeyA"},
    {"bind_moveright", "KeyD"},      {"bind_jump", "Space"},         {"bind_crouch", "KeyC"},
    {"bind_prone", "ControlLeft"},   {"bind_sprint", "ShiftLeft"},   {"bind_leanleft", "KeyQ"},
    {"bind_leanright", "KeyE"},      {"bind_attack", "Mouse1"},      {"bind_ads", "Mouse2"},
    {"bind_reload", "KeyR"},         {"bind_melee", "KeyV"},         {"bind_weapon1", "Digit1"},
    {"bind_weapon2", "Digit2"},      {"bind_frag", "KeyG"},          {"bind_smoke", "Digit4"},
    {"bind_actionslot3", "Digit3"},  {"bind_killstreak1", "Digit5"}, {"bind_killstreak2", "Digit6"},
    {"bind_killstreak3", "Digit7"},  {"bind_inspect", "KeyI"},       {"bind_activate", "KeyF"},
    {"bind_nightvision", "KeyN"},    {"bind_scores", "Tab"},         {"bind_thirdperson", "F5"},
}};

using K = EntryKind;
using O = ChoiceOption;

// Only a span of the options is kept, so they must be arrays that live as long as the entry, like
// the constants below.
constexpr SettingEntry choice(std::string_view key, std::string_view label, std::string_view def,
                              std::span<const ChoiceOption> options, std::string_view help) {
  SettingEntry e;
  e.kind = K::Choice;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.options = options;
  e.help = help;
  return e;
}
constexpr SettingEntry toggle(std::string_view key, std::string_view label, std::string_view def, std::string_view help) {
  SettingEntry e;
  e.kind = K::Toggle;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.help = help;
  return e;
}
// The default is a text like every stored setting, while the range and step are numbers.
constexpr SettingEntry slider(std::string_view key, std::string_view label, std::string_view def, float min, float max,
                              float step, std::uint8_t decimals, std::string_view unit, std::string_view help) {
  SettingEntry e;
  e.kind = K::Slider;
  e.key = key;
  e.label = label;
  e.default_text = def;
  e.min = min;
  e.max = max;
  e.step = step;
  e.decimals = decimals;
  e.unit = unit;
  e.help = help;
  return e;
}
constexpr std::string_view kBindHelp = "Select, then press a key or mouse button (Backspace clears, Escape cancels).";
// A key binding's row, by its action's setting key (one of kActions).
constexpr SettingEntry bind(std::string_view key, std::string_view label) {
  // Searches kActions for the key and keeps its index: "bind_jump" gives 4. Since the rows are
  // constexpr, reaching the throw stops the build, so a misspelt key can't get into the table.
  std::uint8_t action = 0;
  while (kActions[action].name != key)
    if (++action == kActions.size()) throw "a key binding names no action";  // refused at compile time
  // The entry's key and default_text are not filled in here; entry_setting_key and
  // bind_action_default find them through the action number.
  SettingEntry e;
  e.kind = K::KeyBinding;
  e.action = action;
  e.label = label;
  e.help = kBindHelp;
  return e;
}
constexpr SettingEntry folder(std::string_view key, std::uint8_t game, std::string_view label, std::string_view help) {
  SettingEntry e;
  e.kind = K::GameFolder;
  e.key = key;
  e.game = game;
  e.label = label;
  e.help = help;
  return e;
}

// In the option lists the label shown comes first and the text stored in the record second.
// Readers compare the stored text, so changing it also means changing them, while a label can
// change freely.
constexpr O kPresetOptions[] = {{"Low", "low"}, {"Medium", "medium"}, {"High", "high"}, {"Ultra", "ultra"}, {"Custom", "custom"}};
constexpr O kDisplayModes[] = {{"Windowed", "windowed"}, {"Borderless", "borderless"}, {"Fullscreen", "fullscreen"}};
// The stored monitor numbers count from 0, one less than the label: "Monitor 1" stores "0".
constexpr O kMonitors[] = {{"Current", "current"}, {"Primary", "primary"}, {"Monitor 1", "0"},
                           {"Monitor 2", "1"},     {"Monitor 3", "2"},       {"Monitor 4", "3"}};
// "desktop" holds no 'x', so parse_resolution returns no size for it, while "1280x720" gives the
// pair 1280 and 720.
constexpr O kResolutions[] = {{"Desktop", "desktop"},     {"1280x720", "1280x720"},   {"1366x768", "1366x768"},
                              {"1600x900", "1600x900"},   {"1920x1080", "1920x1080"}, {"2560x1440", "2560x1440"},
                              {"3440x1440", "3440x1440"}, {"3840x2160", "3840x2160"}};
constexpr O kUpscalers[] = {{"Off", "off"}, {"Quality", "quality"}, {"Balanced", "balanced"}, {"Performance", "performance"}};
// "Unlimited" is stored as "0", so code reading the number must treat 0 as no limit and not as a
// rate.
constexpr O kMaxFps[] = {{"30", "30"},   {"60", "60"},   {"90", "90"},   {"120", "120"},
                         {"144", "144"}, {"165", "165"}, {"240", "240"}, {"Unlimited", "0"}};
constexpr O kAdsFov[] = {{"Affected", "affected"}, {"Independent", "independent"}};
constexpr O kTonemaps[] = {{"Natural", "agx"}, {"Rich", "aces"}};
constexpr O kLighting[] = {{"Baked", "baked"}, {"Ray Traced Low", "rt_low"}, {"Ray Traced High", "rt_high"}};
constexpr O kLightmaps[] = {{"Original", "original"}, {"Rebaked", "rebaked"}, {"Live (experimental)", "live"}};
constexpr O kOffOn[] = {{"Off", "off"}, {"On", "on"}};
constexpr O kPerfOverlay[] = {{"Off", "0"}, {"FPS", "1"}, {"FPS and Frame Time", "2"}};

constexpr O kShadows[] = {{"Off", "off"}, {"Low", "low"}, {"Medium", "medium"}, {"High", "high"}, {"Ultra", "ultra"}};
constexpr O kAa[] = {{"Off", "off"}, {"FXAA", "fxaa"}, {"SMAA", "smaa"}, {"SMAA High", "smaa_high"}, {"TAA", "taa"}};
constexpr O kVolumetric[] = {{"Off", "off"}, {"Low", "low"}, {"High", "high"}};
constexpr O kSky[] = {{"Classic", "classic"}, {"Dynamic", "dynamic"}};
// texture_filter_of maps "bilinear" to 0 and "trilinear" to 1, and parses the other texts as
// numbers, so "16" gives 16.
constexpr O kTexFilter[] = {{"Bilinear", "bilinear"}, {"Trilinear", "trilinear"}, {"Anisotropic 4x", "4"},
                            {"Anisotropic 8x", "8"},   {"Anisotropic 16x", "16"}};
constexpr O kDrawDistance[] = {{"Near", "near"}, {"Medium", "medium"}, {"Far", "far"}};
constexpr O kLowMediumHigh[] = {{"Low", "low"}, {"Medium", "medium"}, {"High", "high"}};
constexpr O kOnOffDigits[] = {{"On", "1"}, {"Off", "0"}};
constexpr O kCorpses[] = {{"Tiny", "2"}, {"Small", "4"}, {"Medium", "8"}, {"Large", "16"}};

constexpr O kMinimap[] = {{"Rotating", "1"}, {"North Up", "0"}};
constexpr O kScopes[] = {{"Classic", "classic"}, {"Lens", "lens"}, {"3D", "3d"}};
constexpr O kModernClassic[] = {{"Modern", "modern"}, {"Classic", "classic"}};
constexpr O kVmLighting[] = {{"World", "world"}, {"Classic", "classic"}};
// The stored texts are mixed: "High" is "1", but "Low" is the word "low", which does not read as a
// number.
constexpr O kAutoLean[] = {{"Off", "0"}, {"Low", "low"}, {"High", "1"}};
constexpr O kGunPosition[] = {{"Far", "far"}, {"Standard", "standard"}, {"Close", "close"}};

constexpr O kRawOnly[] = {{"On", "1"}};

constexpr O kToggleHold[] = {{"Toggle", "toggle"}, {"Hold", "hold"}};
// Stores the same texts as kToggleHold, listed in the opposite order.
constexpr O kHoldToggle[] = {{"Hold", "hold"}, {"Toggle", "toggle"}};

constexpr O kPadLayouts[] = {{"Default", "default"}, {"Tactical", "tactical"}};
constexpr O kGlyphs[] = {{"Automatic", "auto"}, {"Xbox", "xbox"}, {"PlayStation", "ps"}};

// The pages' rows, then the pages, from the settings table.
#define TW_ROW_DATA(...) __VA_ARGS__
// First pass: a page opens an array, its rows become the elements and the page's end closes it.
#define TW_SETTINGS_PAGE(array, id, title) constexpr SettingEntry array[] = {
#define TW_SETTINGS_PAGE_END };
// The row data arrives in parentheses so that its commas pass as one macro argument; TW_ROW_DATA
// takes the parentheses off again.
#define TW_SETTINGS_FOLDER(key, data) folder(key, TW_ROW_DATA data),
// The kind is itself the name of a builder above, so a row of kind toggle becomes a call to
// toggle(key, ...). A new kind needs a builder of that name here and a matching TW_FIELD_IF_ macro
// in record.cpp.
#define TW_SETTING(key, kind, data, member, type, before_read, reader) kind(key, TW_ROW_DATA data),
// A further field read from the preceding setting's text; it adds no row of its own.
#define TW_SETTING_ALSO(member, type, before_read, reader)
#define TW_PAD_SETTING(key, kind, data, member, type, before_read, reader) kind(key, TW_ROW_DATA data),
#include "game/settings/table.inc"

// Second pass: only the page headers produce anything, each taking the array that the first pass
// defined under the same name.
#define TW_SETTINGS_PAGE(array, id, title) SettingsPage{id, title, array},
#define TW_SETTINGS_PAGE_END
#define TW_SETTINGS_FOLDER(key, data)
#define TW_SETTING(key, kind, data, member, type, before_read, reader)
#define TW_SETTING_ALSO(member, type, before_read, reader)
#define TW_PAD_SETTING(key, kind, data, member, type, before_read, reader)
constexpr SettingsPage kPages[] = {
#include "game/settings/table.inc"
};
#undef TW_ROW_DATA

}  // namespace

// Matches the name exactly, and apply_set stores names in lower case, so pass a lower-case name.
// Null means the setting is missing, which differs from a stored empty text. The pointer leads
// into the record, so don't hold it across changes.
const std::string* Settings::find(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

// Returns true when the record changed. Only the stored texts are touched: the typed fields keep
// their old values until read_typed runs. The value is stored as given, without checking it
// against the row's options or range.
bool apply_set(Settings& s, const Set& set) {
  std::string name = base::to_ascii_lower(set.name);
  auto it = s.values.find(name);
  // A name not stored before counts as a change even when its value is empty.
  if (it == s.values.end()) {
    s.values.emplace(std::move(name), set.value);
    return true;
  }
  if (it->second == set.value) return false;
  it->second = set.value;
  return true;
}

std::span<const SettingsPage> settings_pages() { return kPages; }
std::span<const BindingAction> binding_action_names() { return kActions; }

// The setting key of any row, whichever way its kind keeps it; empty for an action number past the
// end of kActions.
std::string_view entry_setting_key(const SettingEntry& entry) {
  if (entry.kind != EntryKind::KeyBinding) return entry.key;
  return entry.action < kActions.size() ? kActions[entry.action].name : std::string_view{};
}

// Ignores ASCII case and returns the first match in page order, so a key listed on two pages finds
// the earlier row.
const SettingEntry* setting_name_table_find(std::string_view name) {
  for (const auto& page : kPages)
    for (const auto& entry : page.entries)
      if (base::iequals(entry_setting_key(entry), name)) return &entry;
  return nullptr;
}

// Finds the page by the entry's address and not by its key, so pass a pointer taken from these
// tables; a copied entry belongs to no page.
const SettingsPage* page_of_entry(const SettingEntry* entry) {
  for (const auto& page : kPages)
    if (!page.entries.empty() && entry >= page.entries.data() && entry < page.entries.data() + page.entries.size())
      return &page;
  return nullptr;
}

bool is_controls_page(std::string_view id) {
  return id == "controls_multi" || id == "options_shoot" || id == "options_look" || id == "options_move" ||
         id == "options_misc";
}

// Action 4 gives "Space"; 27 and above give an empty text.
std::string_view bind_action_default(std::uint8_t action) {
  return action < kActions.size() ? kActions[action].default_text : std::string_view{};
}

// The four texts of a row are for Low, Medium, High and Ultra, in that order; Custom has no
// column. They are stored texts, so they must match what the option lists above store. High and
// Ultra differ only in r_shadows.
const std::array<QualityPresetRow, 8> QUALITY_PRESETS = {{
    {"r_shadows", {"low", "medium", "high", "ultra"}},
    {"r_propshadows", {"0", "0", "1", "1"}},
    {"r_ssao", {"0", "0", "1", "1"}},
    {"r_aa", {"fxaa", "smaa", "smaa_high", "smaa_high"}},
    {"r_bloom", {"0", "1", "1", "1"}},
    {"r_texfilter", {"trilinear", "4", "16", "16"}},
    {"r_drawdistance", {"near", "medium", "far", "far"}},
    {"fx_density", {"low", "medium", "high", "high"}},
}};

}  // namespace settings
