#pragma once
// Match events the host tells every guest about once they happen (kills,
// thrown grenades, launched explosives, the match's end) and what a guest
// does with them: the kill feed and the local kill and damage messages, the
// grenades and projectiles to draw, the scores and the end of the match.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

// Hit locations travel as the combat module numbers them (0 head, 1 neck,
// 2 torso, 3 lower torso, 4 legs); an unknown value reads as the torso.
std::uint8_t wire_hit_location(combat::HitLocation location);
combat::HitLocation hit_location_of_wire(std::uint8_t wire);
// The host's kill as a guest's record. The wire carries the weapon's name
// through the weapon-spec filter only (a grenade's "Frag Grenade" arrives as
// "FragGrenade"), so the guest tells the kinds the host's damage named by
// the names as they arrive: a fall, the knife, a kill streak's weapon, and a
// grenade or an explosive definition whose shown name filters to it, which
// then takes that shown name again; any other name is a gun's, kept as it came.
combat::Killed guest_kill_record(const eng::World& world, eng::Entity victim, std::optional<eng::Entity> attacker,
                                 std::string_view weapon, std::uint8_t wire_location);
// "Some(Allies)", "Some(Axis)" or "None" for an outcome byte.
std::string outcome_text(std::uint8_t outcome);

// Host systems.
void relay_kills(eng::World& world);
void relay_throws_and_launches(eng::World& world);
void announce_match_over(eng::World& world);
// A claymore or C4 charge that went off, for the guests to remove theirs.
void relay_charge_explosions(eng::World& world);

// The one local player's pawn, or none when there is none or several.
std::optional<eng::Entity> sole_local_pawn(eng::World& world);
// Guest lookups: the remote pawn carrying a network id; the guest's own pawn
// for its own id, else the remote pawn.
std::optional<eng::Entity> pawn_entity_by_id(eng::World& world, std::uint16_t id);
std::optional<eng::Entity> pawn_entity_by_id_or_own(eng::World& world, std::uint16_t id);
// The network id of a pawn entity, 0xFFFF when it carries none.
std::uint16_t pawn_id_of_entity(const eng::World& world, eng::Entity e);

// Guest: one of the host's lobby messages about the match (MatchOver, Kill,
// Scores, Throw, Launch); false for any other message.
bool guest_apply_match_message(eng::World& world, const multiplayer::protocol::LobbyMessage& message, float now);

// Guest: the host restarted its match in place (its world state showed it,
// with its new start on this game's engine clock): the guest's copy runs
// again from `start` as the host's does, its local players free to play.
void guest_match_restart(eng::World& world, float start);

}  // namespace netplay
