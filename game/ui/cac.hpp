#pragma once
// The create-a-class attachment choices of a class slot: the attachment bits
// a slot holds, the toggles of the attachment check items per game, and
// storing a new set into the slot's stats.
#include <cstdint>
#include <string_view>

#include "game/ui/state.hpp"

namespace ui::cac {

// The attachment bits of class slot v: stat v + 4000 when the slot's weapon
// value (stat v) is above 399, else the bit of the attachment row that stat
// v + 1 names in "mp/attachmenttable.csv".
std::int32_t weapon_unlock_stat_lookup(const UiState& state, std::int32_t v);

// The toggles of an attachment key: the base game's single attachment (a
// second click takes it off; "gl" stands alone as 32), the camo popup's single
// choice, and the optional games' sets in which several may be on. Keys that
// are not in the attachment table give 0.
std::int32_t cac_custom_class_ownerdraw(std::int32_t bits, std::string_view key);
std::int32_t cac_camo_popup_open(std::int32_t bits, std::string_view key);
std::int32_t cac_attachment_label(std::int32_t bits, std::string_view key);
std::int32_t cac_camo_item_name(std::int32_t bits, std::string_view key);

// Stores a slot's attachment bits: stat v + 4000, and for the base game's
// weapons stat v + 1, the attachment row that has exactly those bits (0 for none).
void cac_ownerdraw_dispatch(UiState& state, std::int32_t v, std::int32_t bits);

// The toggle for the weapon value w of the slot, as an attachment check item chooses it.
std::int32_t toggle_for_weapon(std::int32_t w, std::int32_t bits, std::string_view key);

}  // namespace ui::cac
