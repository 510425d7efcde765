#pragma once
namespace player {
// Marks the pawn this machine's player controls.
struct LocalPlayer {};
}  // namespace player
