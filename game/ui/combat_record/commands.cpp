/*
 * Turns "combat..." script commands into changes of settings, menus and the emblem being edited.
 * combat_command picks a branch by the command's word; navigation branches write their cr_
 * settings first and then reopen the menu, so it starts from the new values. Names pass through
 * drafts and are cleaned before they reach the tarnwick_ settings. Emblem edits stay in
 * ClassEditor, where each change pushes the old grid onto the undo list, until a save command
 * writes them out as text. The lookup and cleaning helpers are shared with the drawing code, so
 * both sides agree on what is unlocked or selected.
 */
#include "game/ui/combat_record/commands.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/gunmodel/text_filters.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/menu.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

// The first card is the fallback of selected_calling_card, so it must stay first and keep
// threshold 0, which counts as unlocked even when its stat was never stored. Thresholds are in the
// stat's own unit: 3600 seconds for the one-hour card, and 24 for level 25 because that stat
// counts from zero.
constexpr CallingCard kCards[] = {
    {"standard", "Standard Issue", "Ready for duty", "ui_camoskin_brock", 2303, 0},
    {"first_blood", "First Blood", "25 career kills", "ui_camoskin_bwmrpt", 2303, 25},
    {"sharpshooter", "Sharpshooter", "50 headshots", "ui_camoskin_bshdwl", 2308, 50},
    {"veteran", "Veteran", "1 hour of match time", "ui_camoskin_cmdtgr", 2314, 3600},
    {"victor", "Victor", "10 match wins", "ui_camoskin_stagger", 2316, 10},
    {"commander", "Field Commander", "Reach level 25", "ui_camoskin_gold", 2350, 24},
};

// Entry 0 is fully transparent and the other fifteen are opaque. Sixteen entries match the range
// of one hexadecimal digit, which is how a cell is stored.
constexpr std::array<std::array<float, 4>, 16> kPalette = {{
    {0, 0, 0, 0},          {0.95f, 0.95f, 0.92f, 1}, {0.09f, 0.1f, 0.12f, 1}, {0.44f, 0.47f, 0.5f, 1},
    {0.8f, 0.18f, 0.16f, 1}, {0.95f, 0.44f, 0.16f, 1}, {0.91f, 0.73f, 0.33f, 1}, {0.37f, 0.54f, 0.3f, 1},
    {0.13f, 0.35f, 0.25f, 1}, {0.2f, 0.7f, 0.64f, 1},  {0.2f, 0.52f, 0.79f, 1},  {0.16f, 0.26f, 0.52f, 1},
    {0.49f, 0.31f, 0.67f, 1}, {0.86f, 0.39f, 0.62f, 1}, {0.43f, 0.3f, 0.21f, 1},  {0.7f, 0.6f, 0.45f, 1},
}};

// Accepts digits with an optional leading "+", so "-1", "" and "+" alone give nothing. The limit
// of 19 digits keeps the value below the 64-bit maximum, so the parse can't overflow; leading
// zeros count towards the limit.
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.size() > 19) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return base::parse_u64(s);
}

// A missing argument reads as an empty string, so branches can test it without checking the token
// count first.
std::string arg(std::span<const std::string> t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }
bool backwards(std::span<const std::string> t) { return arg(t, 1) == "-1"; }

void open_combat_record(MenuRecords state) {
  menu_close(state, "combat_record");
  menu_open(state, "combat_record");
}

// Refills both drafts from the applied settings, which discards typing that was not applied.
// "Player" stands in only when the name setting is absent.
void combat_apply_identity(MenuCore& core, StatsStore& stats) {
  auto name = stats.dvars.find("tarnwick_player_name");
  auto clan = stats.dvars.find("tarnwick_clan_tag");
  std::string n = sanitize_name_text(name == stats.dvars.end() ? "Player" : name->second, 16);
  dvar_set(core, stats, "cr_name_draft", n);
  dvar_set(core, stats, "cr_clan_draft", sanitize_name_text(clan == stats.dvars.end() ? "" : clan->second, 4));
}

