#pragma once
// The two sides, which every layer speaks of; the type keeps the name the
// match rules gave it.
#include <cstdint>

namespace match {
enum class Team : std::uint8_t { Allies = 0, Axis = 1 };
}
