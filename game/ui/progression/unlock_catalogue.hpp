#pragma once
// The unlock catalogue's item values: every row of "mp/statsTable.csv" is
// an item whose stat holds bit 0 (unlocked), bit 16 (new) and, for weapons,
// the bits of the attachments and camos it has. In the base game's unlock
// progression these follow the player's rank, the rank table's unlock
// lists, the earned challenge rewards, the optional games' gun levels, the
// kills made with those guns and the guns placed in custom classes.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "game/ui/stats.hpp"
#include "game/ui/record_set.hpp"

namespace ui::progression {

// Cell 4 of each row, lower-cased, -> cell 10 as a signed 32-bit number;
// rows whose cell 10 is not a number are left out, a later row replaces an
// earlier one of the same name.
std::map<std::string, std::int32_t> attachment_bit_map(const StringTable& table);

// In the "harnak" unlock mode recomputes the value of every base weapon,
// optional-game gun with an unlock level, feature, perk and equipment row;
// in any other mode leaves them alone. Marks the store changed when a
// value was added or changed.
void apply_item_unlocks(StatsStore& store, const UiContent& content);

// (kills made with the gun, kills needed) for a locked attachment of an
// optional-game gun; none when the attachment has no bit, the mode is not
// "harnak", the gun's stat already has the bit, or the gun's catalogue does
// not list it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> attachment_kill_progress(const StatsStore& store,
                                                                                 std::string_view gun,
                                                                                 std::int32_t gun_id,
                                                                                 std::string_view attachment);
// The same for a gun whose attachment list (in catalogue order) the caller gives.
std::optional<std::pair<std::uint64_t, std::uint64_t>> attachment_kill_progress_of(
    const StatsStore& store, std::string_view gun, std::int32_t gun_id, std::string_view attachment,
    std::span<const std::string> gun_attachments);

}  // namespace ui::progression
