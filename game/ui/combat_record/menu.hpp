#pragma once
// The combat record's classic menus: "combat_record" (five tabs: Overview,
// Weapons, Challenges, Identity, Calling Cards) and "combat_emblem" (the
// emblem editor), built on the base game's challenges page from the four
// navigation settings (cr_tab, cr_page, cr_filter, cr_weapon); the rows of
// the Challenges tab; and the "Rank & Challenges" buttons of the base
// game's menus turned into "Combat Record".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/ui/challenges/challenges.hpp"
#include "game/ui/record_set.hpp"

namespace ui::combat_record {

// A Gold (6) or Platinum (200) row of a weapon, or one tier of a challenge.
struct MasteryEntry {
  std::string weapon;
  std::int32_t camo = 0;
};
struct TierEntry {
  const challenges::Challenge* challenge = nullptr;
  std::size_t tier = 0;
};
using CombatRecordEntry = std::variant<MasteryEntry, TierEntry>;

// The navigation settings read as unsigned numbers ("+" allowed; 0 when not one).
std::uint64_t record_setting_number(const MenuCore& core, std::string_view name);
// cr_page clamped to the last page of `count` entries, `per_page` a page.
std::uint64_t combat_record_page(const MenuCore& core, std::uint64_t count, std::uint64_t per_page);
// The weapon a challenge is about: its first tier's reward weapon, else the
// weapon of a marksman or expert name, else none (empty).
std::string challenge_weapon(const challenges::Challenge& challenge);
// The Challenges tab's rows for cr_filter and cr_weapon; the entries point
// into `catalogue`.
std::vector<CombatRecordEntry> combat_record_weapon_list(const MenuCore& core, const assets::ContentHandle& content,
                                                         const std::vector<challenges::Challenge>& catalogue);

// The menu builder's link: the two pages by name (built fresh), and the
// "Rank & Challenges" redirect for every other menu (the same menu when
// nothing changes).
std::shared_ptr<const Menu> build_combat_record_menu(ConstMenuRecords state, std::string_view name,
                                                     std::shared_ptr<const Menu> menu);

}  // namespace ui::combat_record