// The result is dropped on purpose of the cast: a command carries on the same way whether or not
// the write succeeded.
void save(StatsStore& stats) { (void)stats_save_if_dirty(stats); }

}  // namespace

std::span<const CallingCard> calling_cards() { return kCards; }

std::span<const std::array<float, 4>, 16> emblem_palette() { return kPalette; }

std::size_t selected_calling_card(const StatsStore& stats) {
  auto it = stats.dvars.find("tarnwick_calling_card");
  if (it == stats.dvars.end()) return 0;
  // The subtraction below is valid because the lookup returns a pointer into the very span it was
  // given, here kCards.
  const CallingCard* card = calling_card_find_unlocked(kCards, it->second, stats);
  return card ? static_cast<std::size_t>(card - kCards) : 0;
}

// The first card with the key decides the result. A stat that was never stored unlocks only cards
// with a threshold of zero or less. The returned pointer refers into `cards` and lives as long as
// that array.
const CallingCard* calling_card_find_unlocked(std::span<const CallingCard> cards, std::string_view key,
                                              const StatsStore& stats) {
  for (const CallingCard& c : cards) {
    if (c.key != key) continue;
    auto it = stats.stats.find(c.stat);
    const bool unlocked = it != stats.stats.end() ? it->second >= c.threshold : c.threshold <= 0;
    return unlocked ? &c : nullptr;
  }
  return nullptr;
}

// All or nothing: a wrong length or a single bad character rejects the whole text. Both letter
// cases are read, so "c" and "C" give 12. Character i is the cell in row i / 16, column i % 16;
// character 35 is row 2, column 3.
std::optional<Emblem> emblem_from_hex(std::string_view text) {
  if (text.size() != 256) return std::nullopt;
  Emblem out{};
  for (std::size_t i = 0; i < 256; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') out[i] = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f') out[i] = static_cast<std::uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') out[i] = static_cast<std::uint8_t>(c - 'A' + 10);
    else return std::nullopt;
  }
  return out;
}

std::string emblem_to_hex(const Emblem& cells) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(256);
  // Clamping to 15 keeps the index inside kDigits and each cell at one digit, so the text has the
  // length emblem_from_hex demands.
  for (std::uint8_t c : cells) out += kDigits[std::min<std::uint8_t>(c, 15)];
  return out;
}

// Must be called before the grid changes, since it stores the current one. At 32 steps the oldest
// is dropped to make room.
void emblem_push_undo(ClassEditor& class_editor) {
  if (class_editor.emblem_undo.size() >= 32) class_editor.emblem_undo.erase(class_editor.emblem_undo.begin());
  class_editor.emblem_undo.push_back(class_editor.emblem);
}

void emblem_paint_cell(ClassEditor& class_editor, std::uint64_t cell) {
  // The range test comes first because it guards the array access beside it. Painting a cell with
  // its own colour returns early and so uses up no undo step.
  if (cell > 255 || class_editor.emblem[cell] == class_editor.emblem_colour) return;
  emblem_push_undo(class_editor);
  class_editor.emblem[cell] = class_editor.emblem_colour;
}

// Cleans the settings again on reading, so the limits hold whatever was stored. Name "Ann" with
// tag "ab" gives "[ab] Ann"; the longest result is 4 + 3 + 16 = 23 characters.
std::string player_identity(const StatsStore& stats) {
  auto setting = [&](const char* key) -> std::string {
    auto it = stats.dvars.find(key);
    return it == stats.dvars.end() ? std::string() : it->second;
  };
  std::string name = sanitize_name_text(setting("tarnwick_player_name"), 16);
  if (name.empty()) name = "Player";
  const std::string tag = sanitize_name_text(setting("tarnwick_clan_tag"), 4);
  return tag.empty() ? name : "[" + tag + "] " + name;
}

