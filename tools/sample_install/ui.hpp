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
std::vector<std::uint8_t> ui_mp_zone_image();
// The same with the in-match class and team menus and the default classes' table.
std::vector<std::uint8_t> ui_mp_match_zone_image();

// Writes the three UI zones under zone/english and their archive under main.
base::Result<void> write_sample_ui(const std::filesystem::path& dir);
// Rewrites the UI zone of an install written by write_sample_ui with the in-match menus.
base::Result<void> write_sample_match_menus(const std::filesystem::path& dir);
// Rewrites it with the supply screens' create-a-class template and a main
// menu whose left-hand column has the row the supply rows are added at.
base::Result<void> write_sample_supply_menus(const std::filesystem::path& dir);
// Rewrites it with the supply screens' template and the assault class's
// create-a-class popups, which the optional games' popups are built from.
base::Result<void> write_sample_cac_menus(const std::filesystem::path& dir);

}  // namespace sample_install
