#pragma once
// Classes and the loadout a pawn carries: the class components, the
// pending classes of the local players, the loadout built from a class at
// every spawn, and the lookups other features make on a loadout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/loadout/class.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/stats.hpp"

namespace drelk {
struct Zone;
struct GenericStruct;
}  // namespace drelk
namespace eng {
class World;
}

namespace ostvald {
struct OstvaldCatalog;
}

namespace loadout {

// Resource: a class chosen by each local player (split-screen slots 0..3),
// taken by the player's pawn.
struct PendingClasses {
  std::array<std::optional<PawnClass>, 4> slots;
};

// Component: a requested weapon switch, taken by the switch system.
struct SwitchInput {
  std::optional<std::size_t> slot;
};

inline constexpr std::uint32_t kAltInventory = 0;   // an inventory item (launcher, charge, mine)
inline constexpr std::uint32_t kAltUnderBarrel = 1;  // the primary's under-barrel launcher
inline constexpr std::uint32_t kAltNone = 2;

inline constexpr std::uint8_t kPhaseSwitching = 0;
inline constexpr std::uint8_t kPhaseToggle = 1;  // quick toggle with an under-barrel launcher
inline constexpr std::uint8_t kPhaseIdle = 2;

inline constexpr std::uint8_t kRaiseNormal = 0;
inline constexpr std::uint8_t kRaiseQuick = 1;
inline constexpr std::uint8_t kRaiseFirst = 2;
inline constexpr std::uint8_t kRaiseEmpty = 3;

// Component: what the pawn carries now.
struct Loadout {
  PawnClass cls;                         // as built: only the guns that resolved
  std::vector<ClassGun> weapons;         // one per slot: guns, then the alternate or inventory weapon
  std::vector<weapons::WeaponRef> stats;  // one per slot
  // The saved state of every slot not in the hands; none for the live slot.
  std::vector<std::optional<weapons::WeaponState>> stored;
  std::uint32_t alt_kind = kAltNone;
  float alt_raise_time = 0.0f;
  std::size_t alt_slot = 0;  // meaningless with kAltNone
  // The weapon switch.
  std::size_t switch_target = 0;
  float phase_start = 0.0f, phase_end = 0.0f;
  std::uint8_t raise_kind = kRaiseNormal;
  bool raising = false;
  std::uint8_t switch_phase = kPhaseIdle;
  std::size_t live_slot = 0;
  std::uint64_t raised_slots = 1;
  std::size_t previous_slot = 0;