std::string sanitize_name_text(std::string_view text, std::size_t max) {
  // The length limit applies before the trim, so leading blanks use up part of `max`: "   Ann"
  // with a limit of 4 is cut to "   A" and becomes "A". Blanks inside the text stay.
  const std::string out = gunmodel::camo_name_filter(text, max);
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> statstable_weapons(const UiContent& content) {
  std::vector<std::string> out = statstable_weapons_in_table_order(content);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> statstable_weapons_in_table_order(const UiContent& content) {
  std::vector<std::string> out;
  auto it = content.string_tables.find("mp/statstable.csv");
  // Cell 4 is read below, so a table with fewer than five columns yields an empty list.
  if (it == content.string_tables.end() || it->second.column_count < 5) return out;
  const StringTable& t = it->second;
  auto valid = [](const std::string& n) {
    return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_';
    });
  };
  // Weapon rows: cell 2 "weapon_..." (longer than 6 characters), the weapon's name in cell 4.
  for (std::uint64_t r = 0; r < t.row_count; ++r) {
    const std::string* kind = t.cell(r, 2);
    const std::string* key = t.cell(r, 4);
    // The linear search keeps the first row's position for a repeated name, which a sort or a set
    // would lose. Names with capitals or hyphens are skipped.
    if (kind && key && kind->size() > 6 && kind->starts_with("weapon_") && valid(*key) &&
        std::find(out.begin(), out.end(), *key) == out.end())
      out.push_back(*key);
  }
  return out;
}

