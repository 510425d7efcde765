#pragma once
// The pawn's wait for a class choice, kept apart from the loadout so that the
// player's camera, which holds still while it lasts, needs no loadout header.

namespace player {

// Component: the pawn waits for a class choice.
struct AwaitingClass {};

}  // namespace player
