#pragma once
// The menus' steps as sets, for the features ordered around them.
#include <cstdint>

namespace ui {

// Update, the Input phase:
// - Frame: the menus' set-up of the frame, its steps one after another:
//   Link (the menus' part of the input context), Content (the previews, the
//   font atlases, the loading screen, the match's menu content and the
//   HUD's set-up), Pages (the match's menu figures, the chat, mastery, the
//   match summary and the settings page) and Pad (the pad's menu presses
//   and prompts). The rest of the phase's input reads or draws over what it
//   set up and follows it: the browsers, the lobby, the menus' own input,
//   the bug report, and the free camera's, the settings', the sounds', the
//   wardrobe's, the gameplay's, the hub's, the campaign's and the editors'.
// - MenuInput: the menus' input (the split-screen menus' in the Present
//   phase); the hints and the server's query answers follow it.
// Focus (the Present phase): the menus' close requests and their published
// focus, which the match's menus follow. Hub (the React phase): the hub's
// station menus, its leave request and best times, which the training
// base's runs and the hub's test driver follow.
enum class MenuSet : std::uint8_t { Frame, Link, Content, Pages, Pad, MenuInput, Focus, Hub };

}  // namespace ui
