#pragma once
// The first-person hands of a streak call-in: the gun goes down, a phone
// (UAV, helicopter) or a laptop (airstrike) comes up, is held or pressed,
// goes away, and the gun comes back; a pawn carrying a sentry only lowers
// the gun until the sentry is down. The call-in's input hold ends when the
// sequence's length has passed. The phase rules are free functions; the
// systems are added by add_hand_systems.
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/weapons/stats.hpp"

namespace content {
struct Content;
}

namespace killstreaks::hands {

// The three items' weapon definitions (none when the install lacks them).
struct HardpointDefs {
  weapons::WeaponRef radar;       // "radar_mp": the UAV's phone
  weapons::WeaponRef laptop;      // "briefcase_bomb_mp", else "airstrike_mp"
  weapons::WeaponRef helicopter;  // "helicopter_mp": the helicopter's phone
};

// The item of a base name ("radar" and so on): the weapon built from
// "<base>:" when its name is "<base>_mp", else none.
weapons::WeaponRef find_hardpoint_weapon(const content::Content* content, std::string_view base);
// Whether a weapon is one of the laptops.
bool is_laptop(std::string_view weapon_name);

// The length of a phase (seconds) for the item `weapon` with default length
// u: the phone's raise, press and put-away follow its clips and the phone
// speed tunable; everything else is max(u, 0.05).
float hardpoint_phase_duration(const weapons::WeaponStats* weapon, HandsPhase phase, float u);

// A new sequence for `item`, started at `now` with the gun's drop time.
HardpointHands start_hands(weapons::WeaponRef item, const weapons::WeaponStats* gun, float now);
// One step of the phase machine; false when the sequence is over (the
// component goes). `gun` is the pawn's current gun (may be null).
bool advance_hands(HardpointHands& h, const weapons::WeaponStats* gun, bool carrying, float now);
// How long a call-in holds its caller back (seconds from its start).
float calling_in_length(const CallingIn& call, const HardpointDefs& defs, const weapons::WeaponStats* gun);

// Each frame: every hand sequence steps on; one that is over (or whose pawn
// died) goes. The hands that a selection raises are in place after it.
void advance_hardpoint_hands(eng::World& world);
// Ends each pawn's call-in once its animation is over, holding the pawn's
// weapon, grenade, knife and switch input empty until then.
void end_calling_in(eng::World& world);

void add_hand_systems(eng::App& app);

}  // namespace killstreaks::hands
