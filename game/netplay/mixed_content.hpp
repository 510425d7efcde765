#pragma once
// Guns of the optional games in networked matches. Host and guests may have
// different outside games installed: a guest sends the host only guns the
// host's games can build (fallbacks in their place, with a notice for the
// HUD), the host and the guests build every gun they cannot build as its
// base-game fallback (each such spec announced once per process), and a test
// switch forces a class of chosen guns on the local player once.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "game/loadout/loadout.hpp"
#include "game/weapons/stats.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace content {
struct Content;
}

namespace netplay {

// The games mask: one bit per outside game.
namespace game_bit {
inline constexpr std::uint8_t kBase = 1, kGrenmark = 2, kSorrel = 4, kOstvald = 8;
}

// The bit of a spec's game by its prefix ("tosvik_" Sorrel, "peskar_"
// Grenmark, "ulkor_" Ostvald; anything else the base game).
std::uint8_t spec_game_bit(std::string_view spec);
bool has_optional_game_prefix(std::string_view spec);
// The game's title in messages, and its short name in the install log.
std::string_view game_title(std::uint8_t bit);
std::string_view game_short_name(std::uint8_t bit);

// The games installed here: the base game always, the others when install
// discovery finds them. Computed once per process; logs
// "online: games installed: ..." with the optional games present.
std::uint8_t installed_games_mask();
// The mask and its log text for a given set of found games.
std::uint8_t games_mask_of(bool grenmark, bool sorrel, bool ostvald);
std::string games_installed_line(std::uint8_t mask);

// The weapon record of a spec over the match content (null: no zones), or
// null when the spec does not build here. A bare name builds as "name:".
weapons::WeaponRef build_weapon_from_spec(const content::Content* catalogue, std::string_view spec);

// Resolution with its parts given: `builds` says whether a spec builds here,
// `fallback` gives a spec's base-game stand-in; `announce` is called for
// each replaced spec (it keeps the once-per-process list).
std::string resolve_weapon_spec_with(std::string_view spec, const std::function<bool(std::string_view)>& builds,
                                     const std::function<std::string(std::string_view)>& fallback,
                                     const std::function<void(std::string_view spec, std::string_view fallback)>& announce);
// The spec this machine can build: the spec itself, or its fallback (with
// the infrared laser when the spec had it); the first replacement of a spec
// in this process logs "online: drawing {} as {} (no {} here)".
std::string resolve_weapon_spec(const content::Content* catalogue, std::string_view spec);
// The base-game stand-in of a spec (without attachments).
std::string weapon_fallback(const content::Content* catalogue, std::string_view spec);

// The shown name of a spec: the built record's display name, else the spec
// cut at its first colon without its game prefixes, in upper case.
std::string weapon_display_name(const content::Content* catalogue, std::string_view spec);
std::string bare_display_name(std::string_view spec);

// The announced list: true when the spec was not in it yet (and is now);
// false also when its lock is poisoned.
bool announce_replaced_spec(std::string_view spec);

// A gun of the guest's class put in another's place for the host: the
// display names of both (the records' localization keys, or the bare names
// of guns that do not build here) and the title of the game the host lacks.
struct ReplacedGun {
  std::string from, to;
  std::string game;
  friend bool operator==(const ReplacedGun&, const ReplacedGun&) = default;
};

// "Class changed: " and a piece "{from} -> {to} (the host hasn't got {game})"
// a gun, joined by ", ", each name as `shown` gives it.
std::string class_changed_text(std::span<const ReplacedGun> guns,
                               const std::function<std::string(std::string_view)>& shown);

// A notice for the HUD that the guest's class was fitted for the host: a
// message of the app, sent by the guest's class sender (the netplay plugin
// adds its queue) and shown and logged by the HUD, which turns the names'
// keys into their texts; `text` is the notice with the names as they are.
struct MixedContentNotice {
  std::string text;
  std::vector<ReplacedGun> guns;
};

// The class entry of a gun put in another's place: the spec, its upper-case
// copy as the label, no text, camo 0.
loadout::ClassGun replaced_entry(std::string spec);

// A guest's class made fit for a host with the games `host_games`: guns of
// games the host lacks become their fallbacks (spec, its upper-case copy,
// no text, 0), with one notice text for all of them.
struct ClassForHost {
  loadout::PawnClass cls;
  std::optional<std::string> notice;  // "Class changed: ...", the names as `display_name` gives them
  std::vector<ReplacedGun> replaced;
};
ClassForHost class_for_host(const loadout::PawnClass& cls, std::uint8_t host_games,
                            const std::function<std::string(std::string_view)>& fallback,
                            const std::function<std::string(std::string_view)>& display_name);
// The lobby message of a class: the first two guns with their numbers (at
// most 255), the first three perks, the special grenade and inventory item
// only when short and of letters, digits, '_', ':' and '+'.
multiplayer::protocol::Class class_message(const loadout::PawnClass& cls);
bool sendable_class_item(std::string_view item);
// The guest's own class as the host builds its soldier's from the lobby
// message: the first two guns without a supply variant (the message has no
// room for one, and a variant changes the gun's handling), the perks the
// host takes of the first three, the special grenade and the inventory item
// only when they are sent and of a form the host keeps. Names, labels and
// camos stay: they change nothing the host simulates.
loadout::PawnClass class_as_host_builds(const loadout::PawnClass& cls);

// The games of the host: the lobby member with peer 0, else 0.
std::uint8_t host_games_of(const std::vector<multiplayer::protocol::Member>& members);

// Guest: the local player's changed class, fitted and sent to the host.
void send_class_to_host(eng::World& world);

}  // namespace netplay
