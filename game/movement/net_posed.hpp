#pragma once
// A guest's copy of a remote player's pawn, posed from the network (netplay's
// Puppet brings it): the halt of frozen movers leaves its motion alone, and
// its health, death and respawn are the host's alone (combat applies no
// damage, regeneration or respawn to it; a shot's hit on it is not confirmed
// locally).
namespace movement {
struct NetPosed {};
}  // namespace movement
