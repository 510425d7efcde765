/*
 * Names streak kinds, checks those that arrive as raw bytes and reads held ones from a bit mask.
 * It also keeps radar sweeps in the caller's Radar, timed by the caller's clock, and the bots'
 * crate goals in one process-wide guarded table, where they stay until replaced or cleared.
 */
#include "game/streak_records/streaks.hpp"

#include <algorithm>

#include "base/guarded.hpp"

namespace killstreaks {
namespace {

// Indexed by the kind's value, like the two tables below, so the order must follow StreakKind; a
// missing last entry would still compile and read as empty.
constexpr std::array<std::string_view, kKindCount> kDisplay = {"UAV", "Care Package", "Airstrike", "Sentry Gun",
                                                               "Helicopter"};
constexpr std::array<std::string_view, kKindCount> kIdent = {"uav", "care_package", "airstrike", "sentry_gun",
                                                             "helicopter"};
constexpr std::array<std::string_view, kKindCount> kDebug = {"Uav", "CarePackage", "Airstrike", "Sentry",
                                                             "Helicopter"};

}  // namespace

std::string_view streak_display_name(StreakKind kind) { return kDisplay[static_cast<std::size_t>(kind)]; }
std::string_view streak_identifier(StreakKind kind) { return kIdent[static_cast<std::size_t>(kind)]; }
std::string_view streak_debug_name(StreakKind kind) { return kDebug[static_cast<std::size_t>(kind)]; }

// Tests the bound before the cast because the name lookups index unchecked.
std::optional<StreakKind> streak_kind_from_byte(std::uint8_t value) {
  if (value >= kKindCount) return std::nullopt;
  return static_cast<StreakKind>(value);
}

std::vector<StreakKind> held_kinds(std::uint8_t held) {
  std::vector<StreakKind> out;
  for (StreakKind k : kAllKinds)
    if (held & streak_bit(k)) out.push_back(k);
  return out;
}

// Later kinds overwrite earlier ones, so the last held in kAllKinds order wins.
std::optional<StreakKind> highest_held(std::uint8_t held) {
  std::optional<StreakKind> out;
  for (StreakKind k : kAllKinds)
    if (held & streak_bit(k)) out = k;
  return out;
}

namespace uav {

void radar_call(Radar& radar, const Owner& owner, float now) {
  // Keeps one sweep per owner: a repeated call restarts the time instead of adding to it.
  std::erase_if(radar.sweeps, [&](const Sweep& s) { return s.owner == owner; });
  radar.sweeps.push_back({owner, now, now + kSweepSeconds});
}

// The end is exclusive. The pointer leads into radar.sweeps, so a later radar_call can invalidate
// it.
const Sweep* active_sweep(const Radar& radar, const Owner& owner, float now) {
  for (const Sweep& s : radar.sweeps)
    if (s.owner == owner && now >= s.start && now < s.end) return &s;
  return nullptr;
}

}  // namespace uav

namespace carepackage {
namespace {

base::Guarded<std::vector<CrateGoal>>& goals_table() {
  static base::Guarded<std::vector<CrateGoal>> table;
  return table;
}

}  // namespace

void set_crate_goals(std::vector<CrateGoal> goals) {
  // Nearest first, so the filter below keeps each bot's closest goal: of distances 12 and 5, 5
  // stays.
  std::stable_sort(goals.begin(), goals.end(),
                   [](const CrateGoal& a, const CrateGoal& b) { return a.distance < b.distance; });
  auto& t = goals_table();
  if (t.poisoned()) return;
  t.with([&](auto& v) {
    v.clear();
    for (const CrateGoal& g : goals)
      if (std::none_of(v.begin(), v.end(), [&](const CrateGoal& o) { return o.bot == g.bot; })) v.push_back(g);
  });
}

void clear_crate_goals() {
  auto& t = goals_table();
  if (t.poisoned()) return;
  t.with([](auto& v) { v.clear(); });
}

std::optional<glm::vec3> crate_goal_for(eng::Entity bot) {
  for (const CrateGoal& g : goals_table().get_or({}))
    if (g.bot == bot) return g.center;
  return std::nullopt;
}

}  // namespace carepackage

}  // namespace killstreaks
