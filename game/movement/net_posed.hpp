#pragma once
// A guest's copy of a remote player's pawn, posed from the network (netplay's
// Puppet brings it): the halt of frozen movers leaves its motion alone.
namespace movement {
struct NetPosed {};
}  // namespace movement
