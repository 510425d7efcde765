#pragma once
// The five custom classes as the class editor keeps them in the player's
// stats: class k (1 to 5) holds its items in stats 200 + 10 (k - 1) onward,
// the primary weapon at offset 1 and the secondary at offset 3. A base-game
// weapon is its row number in "mp/statstable.csv"; an optional game's
// weapon is that game's identifier (Grenmark from 400, Ostvald from 600,
// Sorrel from 800), read back as its prefixed weapon name.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::camos {

struct CustomClass {
  std::int32_t number = 0;  // 1 to 5
  std::string name;
  std::vector<std::string> weapons;  // primary first, then the secondary
};

// An optional game's weapon name ("peskar_" ..., "ulkor_" ..., "tosvik_" ...)
// for a slot's identifier, or none.
using OptionalGunName = std::function<std::optional<std::string>(std::int32_t identifier)>;
// The lookup over the installed optional games' catalogues.
OptionalGunName installed_optional_gun_names();

// The weapon reference name of a custom class's weapon slot: empty for none.
std::string custom_class_slot_weapon(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t slot,
                                     const OptionalGunName& optional_gun);

// "custom" and a class number 1 to 5: that class when the stats hold any of
// its items, with its name (the "customclass" setting, localized) and its
// weapons in order; none for any other spec or an empty class.
std::optional<CustomClass> custom_class_by_spec(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, std::string_view spec,
                                                const OptionalGunName& optional_gun);

// The weapon names of the classes "custom1" to "custom5" that resolve, in order.
std::vector<std::string> custom_class_weapon_names(const MenuCore& core, const StatsStore& stats,
                                                   const assets::ContentHandle& content,
                                                   const OptionalGunName& optional_gun);

}  // namespace ui::camos
