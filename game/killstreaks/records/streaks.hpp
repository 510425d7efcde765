#pragma once
// The kill streaks as the pawns and the bots see them: the kinds, each
// pawn's earned streaks and its call-in input, the UAV's radar sweeps, the
// use flag at a crate and the crates the bots are sent to claim. The kill
// streaks (game/killstreaks) fill them; the bots read them and write the
// inputs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace killstreaks {

// ---- kinds -----------------------------------------------------------------

enum class StreakKind : std::uint8_t { Uav = 0, CarePackage = 1, Airstrike = 2, Sentry = 3, Helicopter = 4 };
inline constexpr std::uint8_t kNoKind = 255;  // an optional kind stored in one byte
inline constexpr std::size_t kKindCount = 5;
inline constexpr std::array<StreakKind, kKindCount> kAllKinds = {StreakKind::Uav, StreakKind::CarePackage,
                                                                 StreakKind::Airstrike, StreakKind::Sentry,
                                                                 StreakKind::Helicopter};

// "UAV", "Care Package", "Airstrike", "Sentry Gun", "Helicopter".
std::string_view streak_display_name(StreakKind kind);
// "uav", "care_package", "airstrike", "sentry_gun", "helicopter".
std::string_view streak_identifier(StreakKind kind);
// The variant's name ("Uav", "CarePackage", ...).
std::string_view streak_debug_name(StreakKind kind);
// Kills since the last death that earn the kind: its value plus 3.
constexpr std::uint32_t streak_cost(StreakKind kind) { return static_cast<std::uint32_t>(kind) + 3; }
constexpr std::uint8_t streak_bit(StreakKind kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }
std::optional<StreakKind> streak_kind_from_byte(std::uint8_t value);

// ---- per-pawn components ------------------------------------------------------

// The on-screen selector: closed, or open on a held kind.
struct SelectorIdle {
  friend bool operator==(const SelectorIdle&, const SelectorIdle&) = default;
};
struct SelectorOpen {
  std::size_t index = 0;  // position in the list of held kinds
  float since = 0.0f;     // match time of the last selector input
  friend bool operator==(const SelectorOpen&, const SelectorOpen&) = default;
};
using Selector = std::variant<SelectorIdle, SelectorOpen>;

struct Killstreak {
  Selector selector = SelectorIdle{};
  std::vector<StreakKind> chosen;  // at most three, ascending, distinct
  std::uint32_t kills = 0;         // since the last death
  std::uint8_t held = 0;           // bit set by kind value
  bool holds(StreakKind k) const { return (held & streak_bit(k)) != 0; }
  friend bool operator==(const Killstreak&, const Killstreak&) = default;
};

// One call-in request per frame; the call-in resets it.
struct HardpointInput {
  std::optional<glm::vec3> target;  // where an airstrike is to land
  bool pressed = false;
  std::optional<StreakKind> kind;
  friend bool operator==(const HardpointInput&, const HardpointInput&) = default;
};

// The kinds held, in kind order.
std::vector<StreakKind> held_kinds(std::uint8_t held);
// The highest held kind, or none.
std::optional<StreakKind> highest_held(std::uint8_t held);

namespace uav {

inline constexpr float kSweepSeconds = 30.0f;

// A team, or in free-for-all the calling pawn.
struct TeamOwner {
  std::uint8_t team = 0;
  friend bool operator==(const TeamOwner&, const TeamOwner&) = default;
};
struct PawnOwner {
  eng::Entity pawn;
  friend bool operator==(const PawnOwner&, const PawnOwner&) = default;
};
using Owner = std::variant<TeamOwner, PawnOwner>;

struct Sweep {
  Owner owner;
  float start = 0.0f;
  float end = 0.0f;  // start + 30
  friend bool operator==(const Sweep&, const Sweep&) = default;
};

// Active sweeps; entries that ran out stay listed (readers compare `end`).
struct Radar {
  std::vector<Sweep> sweeps;
  friend bool operator==(const Radar&, const Radar&) = default;
};

// Replaces the owner's sweep with one from `now` to now + 30.
void radar_call(Radar& radar, const Owner& owner, float now);
// The first sweep of `owner` running at `now`, if any.
const Sweep* active_sweep(const Radar& radar, const Owner& owner, float now);

}  // namespace uav

namespace carepackage {

// The use button is held at a crate (bots write it; the crate opening reads it).
struct UseCrate {
  bool value = false;
  friend bool operator==(const UseCrate&, const UseCrate&) = default;
};

// The crate a bot is sent to claim.
struct CrateGoal {
  eng::Entity bot;
  glm::vec3 center{0.0f};
  float distance = 0;
  friend bool operator==(const CrateGoal&, const CrateGoal&) = default;
};
// The crates the bots are sent to claim, a resource of the app: written each
// frame by the care package's crate opening, emptied at a match's start,
// read by the bots' objective choice and their use of a crate.
struct CrateGoals {
  std::vector<CrateGoal> goals;  // by distance, one (its nearest) per bot
  // Replaces the goals with a frame's: sorted by distance, each bot's nearest kept.
  void set(std::vector<CrateGoal> frame);
  void clear() { goals.clear(); }
  // The crate centre recorded for a bot, or none.
  std::optional<glm::vec3> for_bot(eng::Entity bot) const;
};

}  // namespace carepackage

}  // namespace killstreaks
