#pragma once
// The names the local players are shown by: a slot's profile identity (the
// clan tag and player name, "[TAG] Name"), as the menus hold it. The menus
// fill it each frame; the HUD's kill feed, notices and board and the
// spectating of a teammate read it, never the menus' own records. A pawn that
// is no local player, or whose slot has no name here, is shown by its own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Resource: one entry per local slot (0 to 3); slot 0 is the first player's
// profile, another slot has a name when it plays as a profile of its own.
struct ShownNames {
  std::array<std::optional<std::string>, 4> slots;
  friend bool operator==(const ShownNames&, const ShownNames&) = default;
};

// The name a pawn is shown by: its local slot's (when it is a local player
// and the slot has one), else `pawn_name`. No record: the pawn's.
inline std::string shown_name(const ShownNames* names, std::optional<std::uint64_t> local_slot,
                              std::string_view pawn_name) {
  if (names && local_slot && *local_slot < names->slots.size())
    if (const auto& name = names->slots[*local_slot]) return *name;
  return std::string(pawn_name);
}

}  // namespace ui
