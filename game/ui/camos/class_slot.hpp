#pragma once
// A create-a-class slot's camo and custom reticle, kept as stats beside the
// class stats: "camopick" chooses a camo from the attachment table, the
// "creticle" commands open, save, reset and leave the reticle editor.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/ui/record_set.hpp"

namespace ui::camos {

// The reticle editor's choices, by choice value.
inline constexpr const char* kReticleShapes[] = {"Classic", "Dot", "Cross", "Circle Dot", "Chevron", "Holo", "T"};
inline constexpr const char* kReticleColours[] = {"Red", "Green", "Blue", "Yellow", "White", "Cyan", "Magenta", "Orange"};
inline constexpr const char* kReticleSizes[] = {"Small", "Medium", "Large"};

struct Reticle {
  std::uint32_t shape = 0, colour = 0, size_code = 0;
  friend bool operator==(const Reticle&, const Reticle&) = default;
};

// Writes the slot's camo (w + 8 for a primary, else w + 4600) and the
// weapon it was chosen for (w + 4700); only for w 201..249 ending in 1, 3 or 5.
void class_slot_camo_set(StatsStore& stats, std::int32_t w, std::int32_t camo);
// The camo value a class weapon slot wears: w + 8 for a primary; else
// w + 4600 while w + 4700 still names the slot's weapon (a camo does not
// follow another weapon into the slot); mastery camos (6, 200, 201) only
// when earned; 0 for none.
std::uint32_t class_slot_camo(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t w);
bool mastery_camo_unlocked(const StatsStore& stats, const assets::ContentHandle& content, std::string_view weapon,
                           std::int32_t camo);
Reticle reticle_stat_read(const StatsStore& stats, std::int32_t w);
// The weapon of a class slot: for a first-perk slot "rpg" when it holds 186,
// else the stats table's name for the slot's value.
std::string stats_table_weapon_index(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t w);
// "<class>_popup_cac_<camo|camo2|camorpg>" as its class slot stat.
std::optional<std::int32_t> cac_popup_name_parse(std::string_view name);

// The goal line of the highlighted mastery camo ("camo_gold" or
// "camo_platinum") in the topmost create-a-class camo popup: the goal's text,
// a line feed and "Unlocked", "Unlock All" or "Locked" with the count
// toward the goal; empty with no such popup or another camo highlighted.
std::string camo_goal_text(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content);

// Words beginning with "camo" (only "camopick" acts) and "creticle".
void camo_command(MenuRecords state, std::span<const std::string> tokens);
void reticle_command(MenuRecords state, std::span<const std::string> tokens);

}  // namespace ui::camos
