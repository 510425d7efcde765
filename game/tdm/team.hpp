/*
 * Gives the two teams fixed one-byte values, 0 and 1.
 */
#pragma once
#include <cstdint>

namespace tdm {
enum class Team : std::uint8_t { Allies = 0, Axis = 1 };
}