  std::size_t gun_count() const { return std::min(stats.size(), cls.guns.size()); }
  bool has_alt() const { return alt_kind != kAltNone; }
  bool alt_in_hand() const { return has_alt() && alt_slot == live_slot; }
  bool has_perk(std::string_view perk) const;
};

// The spec with every "irlaser" and empty attachment dropped and, when
// `add`, one "irlaser" appended: "name:" + attachments joined by "+".
std::string weapon_spec_with_irlaser(std::string_view spec, bool add);

// The gun of the first slot holding `stats`, or none.
const ClassGun* loadout_slot_of_def(const Loadout& loadout, const weapons::WeaponStats* stats);

struct HeldWeapon {
  weapons::WeaponRef stats;
  std::size_t slot = 0;
  std::uint32_t clip = 0, reserve = 0;
};
// Every slot holding a weapon: the live slot from `live`, the others from
// their stored states.
std::vector<HeldWeapon> loadout_held_weapons(const Loadout& loadout, const weapons::WeaponState& live);

// The first asset of that type and exact name over the zones in order.
const drelk::GenericStruct* content_find_asset(std::span<const drelk::Zone> zones, std::uint32_t asset_type,
                                               std::string_view name);

struct ResolvedGun {
  ClassGun gun;
  weapons::WeaponRef stats;
};
// Every gun that resolves, in order; the others are left out.
std::vector<ResolvedGun> resolve_class_guns(std::span<const drelk::Zone> zones, std::span<const ClassGun> guns,
                                            std::span<const std::string> perks);

// A loadout built from a class: the pawn's weapon state and what it carries.
struct BuiltLoadout {
  Loadout loadout;
  weapons::WeaponState live;
  float sprint_scale = 1.0f;
  float damage_scale = 1.0f;
};
// None when none of the class's guns resolves. `laser` adds the infrared
// laser to every gun (the local player with TARNWICK_LASER set).
std::optional<BuiltLoadout> build_loadout(std::span<const drelk::Zone> zones, const PawnClass& cls, bool laser);

// The alternate weapon of an Ostvald gun with a launcher: the item name and
// its raise time; none when any step is missing.
struct AltWeapon {
  std::string item;
  float raise_time = 0.6f;
};
std::optional<AltWeapon> ostvald_alt_weapon(std::string_view gun);
// The same from a given catalogue.
std::optional<AltWeapon> ostvald_alt_weapon_in(const ostvald::OstvaldCatalog& catalog, std::string_view gun);

// Gives a spawned pawn its class: the class becomes its PawnClass and its
// loadout is built now from the match content (when the pawn has a weapon
// state and a mover and a gun resolves; otherwise the loadout system keeps
// trying every frame). Returns whether the loadout was built.
bool issue_loadout(eng::World& world, eng::Entity pawn, PawnClass cls);

// The class of a player who has chosen none and has no class table to take
// one from: the stock rifle a pawn holds before it has a class, the sidearm
// and the one flashbang a pawn without a class carries.
PawnClass stock_class();

// Whether a living pawn given a new class takes it at once rather than at its
// next spawn: it has not fired since it spawned and the match began less than
// 15 s ago (`match_start` none: no match).
bool takes_class_now(std::uint32_t shots, float now, std::optional<float> match_start);

// A class received from another machine, cut to what a player may carry:
// at most two guns and one inventory item from the fixed list, bounded
// texts and perk list, no variant on a gun that is not that variant's
// weapon. The online play runs it before inserting a guest's class.
PawnClass sanitize_received_class(PawnClass cls);

}  // namespace loadout

// The loadout plugin: local players' chosen classes onto their pawns, the
// loadout built at every spawn, the switch keys and the weapon switch,
// chained after the input and before the weapons fire; the last stand's
// pistol; and the reader through which combat sees a pawn's loadout.
namespace loadout {

// The loadout chain's set in the update schedule.
enum class LoadoutSet : std::uint8_t { Chain };

// The developer class (TARNWICK_LOADOUT and its companions), or none when
// the switch is unset: `loadout` is the switch's text, the others theirs.
std::optional<PawnClass> debug_class(std::optional<std::string_view> loadout, std::optional<std::string_view> perks,
                                     std::optional<std::string_view> inventory,
                                     std::optional<std::string_view> inventory_camo);
// An unsigned decimal with an optional "+"; anything else (or overflow) 0.
std::uint64_t switch_number(std::string_view text);

// The info line of a built class.
std::string class_line(const PawnClass& cls, std::span<const ClassGun> weapons);

// What combat, the grenades and the explosives read of a loadout
// (combat::LoadoutFacts): its class's perks and special grenade and its
// switch phase.
combat::LoadoutFacts loadout_facts(const Loadout& loadout);
// Brings every pawn's combat::LoadoutFacts in step with its loadout where
// they differ. The facts come and go with the loadout itself (observers of
// LoadoutPlugin); a system that changes a loadout's switch or class runs
// this before it ends, so that no other system sees the two apart.
void keep_loadout_facts(eng::World& world);
// The observers that insert a pawn's facts with each loadout inserted and
// remove them with the loadout (LoadoutPlugin adds them).
void keep_facts_with_loadouts(eng::App& app);

void assign_pending_class(eng::World& world);
void give_loadout(eng::World& world);
void read_switch_keys(eng::World& world);
void run_weapon_switch(eng::World& world);
void last_stand_sidearm(eng::World& world);

struct LoadoutPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace loadout
