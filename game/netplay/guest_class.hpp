#pragma once
// A guest's class as the host takes it: each gun turned into one this
// machine can build, the perks and items of a known form, the whole cut to
// what a player may carry before it becomes the guest pawn's class.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/loadout/loadout.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace content {
struct Content;
}

namespace netplay {

// The spec this machine builds for a gun spec a guest sent (the spec itself,
// or the base-game stand-in of an optional game's weapon).
using SpecResolver = std::function<std::string(std::string_view spec)>;
SpecResolver content_spec_resolver(const content::Content* content);

// Each gun as (resolved spec, its upper-case copy, no text, the gun's number
// when the spec stayed, else 0); a replaced spec is logged.
std::vector<loadout::ClassGun> accept_guest_class_guns(const SpecResolver& resolve,
                                                       std::span<const multiplayer::protocol::Gun> guns);

// The class "Online" for a guest's class message, sanitised; none when the
// message names no gun.
std::optional<loadout::PawnClass> guest_class(const multiplayer::protocol::Class& message, const SpecResolver& resolve);

}  // namespace netplay
