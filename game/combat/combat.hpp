#pragma once
// Damage, death and respawn: damage requests become health changes, deaths,
// kill credit and kill-feed lines; health regenerates; dead pawns come back
// at a chosen spawn point; fresh spawns are marked and every pawn's hit
// locations are posed for its stance and lean.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/combat/spawn.hpp"

namespace combat {

// What dealt damage, beside its weapon's name: a gun (and whatever names
// no kind of its own), the knife, a hand grenade, an explosive (a launched,
// placed or planted charge), a kill streak, or a fall. A kill's tellers pick
// its icon by it.
enum class DamageKind : std::uint8_t { Gun, Melee, Grenade, Explosive, Streak, Fall };

// A damage request (message).
struct Damage {
  eng::Entity victim;
  std::string weapon;  // weapon name or a cause ("falling")
  std::optional<eng::Entity> attacker;
  float amount = 0.0f;  // before the attacker's scale
  HitLocation location = HitLocation::Torso;
  DamageKind kind = DamageKind::Gun;
  // The explosive's definition key or the kill streak's weapon key, where
  // one dealt it; empty otherwise.
  std::string source{};
};

// A pawn was killed (message): the one record every teller of the kill
// (the match's kill feed, the HUD's feed rows, the spectator's box, the
// simulation log, a guest's feed) renders its line from. The names come
// from the pawns as the kill is told.
struct Killed {
  eng::Entity victim;
  std::string weapon;
  std::optional<eng::Entity> attacker;
  HitLocation location = HitLocation::Torso;
  DamageKind kind = DamageKind::Gun;  // the killing damage's
  std::string source{};               // the killing damage's explosive or streak key
  friend bool operator==(const Killed&, const Killed&) = default;
};

// All damage this pawn takes is multiplied by `value` (set with its loadout:
// 0.75 with the armour perk; 0 makes the pawn take no damage).
struct DamageScale {
  float value = 1.0f;
};

struct KillFeedEntry {
  std::string text;
  float time = 0.0f;  // match time it was added
  Killed kill{};      // the kill the line tells (`tell_kill`)
  friend bool operator==(const KillFeedEntry&, const KillFeedEntry&) = default;
};
// Resource: the newest lines of the kill feed, and how many lines the
// match has added in all. Lines are added through `kill_feed_add` only,
// which keeps the newest `kKillFeedKept`: what shows the feed shows its last
// few lines (the spectator's match box five, the simulation log's end eight).
struct KillFeed {
  std::vector<KillFeedEntry> entries;
  std::uint64_t added = 0;
};
inline constexpr std::size_t kKillFeedKept = 64;
void kill_feed_add(KillFeed& feed, KillFeedEntry entry);

// Where and when the pawn last entered play.
struct Spawned {
  glm::vec3 at{0.0f};
  float time = 0.0f;
  friend bool operator==(const Spawned&, const Spawned&) = default;
};

// Inserted on entering a match, once combat is ready for pawns.
struct CombatReady {};

// Pawns whose Dead was removed (respawned) since the loadout last gave them
// their class: filled by the loadout's observer as any system respawns a
// pawn, so each such system declares it as written.
struct Respawned {
  std::vector<eng::Entity> pawns;
};

// Resource: the danger a respawn keeps away from, the air strikes under way.
// The combat plugin puts it in the world; the kill streaks copy their strikes
// in before the respawns run, and without them no point is dangerous.
struct SpawnDanger {
  std::vector<StrikeRun> strikes;
};

// Resource, optional: the objective flags a team holds (engine position and
// the holding team), which a domination respawn leans toward when its own
// team holds one and away from when the other does. The combat plugin puts
// it in the world; the modes copy the held flags in before the respawns run,
// and without them no flag counts.
struct HeldFlag {
  glm::vec3 position{0.0f};
  Team holder = Team::Allies;
  friend bool operator==(const HeldFlag&, const HeldFlag&) = default;
};
struct SpawnFlags {
  std::vector<HeldFlag> held;
};

// The combat plugin's environment switch, read as the plugin is built (a
// resource inserted before it is kept): TARNWICK_SIM present logs a line per
// respawn.
struct CombatSwitches {
  bool sim = false;
};

// The combat chain's set in the update schedule: `Chain` (after the
// movement) regenerates, respawns and poses hit locations; the fire system
// runs after it so shots meet hit locations posed this tick. The frame's
// damage is applied in the spine's Resolve step (state/phase.hpp), after
// every sender of `Damage` in the simulation and before the readers of
// `Killed` (score, streaks, feeds) in the same frame.
enum class CombatSet : std::uint8_t { Chain };

inline constexpr float kRegenDelay = 5.0f;
inline constexpr float kRegenThreshold = 0.55f;
inline constexpr float kDownedImmunity = 0.5f;
inline constexpr float kDownedTime = 10.0f;
inline constexpr float kRecentSpawnWindow = 10.0f;
inline constexpr std::uint32_t kPawnSightMask = collision::kMaskWorld;  // the world's static geometry

// Damage of a fall of `inches`: nothing up to 128, the full maximum from 300.
float fall_damage(float inches, float max_health);
// Health after one regeneration step.
float regenerated(float hp, float last_hit, float now, float dt, float max_health);
// Respawn delay: 2 s, 10 s in hardcore.
constexpr float respawn_delay(bool hardcore) { return hardcore ? 10.0f : 2.0f; }
// Who a kill names: the killer, when a pawn other than the victim killed it,
// and the victim (empty without a pawn), by their pawns' names.
struct KillNames {
  std::optional<std::string> killer;
  std::string victim;
};
// The pawn a kill credits: its attacker, when that is a pawn other than the victim.
std::optional<eng::Entity> kill_killer(const eng::World& world, const Killed& kill);
KillNames kill_names(const eng::World& world, const Killed& kill);
// The kill-feed line of a kill; no killer gives "<victim> died".
std::string kill_feed_line(const Killed& kill, const KillNames& names);
// Tells a kill in the match's kill feed (when the world has one): its line,
// from the record and the pawns' names now, added at `now`. Returns the line.
std::string tell_kill(eng::World& world, const Killed& kill, float now);
// The name a kill-streak weapon shows in the kill feed; others unchanged.
std::string_view killstreak_display_name(std::string_view weapon);

// The last hostile damage's time: combat::LastHostileDamage (match_rules.hpp).

// The resolve set's systems, in their order.
void falling_damage(eng::World& world);
void apply_damage(eng::World& world);
// The combat chain's systems, in their order.
void regenerate_health(eng::World& world);
void respawn_dead(eng::World& world);
void mark_spawned(eng::World& world);
void pose_hit_locations(eng::World& world);

struct CombatPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace combat
