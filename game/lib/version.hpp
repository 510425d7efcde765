/*
 * Gives the program's name as one inline constant shared by its includers.
 */
#pragma once

namespace game {
inline constexpr const char* kProgramName = "tarnwick";
}
