#pragma once
#include <cstdint>

namespace player {
// Read: local devices are read into the pawns' inputs; runs before the
// movement step. Scripted: a harness presses keys and buttons on the devices
// for what reads or swallows them after it.
enum class InputSet : std::uint8_t { Read, Scripted };
}  // namespace player
