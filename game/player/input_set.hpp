#pragma once
#include <cstdint>

namespace player {
// Local devices are read into the pawns' inputs; runs before the movement step.
enum class InputSet : std::uint8_t { Read };
}  // namespace player
