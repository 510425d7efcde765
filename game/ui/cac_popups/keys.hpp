#pragma once
// The names of the optional games' create-a-class popups. A popup is named
// by an item key, "<game>|<kind>|<class prefix>|<slot stat>|<tail>", with the
// game "peskar" (Grenmark), "ulkor" (Ostvald) or "tosvik" (Sorrel); opening
// the key builds the popup. A request for one of the base game's
// "<class>_popup_cac_<slot>" popups is turned into such a key while any
// optional game is installed, so that every weapon choice passes through
// the game chooser.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::cac_popups {

// The five custom classes' prefixes in class order; class k owns stats 200 + 10k onward.
inline constexpr std::array<std::string_view, 5> kClassPrefixes = {"assault", "specops", "heavygunner",
                                                                   "demolitions", "sniper"};

// peskar|kind|p|S|tail, tosvik|kind|p|S|tail.
std::string cac_item_key_format(std::string_view kind, std::string_view prefix, std::int32_t stat,
                                std::string_view tail);
std::string cac_tosvik_key_format(std::string_view kind, std::string_view prefix, std::int32_t stat,
                                  std::string_view tail);
// The camo lists of Sorrel (tosvik|popup_cac_camo|p|S|) and Ostvald (ulkor|...).
std::string cac_camo_popup_name(std::string_view prefix, std::int32_t stat);
std::string cac_camo_popup_name_alt(std::string_view prefix, std::int32_t stat);

// The slot stat of a key with that game's prefix: its third field after the
// prefix as a signed 32-bit decimal (optional sign, digits only); none for
// another prefix, fewer fields or a field that does not read.
std::optional<std::int32_t> peskar_key_stat(std::string_view text);
std::optional<std::int32_t> tosvik_key_stat(std::string_view text);
std::optional<std::int32_t> ulkor_key_stat(std::string_view text);

// A key split after "<game>|": exactly four fields, the stat read as above.
struct ItemKey {
  std::string kind, prefix;
  std::int32_t stat = 0;
  std::string tail;
};
std::optional<ItemKey> item_key_parse(std::string_view name, std::string_view game);

// The one-shot pass-through name: the base-game popup that the game
// chooser's base-game row opens once as it is. One menu state owns the open
// menus of all local players, so the name is kept once in it.
void cac_pass_through_set(ClassEditor& class_editor, std::string_view lower);
// Whether `lower` is that name; a match forgets it.
bool cac_pass_through_take(ClassEditor& class_editor, std::string_view lower);
bool cac_pass_through_pending(const ClassEditor& class_editor);
void cac_pass_through_clear(ClassEditor& class_editor);

// The key that opens in place of a requested (lower-cased) base-game popup
// name, or none when the name opens unchanged. The class comes from the
// topmost "menu_cac_" menu whose open script holds "statgetindvar " and its
// number; the weapon of the class's primary slot picks the camo list.
std::optional<std::string> cac_popup_request_key(const MenuCore& core, const StatsStore& stats, std::string_view lower);

}  // namespace ui::cac_popups
