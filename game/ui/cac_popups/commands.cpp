/*
 * Each command word becomes changes to class stats and to the stack of open menus. The
 * game-specific entry points share one path, in which a GameId selects the content, the key format
 * and the word prefix, and the rest of the word selects the action. A chosen game leads to a group
 * list or straight to a pistol list, a group to its weapons, and a weapon to an attachment or camo
 * popup. The next menu's key carries p and the slot stat, so no selection is kept here between
 * commands. Stat changes go through stat_write, which marks the store as changed.
 */
#include "game/ui/cac_popups/commands.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac_popups/keys.hpp"
#include "game/ui/cac_popups/popups.hpp"
#include "game/ui/main_menu.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::cac_popups {
namespace {

std::string arg(std::span<const std::string> tokens, std::size_t i) {
  return i < tokens.size() ? tokens[i] : std::string{};
}
// Absent and unparsable arguments both give 0, so a caller can't tell them from a typed 0.
std::int32_t number(std::span<const std::string> tokens, std::size_t i) {
  return base::parse_i32(arg(tokens, i)).value_or(0);
}

// A stat seen for the first time counts as a change even when its value is 0. Rewriting an equal
// value leaves the flag as it was, so an earlier unsaved change stays marked.
void stat_write(StatsStore& stats, std::int32_t index, std::int32_t value) {
  auto [it, added] = stats.stats.try_emplace(index, value);
  if (added || it->second != value) stats.changed = true;
  it->second = value;
}

// The class's camo stat, its tens plus 9; none for the last slots of the
// 32-bit range, whose camo stat would lie beyond it.
std::optional<std::int32_t> class_camo_stat(std::int32_t s) {
  // Integer division drops the last digit, so stats 201 and 203 both give 209. The sum is made in
  // 64 bits because 2147483647 would give 2147483649, past the 32-bit limit.
  const std::int64_t c = static_cast<std::int64_t>(s) / 10 * 10 + 9;
  if (c > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(c);
}

enum class GameId { Grenmark, Ostvald, Sorrel };

std::string key_of(GameId g, std::string_view kind, std::string_view p, std::int32_t s, std::string_view tail) {
  switch (g) {
    case GameId::Grenmark: return cac_item_key_format(kind, p, s, tail);
    case GameId::Ostvald: return ui_pipe_key(kind, p, s, tail);
    case GameId::Sorrel: break;
  }
  return cac_tosvik_key_format(kind, p, s, tail);
}

// The reference points into c, so the caller must keep the contents in a variable for as long as
// it uses the result.
const std::optional<CacGameContent>& content_of(GameId g, const CacContents& c) {
  return g == GameId::Grenmark ? c.grenmark : g == GameId::Ostvald ? c.ostvald : c.sorrel;
}

std::string_view game_prefix(GameId g) {
  return g == GameId::Grenmark ? "peskar" : g == GameId::Ostvald ? "ulkor" : "tosvik";
}

// "<game>List p S group": the group's label shown and its weapon list opened.
void list_command(MenuRecords state, GameId g, std::span<const std::string> tokens) {
  const std::string p = arg(tokens, 1);
  const std::int32_t s = number(tokens, 2);
  const std::string group = arg(tokens, 3);
  // The index lookups differ in how they report an unknown group: two give an empty optional,
  // while weapon_class_index gives a plain number of which only 0 to 5 are accepted here.
  const std::optional<std::uint8_t> index = g == GameId::Grenmark ? peskar_class_index(group)
                                            : g == GameId::Sorrel ? tosvik_class_index(group)
                                            : weapon_class_index(group) <= 5
                                                ? std::optional<std::uint8_t>(weapon_class_index(group))
                                                : std::nullopt;
  if (!index) return;
  const CacGroup* record = cac_group(game_prefix(g), *index);
  if (!record) return;
  dvar_set(state.core, state.stats, "ui_weapon_class_selected", record->label);
  // The key is built from the record's own name, not from the typed group, so it keeps the table's
  // spelling.
  menu_open(state, key_of(g, "list", p, s, record->name));
}

// "<game>Pick p S id": the weapon into the slot, the popups closed and the next one opened.
void pick_command(MenuRecords state, GameId g, std::span<const std::string> tokens) {
  const std::string p = arg(tokens, 1);
  const std::int32_t s = number(tokens, 2);
  const std::int32_t id = number(tokens, 3);
  // This local copy owns the weapon found below; the pointer would dangle if the contents were
  // used as a temporary.
  const CacContents contents = cac_contents();
  const auto& content = content_of(g, contents);
  if (!content) return;
  const CacWeapon* weapon = cac_weapon_by_id(*content, id);
  // The slot's derived stats reach 4000 above it.
  if (!weapon || s > std::numeric_limits<std::int32_t>::max() - 4000) return;
  // A slot stat ending in 1 is the primary. For slot 201 the writes below set 201 to the weapon
  // and clear the single attachment in 202, the mask in 4201 and the class's camo in 209; for slot
  // 203 the camo is left alone, since it belongs to the primary.
  const bool primary = s % 10 == 1;
  stat_write(state.stats, s, weapon->id);
  stat_write(state.stats, s + 1, 0);
  stat_write(state.stats, s + 4000, 0);
  if (primary) stat_write(state.stats, s + 8, 0);

  const std::string own = std::string(game_prefix(g)) + "|";
  // Names are copied out first because menu_close works on the same state whose open list this
  // loop walks.
  std::vector<std::string> closing;
  for (const OpenMenu& e : state.core.open)
    if (e.name.starts_with(own) || e.name.starts_with("peskar|") || e.name.find("_popup_cac_") != std::string::npos ||
        e.name.find("_attachment_popup_") != std::string::npos)
      closing.push_back(e.name);
  for (const std::string& name : closing) menu_close(state, name);

  // Attachments come before camos. A gun with neither step to offer, such as any secondary without
  // attachments, opens nothing further.
  if (!weapon->attachments.empty()) {
    menu_open(state, key_of(g, "attachment_popup", p, s, ""));
  } else if (g == GameId::Grenmark && primary) {
    menu_open(state, cac_item_key_format("popup_cac_camo", p, s, ""));
  } else if (g == GameId::Sorrel && primary && weapon->camo_flag) {
    menu_open(state, cac_camo_popup_name(p, s));
  }
}

void game_command(MenuRecords state, GameId g, std::span<const std::string> tokens) {
  const std::string word = base::to_ascii_lower(arg(tokens, 0));
  const std::string_view prefix = game_prefix(g);
  // Only the game's own words: a shorter word or another game's is no command.
  if (!word.starts_with(prefix)) return;
  // The view points into word, which must outlive it. The prefix test above also keeps substr
  // within range.
  const std::string_view rest = std::string_view(word).substr(prefix.size());
  if (rest == "list") {
    list_command(state, g, tokens);
  } else if (rest == "pick") {
    pick_command(state, g, tokens);
  } else if (rest == "nocamo" && g != GameId::Grenmark) {
    if (const auto c = class_camo_stat(number(tokens, 2))) stat_write(state.stats, *c, 0);
  }
}

// "peskarGame short p S tail": the game chosen in the game chooser.
void choose_game(MenuRecords state, std::span<const std::string> tokens) {
  // The slot is the third argument here, after the game's short name, whereas list and pick take
  // it second.
  const std::string short_key = arg(tokens, 1), p = arg(tokens, 2), tail = arg(tokens, 4);
  const std::int32_t s = number(tokens, 3);
  const bool secondary = tail == "secondary";
  if (short_key == "harnak") {
    const std::string name = base::to_ascii_lower(p + "_popup_cac_" + tail);
    cac_pass_through_set(state.class_editor, name);
    menu_open(state, name);
  } else if (short_key == "ostvald") {
    if (secondary) {
      // This route skips list_command, so the class label it would have set is written here before
      // the list opens.
      dvar_set(state.core, state.stats, "ui_weapon_class_selected", "@MPUI_PISTOLS");
      menu_open(state, ui_pipe_key("list", p, s, "pistol"));
    } else {
      menu_open(state, ui_pipe_key("groups", p, s, ""));
    }
  } else if (short_key == "sorrel") {
    // Sorrel has a group menu for secondaries too, where the other optional games go directly to
    // pistols.
    menu_open(state, cac_tosvik_key_format(secondary ? "secondary_groups" : "groups", p, s, ""));
  } else if (secondary) {
    dvar_set(state.core, state.stats, "ui_weapon_class_selected", "@MPUI_PISTOLS");
    menu_open(state, cac_item_key_format("list", p, s, "pistol"));
  } else {
    // Any short name not matched above also lands in these last two branches, which open
    // Grenmark's menus.
    menu_open(state, cac_item_key_format("groups", p, s, ""));
  }
}

}  // namespace

void peskar_script_command(MenuRecords state, std::span<const std::string> tokens) {
  // Tested first because game_command knows only list, pick and nocamo and would ignore this word.
  if (base::iequals(arg(tokens, 0), "peskarGame")) return choose_game(state, tokens);
  game_command(state, GameId::Grenmark, tokens);
}
void ulkor_script_command(MenuRecords state, std::span<const std::string> tokens) {
  game_command(state, GameId::Ostvald, tokens);
}
void tosvik_script_command(MenuRecords state, std::span<const std::string> tokens) {
  game_command(state, GameId::Sorrel, tokens);
}

bool cac_laser_command(const MenuCore& core, StatsStore& stats, std::span<const std::string> tokens) {
  const std::string word = base::to_ascii_lower(arg(tokens, 0));
  if (word != "caclaser" && word != "caclaserreset") return false;
  // The search runs from the back of the open list, so with several class menus open the last one
  // decides. The inner break ends only the prefix loop; the !k condition ends the outer one.
  std::optional<std::int32_t> k;
  for (auto it = core.open.rbegin(); it != core.open.rend() && !k; ++it)
    for (std::size_t i = 0; i < kClassPrefixes.size(); ++i)
      if (it->name == "menu_cac_" + std::string(kClassPrefixes[i])) {
        k = static_cast<std::int32_t>(i);
        break;
      }
  // The word is still reported as handled, so the caller doesn't pass it on, though no stat
  // changes.
  if (!k) return true;
  // Each class has a block of ten: index 2 gives base 5520, with its switches in 5521 and 5523.
  const std::int32_t base = 5500 + 10 * *k;
  if (word == "caclaser") {
    const auto slot = base::parse_i32(arg(tokens, 1));
    // An argument that doesn't parse is an empty optional, which never equals 3, so it selects the
    // first switch.
    const std::int32_t stat = base + (slot == 3 ? 3 : 1);
    stat_write(stats, stat, stat_get(stats, stat) != 0 ? 0 : 1);
  } else {
    stat_write(stats, base + 1, 0);
    stat_write(stats, base + 3, 0);
  }
  (void)stats_save_if_dirty(stats);
  return true;
}

}  // namespace ui::cac_popups
