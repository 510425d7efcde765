/*
 * Writes and reads the bar-separated item keys and decides which key replaces a requested popup
 * name. The stat readers and the full parser share one splitter, so the writers and readers must
 * agree on the field order. A request takes its class prefix from the name itself but its stat
 * base from the open menus, so it yields a key only while a class menu with a readable stat is
 * open. The pass-through functions share one optional name in the class editor, which is forgotten
 * once it is taken.
 */
#include "game/ui/cac_popups/keys.hpp"

#include <fmt/format.h>

#include <mutex>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/main_menu.hpp"

namespace ui::cac_popups {
namespace {


std::string key_format(std::string_view game, std::string_view kind, std::string_view prefix, std::int32_t stat,
                       std::string_view tail) {
  return fmt::format("{}|{}|{}|{}|{}", game, kind, prefix, stat, tail);
}

// The fields are views into `rest` and last only as long as the text behind it. Empty fields are
// kept: "list|assault|201|" gives four, the last one empty, so a key without a tail still has its
// full count.
std::vector<std::string_view> split_fields(std::string_view rest) {
  std::vector<std::string_view> fields;
  while (true) {
    const auto bar = rest.find('|');
    fields.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    rest.remove_prefix(bar + 1);
  }
}

std::optional<std::int32_t> key_stat(std::string_view text, std::string_view game) {
  // The length is tested first because the character after the prefix is read next. It must be a
  // bar, so "peskarx|" is not taken for "peskar".
  if (text.size() <= game.size() || !text.starts_with(game) || text[game.size()] != '|') return std::nullopt;
  const auto fields = split_fields(text.substr(game.size() + 1));
  if (fields.size() < 3) return std::nullopt;
  return base::parse_i32(fields[2]);
}

// The class base of the topmost create-a-class menu: none when the name opens unchanged.
std::optional<std::int32_t> open_class_base(const MenuCore& core) {
  constexpr std::string_view kWord = "statgetindvar ";
  for (auto it = core.open.rbegin(); it != core.open.rend(); ++it) {
    if (!it->name.starts_with("menu_cac_") || !it->menu) continue;
    // Scripts may write the word in mixed case, as in "statGetInDvar 200". A copy is lowered; the
    // menu keeps its own text.
    const std::string script = base::to_ascii_lower(it->menu->on_open);
    const auto at = script.find(kWord);
    if (at == std::string::npos) continue;
    std::size_t end = at + kWord.size();
    while (end < script.size() && script[end] >= '0' && script[end] <= '9') ++end;
    const auto n = base::parse_i32(std::string_view(script).substr(at + kWord.size(), end - at - kWord.size()));
    if (!n) return std::nullopt;  // no digits, or too many
    // Any stat of a class leads to its base: 247 / 10 * 10 is 240.
    return *n / 10 * 10;
  }
  return std::nullopt;
}

}  // namespace

std::string cac_item_key_format(std::string_view kind, std::string_view prefix, std::int32_t stat,
                                std::string_view tail) {
  return key_format("peskar", kind, prefix, stat, tail);
}
std::string cac_tosvik_key_format(std::string_view kind, std::string_view prefix, std::int32_t stat,
                                  std::string_view tail) {
  return key_format("tosvik", kind, prefix, stat, tail);
}
std::string cac_camo_popup_name(std::string_view prefix, std::int32_t stat) {
  return cac_tosvik_key_format("popup_cac_camo", prefix, stat, "");
}
std::string cac_camo_popup_name_alt(std::string_view prefix, std::int32_t stat) {
  return ui_pipe_key("popup_cac_camo", prefix, stat, "");
}

std::optional<std::int32_t> peskar_key_stat(std::string_view text) { return key_stat(text, "peskar"); }
std::optional<std::int32_t> tosvik_key_stat(std::string_view text) { return key_stat(text, "tosvik"); }
std::optional<std::int32_t> ulkor_key_stat(std::string_view text) { return key_stat(text, "ulkor"); }

std::optional<ItemKey> item_key_parse(std::string_view name, std::string_view game) {
  if (name.size() <= game.size() || !name.starts_with(game) || name[game.size()] != '|') return std::nullopt;
  const auto fields = split_fields(name.substr(game.size() + 1));
  if (fields.size() != 4) return std::nullopt;
  const auto stat = base::parse_i32(fields[2]);
  if (!stat) return std::nullopt;
  // The fields are copied, so the key outlives the name it was read from.
  return ItemKey{std::string(fields[0]), std::string(fields[1]), *stat, std::string(fields[3])};
}

void cac_pass_through_set(ClassEditor& class_editor, std::string_view lower) {
  class_editor.cac_pass_through = std::string(lower);
}

bool cac_pass_through_take(ClassEditor& class_editor, std::string_view lower) {
  // An unset name equals no text, so this is also the way out when nothing is pending.
  if (class_editor.cac_pass_through != lower) return false;
  class_editor.cac_pass_through.reset();
  return true;
}

bool cac_pass_through_pending(const ClassEditor& class_editor) { return class_editor.cac_pass_through.has_value(); }

void cac_pass_through_clear(ClassEditor& class_editor) { class_editor.cac_pass_through.reset(); }

std::optional<std::string> cac_popup_request_key(const MenuCore& core, const StatsStore& stats,
                                                 std::string_view lower) {
  constexpr std::string_view kMark = "_popup_cac_";
  const auto at = lower.find(kMark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view p = lower.substr(0, at);
  const std::string_view t = lower.substr(at + kMark.size());
  // The whole remainder must match, so "camo2" and "perk1" open unchanged without a search of the
  // open menus.
  if (t != "camo" && t != "primary" && t != "primary2" && t != "secondary") return std::nullopt;
  const auto base = open_class_base(core);
  if (!base) return std::nullopt;
  if (t == "camo") {
    // With base 200 the weapon is read from stat 201. Weapon 412 gives a peskar key, 601 an ulkor
    // key and 999 a tosvik key, while 5 is below the three ranges and gives none.
    const std::int32_t s = *base + 1;
    const std::int32_t w = stat_get(stats, s);
    if (w >= 400 && w <= 599) return cac_item_key_format("popup_cac_camo", p, s, "");
    if (w >= 600 && w <= 799) return cac_camo_popup_name_alt(p, s);
    if (w >= 800 && w <= 999) return cac_camo_popup_name(p, s);
    return std::nullopt;
  }
  if (t == "primary") return cac_item_key_format("game", p, *base + 1, "primary");
  if (t == "primary2") return cac_item_key_format("game", p, *base + 3, "primary2");
  return cac_item_key_format("game", p, *base + 3, "secondary");
}

}  // namespace ui::cac_popups
