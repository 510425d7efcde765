#pragma once
// The combat record's tracker: how long the local player holds each weapon,
// its shots, kills and headshots, and the profile's seconds played, written
// into the stats store as the combat record screens read them.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/ui/stats.hpp"

namespace ui::combat_record {

inline constexpr std::int32_t kSecondsPlayedStat = 2314;

// Resource.
struct Tracking {
  std::vector<std::string> weapon_names;       // the stats table's weapons, sorted
  std::map<std::string, std::string> labels;  // weapon label -> weapon name
  std::map<std::string, double> weapon_seconds;  // fractions not yet written
  double total_seconds = 0.0;
};

// The longest name of the list that is the record's name or is followed in
// it by "_" (m16 matches m16_acog_mp); the later of equally long ones.
std::optional<std::string> record_weapon_name(std::span<const std::string> names, std::string_view record);

// Adds to the per-weapon counter "tarnwick_weapon_<weapon>_<counter>"
// (saturating; an absent counter reads 0). Names other than lower-case
// letters, digits and underscores are not stored.
void add_weapon_counter(StatsStore& store, std::string_view weapon, std::string_view counter, std::uint64_t amount);
std::uint64_t weapon_counter(const StatsStore& store, std::string_view weapon, std::string_view counter);
// Adds whole seconds to the seconds-played stat (saturating); the store is
// marked changed only when the value changes.
void add_seconds_played(StatsStore& store, std::uint64_t seconds);

void combat_record_track_weapons(eng::World& world);

// The tracker in every match outside a campaign mission and the
// headquarters hub; it goes beside the loadout, whose weapons it counts.
struct TrackingPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::combat_record
