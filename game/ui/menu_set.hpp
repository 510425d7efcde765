#pragma once
// The menus' steps as sets, for the features ordered around them.
#include <cstdint>

namespace ui {

// MenuInput: the menus' input. Focus (Update, the Present phase): the
// menus' close requests and their published focus, which the match's menus
// follow. Hub (Update, the React phase): the hub's station menus, its leave
// request and best times, which the training base's runs and the hub's test
// driver follow.
enum class MenuSet : std::uint8_t { MenuInput, Focus, Hub };

}  // namespace ui
