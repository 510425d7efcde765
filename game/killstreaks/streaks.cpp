/*
 * Holds the name tables for streak kinds, the decoding of kinds from bytes and held-bit masks, and
 * the record keeping for radar sweeps and bots' crate goals. The functions work only on the
 * arguments they are given. The two mask readers share one walk over kAllKinds, and the sweep and
 * goal functions keep at most one entry per owner or bot, which their lookups rely on.
 */
#include "game/killstreaks/records/streaks.hpp"

#include <algorithm>

namespace killstreaks {
namespace {

// The three tables are indexed by the numeric value of StreakKind, so their rows must stay in the
// enum's order.
constexpr std::array<std::string_view, kKindCount> kDisplay = {"UAV", "Care Package", "Airstrike", "Sentry Gun",
                                                               "Helicopter"};
constexpr std::array<std::string_view, kKindCount> kIdent = {"uav", "care_package", "airstrike", "sentry_gun",
                                                             "helicopter"};
constexpr std::array<std::string_view, kKindCount> kDebug = {"Uav", "CarePackage", "Airstrike", "Sentry",
                                                             "Helicopter"};

}  // namespace

// The index is not checked here or in the next two functions; a kind made from a raw number must
// come through streak_kind_from_byte first.
std::string_view streak_display_name(StreakKind kind) { return kDisplay[static_cast<std::size_t>(kind)]; }
std::string_view streak_identifier(StreakKind kind) { return kIdent[static_cast<std::size_t>(kind)]; }
std::string_view streak_debug_name(StreakKind kind) { return kDebug[static_cast<std::size_t>(kind)]; }

std::optional<StreakKind> streak_kind_from_byte(std::uint8_t value) {
  // The valid values are 0 to kKindCount - 1, so kKindCount itself is already refused.
  if (value >= kKindCount) return std::nullopt;
  return static_cast<StreakKind>(value);
}

std::vector<StreakKind> held_kinds(std::uint8_t held) {
  std::vector<StreakKind> out;
  for (StreakKind k : kAllKinds)
    if (held & streak_bit(k)) out.push_back(k);
  return out;
}

// Later matches overwrite earlier ones, so the result is the last held kind in kAllKinds order, or
// none when no known bit is set.
std::optional<StreakKind> highest_held(std::uint8_t held) {
  std::optional<StreakKind> out;
  for (StreakKind k : kAllKinds)
    if (held & streak_bit(k)) out = k;
  return out;
}

namespace uav {

// Dropping the owner's old sweep first means a second call restarts the time instead of adding to
// it: calls at 10 and 15 leave one sweep, ending at 15 + kSweepSeconds.
void radar_call(Radar& radar, const Owner& owner, float now) {
  std::erase_if(radar.sweeps, [&](const Sweep& s) { return s.owner == owner; });
  radar.sweeps.push_back({owner, now, now + kSweepSeconds});
}

// The start counts and the end does not. The pointer refers into radar.sweeps, so it must not be
// kept across a radar_call.
const Sweep* active_sweep(const Radar& radar, const Owner& owner, float now) {
  for (const Sweep& s : radar.sweeps)
    if (s.owner == owner && now >= s.start && now < s.end) return &s;
  return nullptr;
}

}  // namespace uav

namespace carepackage {

void CrateGoals::set(std::vector<CrateGoal> frame) {
  // Nearest first, so the pass below keeps each bot's closest crate: goals at 9 and 4 leave the
  // one at 4. The stable sort lets the earlier goal win a tie.
  std::stable_sort(frame.begin(), frame.end(),
                   [](const CrateGoal& a, const CrateGoal& b) { return a.distance < b.distance; });
  goals.clear();
  for (const CrateGoal& g : frame)
    if (std::none_of(goals.begin(), goals.end(), [&](const CrateGoal& o) { return o.bot == g.bot; }))
      goals.push_back(g);
}

std::optional<glm::vec3> CrateGoals::for_bot(eng::Entity bot) const {
  for (const CrateGoal& g : goals)
    if (g.bot == bot) return g.center;
  return std::nullopt;
}

}  // namespace carepackage

}  // namespace killstreaks
