#pragma once
// Weapon records and the three mastery camos of each weapon (Gold 6,
// Platinum 200, Diamond 201): the list of weapons that have them, the
// kills and headshots that count toward them (the per-weapon records raised
// to the marksman and expert challenges' progress), each camo's goal text
// and progress, the Gold and Platinum bits of the weapon's unlock stat, and
// the per-frame watch that awards a newly reached Gold or Platinum once.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/stats.hpp"

namespace eng {
class App;
class World;
}  // namespace eng

namespace ui::mastery {

inline constexpr std::int32_t kGold = 6, kPlatinum = 200, kDiamond = 201;
inline constexpr std::int32_t kGoldBit = 1 << 13, kPlatinumBit = 1 << 14;
// Bit 0 of this stat unlocks the launcher ("rpg" has no unlock bit of its own).
inline constexpr std::int32_t kLauncherUnlockStat = 186;

// "tarnwick_weapon_<weapon>_<counter>" as an unsigned 64-bit decimal with
// an optional "+"; 0 when absent, malformed or out of range.
std::uint64_t weapon_record_get(const StatsStore& store, std::string_view weapon, std::string_view counter);

struct MasteryWeapon {
  std::string name, display_name, category;
  std::int32_t index = 0;  // 0..399
  std::int32_t stat = 0;   // index + 3000, the weapon's unlock stat
};
// The weapons of "mp/statstable.csv" that have mastery camos, by index (stable).
std::vector<MasteryWeapon> mastery_weapon_list(const UiContent& content);

// Weapon name -> (kills, headshots) from the marksman and expert challenges:
// a finished tier counts its whole target, the working tier its progress.
using ChallengeCounts = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>>;
ChallengeCounts mastery_challenge_counts(const StatsStore& store, const UiContent& content);
// (kills, headshots) toward mastery: the records (the gold Desert Eagle's
// added to the Desert Eagle's), raised to the challenges' counts, kills
// raised to headshots.
std::pair<std::uint64_t, std::uint64_t> mastery_counts(const StatsStore& store, const ChallengeCounts& challenges,
                                                       std::string_view weapon);

struct MasteryGoal {
  std::string label;
  std::uint64_t progress = 0, goal = 0;
  bool done = false;
  friend bool operator==(const MasteryGoal&, const MasteryGoal&) = default;
};
MasteryGoal mastery_goal(const StatsStore& store, const ChallengeCounts& challenges,
                         std::span<const MasteryWeapon> weapons, const MasteryWeapon& weapon, std::int32_t camo);
MasteryGoal mastery_goal_for_weapon(const StatsStore& store, const UiContent& content, std::string_view weapon,
                                    std::int32_t camo);
// Whether the camo may be worn: the weapon is listed and unlocked, and the
// camo is earned (every mastery camo counts as earned outside "harnak" mode).
bool mastery_camo_unlocked(const StatsStore& store, const UiContent& content, std::string_view weapon,
                           std::int32_t camo);

// Raises the records to the counts (never lowers them) and sets the Gold
// and Platinum bits of every listed weapon's unlock stat.
void mastery_sync_records(StatsStore& store, const ChallengeCounts& challenges, std::span<const MasteryWeapon> weapons);
void mastery_refresh(StatsStore& store, const UiContent& content);

// A Gold or Platinum reached for the first time (its award marker set).
struct MasteryAward {
  std::string display_name;
  std::int32_t camo = 0;
  std::int32_t xp = 0;
  friend bool operator==(const MasteryAward&, const MasteryAward&) = default;
};
// Syncs the records and sets the markers (stat 7000 + 3 x index for Gold,
// 7001 + 3 x index for Platinum) of the camos done and not yet awarded.
std::vector<MasteryAward> mastery_evaluate(StatsStore& store, const UiContent& content,
                                           std::span<const MasteryWeapon> weapons);

// Resource of the watch.
struct Tracking {
  std::vector<MasteryWeapon> weapons;
  std::vector<std::int32_t> watched;  // the marksman and expert challenges' stats, ascending
  std::vector<std::uint64_t> signature;
  float last_save = 0.0f;
  std::uint8_t mode = 2;  // 0 not "harnak", 1 "harnak", 2 never evaluated
  bool built = false;
};

void mastery_tracking_update(eng::World& world);
void mastery_register(eng::App& app);

}  // namespace ui::mastery