// Only the command word is lower-cased; arguments are compared as given. An unknown word does
// nothing, and a rejected argument returns before any setting is written.
void combat_command(MenuRecords state, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  if (word == "combatopen") {
    dvar_set(state.core, state.stats, "cr_tab", "0");
    dvar_set(state.core, state.stats, "cr_page", "0");
    dvar_set(state.core, state.stats, "cr_filter", "0");
    dvar_set(state.core, state.stats, "cr_weapon", "");
    combat_apply_identity(state.core, state.stats);
    menu_open(state, "combat_record");
  } else if (word == "combatback") {
    menu_close(state, "combat_record");
  } else if (word == "combattab") {
    auto n = unsigned_number(arg(t, 1));
    // A missing or malformed number and one outside tabs 0 to 4 leave the current tab alone. What
    // gets stored is the argument's text, not the parsed number.
    if (!n || *n >= 5) return;
    dvar_set(state.core, state.stats, "cr_tab", arg(t, 1));
    dvar_set(state.core, state.stats, "cr_page", "0");
    if (arg(t, 1) == "3") combat_apply_identity(state.core, state.stats);
    open_combat_record(state);
  } else if (word == "combatfilter") {
    auto n = unsigned_number(arg(t, 1));
    if (!n || *n >= 4) return;
    dvar_set(state.core, state.stats, "cr_filter", arg(t, 1));
    dvar_set(state.core, state.stats, "cr_page", "0");
    open_combat_record(state);
  } else if (word == "combatpage") {
    const bool weapons_tab = dvar_get(state.core, "cr_tab") == "1";
    // The count and page size must match what the tab draws: six weapons or five challenges a
    // page. Tabs other than "1" are counted as challenges.
    const std::uint64_t count =
        weapons_tab ? statstable_weapons(*state.content.content).size()
                    : combat_record_weapon_list(state.core, state.content.content,
                                                challenges::load_challenge_tables(*state.content.content))
                          .size();
    const std::uint64_t size = weapons_tab ? 6 : 5;
    // Rounds up: 13 weapons at six a page make 3 pages. The minimum of 1 keeps the modulus below
    // from dividing by zero on an empty list.
    const std::uint64_t pages = std::max<std::uint64_t>(1, (count + size - 1) / size);
    const std::uint64_t current = combat_record_page(state.core, count, size);
    // Adding pages - 1 steps back without going below zero in unsigned arithmetic: from page 0 of
    // 3, (0 + 2) % 3 = 2.
    const std::uint64_t next = backwards(t) ? (current + pages - 1) % pages : (current + 1) % pages;
    dvar_set(state.core, state.stats, "cr_page", std::to_string(next));
    open_combat_record(state);
  } else if (word == "combatweapon") {
    const std::string w = arg(t, 1);
    if (w == "all") {
      dvar_set(state.core, state.stats, "cr_weapon", "");
    } else {
      const auto weapons = statstable_weapons(*state.content.content);
      if (std::find(weapons.begin(), weapons.end(), w) == weapons.end()) return;
      dvar_set(state.core, state.stats, "cr_weapon", w);
    }
    // Choosing a weapon leads to its challenges, with filter and page reset because they belonged
    // to the previous list.
    dvar_set(state.core, state.stats, "cr_tab", "2");
    dvar_set(state.core, state.stats, "cr_filter", "0");
    dvar_set(state.core, state.stats, "cr_page", "0");
    open_combat_record(state);
  } else if (word == "combatcycleweapon") {
    // All weapons first, then the table's weapons in row order.
    std::vector<std::string> list{""};
    for (auto& w : statstable_weapons_in_table_order(*state.content.content)) list.push_back(std::move(w));
    const std::size_t cur = combat_selected_weapon_index(list, state.core).value_or(0);
    const std::size_t next = backwards(t) ? (cur + list.size() - 1) % list.size() : (cur + 1) % list.size();
    dvar_set(state.core, state.stats, "cr_weapon", list[next]);
    dvar_set(state.core, state.stats, "cr_page", "0");
    open_combat_record(state);
  } else if (word == "combatapplyidentity") {
    std::string name = sanitize_name_text(dvar_get(state.core, "cr_name_draft"), 16);
    if (name.empty()) name = "Player";
    dvar_set(state.core, state.stats, "tarnwick_player_name", name);
    dvar_set(state.core, state.stats, "tarnwick_clan_tag",
             sanitize_name_text(dvar_get(state.core, "cr_clan_draft"), 4));
    // Runs after the settings are written, so the drafts show the cleaned text that was really
    // applied.
    combat_apply_identity(state.core, state.stats);
    state.core.edit_menu.reset();
    save(state.stats);
  } else if (word == "combatcard") {
    if (t.size() < 2) return;
    // An unknown or locked card changes nothing and leaves the equipped one in place.
    if (const CallingCard* card = calling_card_find_unlocked(calling_cards(), t[1], state.stats)) {
      dvar_set(state.core, state.stats, "tarnwick_calling_card", card->key);
      save(state.stats);
      open_combat_record(state);
    }
  } else if (word == "combateditemblem") {
    auto stored = state.stats.dvars.find("tarnwick_emblem");
    std::optional<Emblem> e;
    if (stored != state.stats.dvars.end()) e = emblem_from_hex(stored->second);
    // A missing or malformed stored emblem opens as the chevron. Clearing the undo list keeps undo
    // from reaching pictures of an earlier editing session.
    state.class_editor.emblem = e ? *e : emblem_chevron();
    state.class_editor.emblem_undo.clear();
    menu_open(state, "combat_emblem");
  } else if (word == "combatpixel") {
    if (auto cell = unsigned_number(arg(t, 1))) emblem_paint_cell(state.class_editor, *cell);
  } else if (word == "combatcolor") {
    // Values from 16 up are ignored, so the paint colour always fits the palette and one digit.
    if (auto n = unsigned_number(arg(t, 1)); n && *n < 16)
      state.class_editor.emblem_colour = static_cast<std::uint8_t>(*n);
  } else if (word == "combatclear") {
    emblem_push_undo(state.class_editor);
    state.class_editor.emblem.fill(0);
  } else if (word == "combatresetemblem") {
    emblem_push_undo(state.class_editor);
    state.class_editor.emblem = emblem_chevron();
  } else if (word == "combatundo") {
    // The current grid is replaced without being kept, so an undone change can't be redone.
    if (!state.class_editor.emblem_undo.empty()) {
      state.class_editor.emblem = state.class_editor.emblem_undo.back();
      state.class_editor.emblem_undo.pop_back();
    }
  } else if (word == "combatsaveemblem") {
    // The only place where the edited grid reaches the settings. Cancelling just closes the menu,
    // and the next combateditemblem reloads the stored picture.
    dvar_set(state.core, state.stats, "tarnwick_emblem", emblem_to_hex(state.class_editor.emblem));
    save(state.stats);
    menu_close(state, "combat_emblem");
  } else if (word == "combatcancelemblem") {
    menu_close(state, "combat_emblem");
  }
}

}  // namespace ui::combat_record
