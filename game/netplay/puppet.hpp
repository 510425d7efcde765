#pragma once
namespace netplay {
// Marks a guest's copy of a remote player's pawn, posed from the network.
struct Puppet {};
}  // namespace netplay
