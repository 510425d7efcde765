#pragma once
// The sample install's UI zones: a small main menu, an options page bound to
// settings, a quit pop-up and the message pop-up of a failed start, with a
// font, the cursor, the fill image and the map's loading screen.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kUiArchiveName = "sample_ui.qzd";
inline constexpr const char* kUiFontName = "fonts/normalFont";
inline constexpr std::uint32_t kUiFontPixelHeight = 24;
// The main menu's music and the interface sounds ("mouse_click", "mouse_over").
inline constexpr const char* kUiMusic = "music_mainmenu";
// The main menu's background colour (sRGB bytes) and its start button's rectangle on the 640x480 screen.
inline constexpr std::uint8_t kMainBackground[3] = {20, 26, 41};
inline constexpr float kMainStartRect[4] = {60, 160, 240, 36};
inline constexpr std::uint8_t kButtonBackground[3] = {46, 84, 150};

std::vector<std::uint8_t> ui_code_post_gfx_zone_image();
std::vector<std::uint8_t> ui_localized_zone_image();
// The multiplayer menus: the main menu and its pages, the in-match class,
// team and pause menus with the default classes' table, the create-a-class
// menus (the class list, the assault class with its popups) and the supply
// screens' template, whose main menu has a left-hand row at height 250.
std::vector<std::uint8_t> ui_mp_zone_image();
// The same without the in-match menus, the assault class and the supply
// template: a pawn then spawns without a class menu to answer.
std::vector<std::uint8_t> ui_mp_plain_zone_image();

// Writes the three UI zones under zone/english and their archive under main.
base::Result<void> write_sample_ui(const std::filesystem::path& dir);
// Rewrites the multiplayer menus' zone of an install with the plain one.
base::Result<void> write_sample_plain_menus(const std::filesystem::path& dir);

}  // namespace sample_install
