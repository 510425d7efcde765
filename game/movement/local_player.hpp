#pragma once
namespace movement {
// Marks the pawn this machine's player controls.
struct LocalPlayer {};
}  // namespace movement
