#pragma once
// A guest's class as the host takes it: each gun turned into one this
// machine can build, the perks and items of a known form, the whole cut to
// what a player may carry before it becomes the guest pawn's class.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/generic/ui_zone.hpp"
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

// The class a guest's pawn plays with until its own arrives, and in place of
// one the host refuses.
loadout::PawnClass default_guest_class();

// The class the host gives a guest's pawn for its class message: the
// guest's own when the class editor could have built it (checked against
// the stats table `items`, when there is one, and the guest's installed
// `games`), else the default class with the reason; none when the message
// names no gun.
// What the host checks a guest's class against that only the menus know:
// the stats table of its menus' content (kept alive with it; none without
// menus), put in once as the match begins.
struct ClassCatalogue {
  std::shared_ptr<const drelk::zone::generic::StringTable> items;
};

struct HostedClass {
  loadout::PawnClass cls;
  std::optional<std::string> refused;  // why the guest's own class was not taken
};
std::optional<HostedClass> host_guest_class(const multiplayer::protocol::Class& message, const SpecResolver& resolve,
                                            const drelk::zone::generic::StringTable* items, std::uint8_t games);

}  // namespace netplay
