#pragma once
namespace combat {
// Marks a pawn that has died and not yet respawned.
struct Dead {};
}  // namespace combat
