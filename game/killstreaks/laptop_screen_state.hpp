#pragma once
// The laptop screen's state that the match reads: the screen's image (the
// laptop prop in the hands shows it) and whether it is on. The screen itself,
// its cursor, picking and UI tree are the UI's (ui/laptop_screen/), which
// makes the image and switches the screen on and off.
#include <optional>

#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "game/player/scope_style.hpp"

namespace killstreaks::laptop_screen {

// The screen image's size in pixels.
inline constexpr float kScreenWidth = 640, kScreenHeight = 400;

// The screen image, made once when the app has a renderer; the laptop prop
// and the screen's UI tree take it from here.
struct LaptopImage {
  eng::render::ImageId image;
  eng::render::ImageId placeholder;  // fully transparent, for images not set yet
};
std::optional<eng::render::ImageId> laptop_screen_image(const eng::World& world);

// A click on the screen's map made by a scripted run (the streak harness):
// the screen takes it as a left click and clears it.
struct ScriptedClick {
  bool clicked = false;
};

// LaptopScreenOn (the screen is on), which the look and the aim assist of
// the pawn layer read too: game/player/scope_style.hpp.

}  // namespace killstreaks::laptop_screen
