#pragma once
// Kill streaks: each pawn chooses three of five streaks, earns them by kills
// since its last death and calls them in. The road of a streak:
// streak_choice gives a new pawn its record, earn_streaks counts its kills
// and sets the held bit of an earned kind, streak_input turns keys (or a
// bot's or remote player's request) into HardpointInput, call_in_streaks
// uses the held kind: the UAV to the radar, the airstrike to its queue, the
// care package, sentry gun and helicopter to their pending call lists. The
// HUD hears of each step through StreakNotice.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/collision/layers.hpp"
#include "game/killstreaks/air_support.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/weapons/stats.hpp"

namespace audio::bank {
struct SoundBank;
}

namespace killstreaks {

// ---- the choice ---------------------------------------------------------------

// The list a TARNWICK_STREAKS value names: pieces split at commas, trimmed,
// lower-cased, blanks and hyphens made underscores, matched by identifier
// with or without underscores; distinct, ascending, at most three.
std::vector<killstreaks::StreakKind> parse_streak_list(std::string_view value);
// The held set a TARNWICK_STREAKS_GIVE value grants: "1" all five, else
// the kinds whose display name (or that name without blanks) equals a
// piece, ASCII case ignored, pieces untrimmed.
std::uint8_t parse_streak_give(std::string_view value);
// UAV, airstrike, helicopter.
std::vector<killstreaks::StreakKind> default_streaks();
// The local player's chosen kill streaks as the menus keep them in the stats
// (the bytes of ui::streak_choices_from_stats), written by the UI while its
// state exists.
struct StatsStreakChoice {
  std::vector<std::uint8_t> kinds;
  friend bool operator==(const StatsStreakChoice&, const StatsStreakChoice&) = default;
};
// The configured list for local players: the environment, else the stats'
// choice, else the default.
std::vector<killstreaks::StreakKind> configured_streaks(std::optional<std::string_view> env_value,
                                           const StatsStreakChoice* from_stats);
// The five lists bots draw from, uniformly.
std::span<const std::array<killstreaks::StreakKind, 3>> bot_streak_lists();


// ---- earning ------------------------------------------------------------------

// The key kill-streak deaths are shown and counted under, with the factor
// that travels with it to the kill feed.
struct StreakDeathCause {
  std::string_view key;
  float factor = 1.0f;
  friend bool operator==(const StreakDeathCause&, const StreakDeathCause&) = default;
};
// The kill-streak death cause of a killing weapon (exact name), or none for
// any other weapon: kills by streak weapons never count towards a streak.
std::optional<StreakDeathCause> streak_death_cause(std::string_view weapon);
// Every weapon name that streak_death_cause knows.
std::vector<std::string_view> streak_death_weapons();
// The first candidate the bank knows (without a bank, the first unchecked).
std::optional<std::string> first_known_sound(const audio::bank::SoundBank* bank,
                                             std::span<const std::string_view> candidates);

// What one counted kill gives the killer's record: the kind it earns, if
// any. `kills` is raised; the held bit is set when a kind is earned.
// `heli_routes` tells whether the map has helicopter entry routes.
std::optional<killstreaks::StreakKind> count_kill(killstreaks::Killstreak& ks, bool heli_routes);

// ---- notices and the UAV radar -----------------------------------------------------

struct CrateAmmo {
  friend bool operator==(const CrateAmmo&, const CrateAmmo&) = default;
};
using CrateContents = std::variant<CrateAmmo, killstreaks::StreakKind>;

struct StreakNotice {
  struct Earned {
    std::uint32_t kills = 0;
    killstreaks::StreakKind kind = killstreaks::StreakKind::Uav;
    friend bool operator==(const Earned&, const Earned&) = default;
  };
  struct CalledIn {
    std::string name;
    std::uint8_t team = 0;
    killstreaks::StreakKind kind = killstreaks::StreakKind::Uav;
    friend bool operator==(const CalledIn&, const CalledIn&) = default;
  };
  struct NotAvailable {
    killstreaks::StreakKind kind = killstreaks::StreakKind::Uav;
    friend bool operator==(const NotAvailable&, const NotAvailable&) = default;
  };
  struct AirstrikeWarning {
    friend bool operator==(const AirstrikeWarning&, const AirstrikeWarning&) = default;
  };
  struct CrateOpened {
    CrateContents contents;
    friend bool operator==(const CrateOpened&, const CrateOpened&) = default;
  };
  std::variant<Earned, CalledIn, NotAvailable, AirstrikeWarning, CrateOpened> value;
  // The local player (split-screen slot) whose view shows it: 0 outside
  // split screen and on a networked guest. A called-in notice is for every
  // view and leaves it 0.
  std::uint64_t slot = 0;
  friend bool operator==(const StreakNotice&, const StreakNotice&) = default;
};

// The split-screen slot of a local player's pawn (0 for the local player
// without one); none for bots and remote players.
std::optional<std::uint64_t> local_slot_of(const eng::World& world, eng::Entity pawn);

// ---- call-in -----------------------------------------------------------------------

namespace airstrike {
// Present only while a pawn chooses an airstrike target on its laptop.
struct Selecting {
  eng::Entity pawn;
};
}  // namespace airstrike

namespace carepackage {
struct Calls {
  std::vector<eng::Entity> pawns;  // in call order
};
}  // namespace carepackage

namespace sentry {
struct Calls {
  std::vector<eng::Entity> pawns;
};
// While a pawn carries a sentry gun to place it: the candidate spot, the
// ghost (its green and red copies) and whether the spot takes the gun now.
struct Carrying {
  eng::Transform pose;
  eng::Entity ghost;
  std::optional<eng::Entity> ghost_ok, ghost_blocked;
  float since = 0;
  bool valid = false;
};
}  // namespace sentry

namespace hands {
// On a pawn while it calls a streak in.
struct CallingIn {
  float started = 0.0f;
  killstreaks::StreakKind kind = killstreaks::StreakKind::Uav;
  std::uint8_t step = 0;  // 0 the whole sequence, 2 press onwards, 3 put-away onwards
  friend bool operator==(const CallingIn&, const CallingIn&) = default;
};
enum class HandsPhase : std::uint8_t { LowerGun, RaiseItem, Hold, Press, PutAway, RaiseGun, GunDown };
// The hand-held streak item while a call-in's hand sequence runs (match
// times in seconds); the key hold-back reads `hold` and the phase.
struct HardpointHands {
  weapons::WeaponRef weapon;  // the item, or the gun of a gun-only sequence
  float phase_start = 0.0f;
  float phase_end = 0.0f;
  float released_at = std::numeric_limits<float>::infinity();  // when a laptop selection ended
  HandsPhase phase = HandsPhase::LowerGun;
  bool press = false;     // the streak was called in: press the item
  bool hold = false;      // an airstrike target is being chosen: keep the item up
  bool gun_only = false;  // no item: the gun only goes down and up (sentry carry)
};
}  // namespace hands

// Streak input constants.
inline constexpr float kSelectorTimeout = 6.0f;
inline constexpr float kAimRayLength = 152.4f;
inline constexpr float kWarningRadius = 14.2875f;
inline constexpr std::uint32_t kStreakSightMask = collision::kMaskWorld;

// Resource: whether any pawn's selector stayed open in the last input run
// (the pad's bindings follow it).
struct StreakSelectorOpen {
  bool open = false;
};
bool streak_selector_open(const eng::World& world);

// The selector and slot keys of one pawn's frame. `newly` tells which of
// the streak keys were newly pressed: Digit5..7, F13..F16.
struct StreakKeys {
  bool slot[3] = {false, false, false};
  bool f13 = false, f14 = false, f15 = false, f16 = false;
  bool any = false;  // any key at all was newly pressed this frame
};
// One pawn's input step: updates the selector and gives the selected kind
// (none when nothing is asked). `selecting` is true when this pawn chooses
// an airstrike target; `aim` comes back true when the request aims.
std::optional<killstreaks::StreakKind> streak_input_step(killstreaks::Killstreak& ks, const StreakKeys& keys, float now, bool selecting,
                                            bool& aim);

// A ground point below (x, z): rays straight down from 508 m above over
// 1,524 m; the highest upward-facing hit at most 63.5 m above `ref_y`, else
// the lowest such hit, else (x, ref_y, z). `hits` are the heights of
// upward-facing hits (normal y above 0.5), in any order.
glm::vec3 ground_point_from_hits(float x, float z, float ref_y, std::span<const float> hits);
glm::vec3 ground_point_below(const eng::World& world, float x, float z, float ref_y);

// The view direction of yaw and pitch (radians): -z turned by the yaw, then
// the pitch.
glm::vec3 view_direction(float yaw, float pitch);

// The outside game's whole-inch coordinates of a world point, as a
// bracketed list with one decimal ("[1234.0, -567.0, 89.0]").
std::string wrenfall_point(glm::vec3 p);

// ---- key labels ----------------------------------------------------------------------

// The app's key labels, a resource of the streak plugin, rebuilt by
// refresh_key_labels when the key bindings change: the three streak slots'
// bound keys and the 25 action labels (every action but the two leans) the
// HUD shows.
struct KeyLabels {
  std::array<std::string, 3> slots;
  std::vector<std::string> actions;
};
// The label of the key that calls `kind` for a player who chose `chosen`
// (their Killstreak's list): the slot's bound key, its default digit when
// the label is empty, the empty text when the kind is not chosen.
std::string streak_key_label(const KeyLabels& labels, std::span<const killstreaks::StreakKind> chosen, killstreaks::StreakKind kind);
// The label of binding action `action` (0..26): its entry in the action
// labels (which list the input actions in their order, not by number), else
// the display name of the action's default key; empty past the last action.
std::string action_key_label(const KeyLabels* labels, std::size_t action);

// ---- systems and plugin ------------------------------------------------------------------

void streak_choice(eng::World& world);
void refresh_key_labels(eng::World& world);
void earn_streaks(eng::World& world);
void streak_input(eng::World& world);
void call_in_streaks(eng::World& world);
void airstrike_cursor(eng::World& world);
void hold_back_keys(eng::World& world);
void streak_match_reset(eng::World& world);

// The streak sets in Update: the core chain (choice to airstrike), then the
// helicopter's systems; both only in a match.
enum class StreakSet : std::uint8_t { Core, Helicopter, CallInGate };

struct KillstreaksPlugin : eng::Plugin {
  void build(eng::App& app) override;
  // Kill-streak kills are never taken as a last stand.
  void finish(eng::App& app) override;
};

}  // namespace killstreaks
