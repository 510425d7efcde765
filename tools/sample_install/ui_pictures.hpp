#pragma once
// The sample install's UI pictures: the font's glyph atlas, the cursor, the
// check boxes, the drill yard's loading picture, the maps' minimap pictures
// and the HUD's objective icons.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"

namespace sample_install {

inline constexpr int kUiAtlasSize = 256;
inline constexpr const char* kFontImage = "sample_ui_font";
inline constexpr const char* kCursorImage = "sample_ui_cursor";
inline constexpr const char* kLoadImage = "sample_ui_loadscreen";
inline constexpr const char* kWarrenMapImage = "sample_warren_map";
inline constexpr const char* kYardMapImage = "sample_drillyard_map";
inline constexpr const char* kCheckedImage = "sample_ui_checkbox_checked";
inline constexpr const char* kClearImage = "sample_ui_checkbox_clear";

struct GlyphRec {
  std::uint16_t letter = 0;
  std::int8_t x0 = 0, y0 = 0;
  std::uint8_t dx = 0, w = 0, h = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};
struct FontAtlas {
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kUiAtlasSize * kUiAtlasSize * 4, 0);
  std::vector<GlyphRec> glyphs;
};

// The printable ASCII glyphs, white with coverage in alpha, from the bundled
// font; without it each glyph is a plain block so texts still show.
const FontAtlas& font_atlas();
// An arrow: white with a dark edge, its tip at the picture's centre (32 x 32).
std::vector<std::uint8_t> cursor_pixels();
// A 16 x 16 check box: a light frame, filled when ticked.
std::vector<std::uint8_t> checkbox_pixels(bool ticked);
// The drill yard's loading picture (64 x 64).
std::vector<std::uint8_t> loadscreen_pixels();
// The warren's (80 x 80) and the drill yard's (64 x 64) minimap pictures.
std::vector<std::uint8_t> warren_map_pixels();
std::vector<std::uint8_t> yard_map_pixels();
// A picture the UI archive holds as "images/<image>.qzi", drawn through the
// material `material` of the same size.
struct UiPicture {
  std::string material, image;
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
// The maps' pictures beside the drill yard's and the warren's, by the names
// the game looks for: the minimaps, which the HUD and the pause menu's map
// box draw ("compass_map_<map>", covering the square between the map's two
// "minimap_corner" points), of the Saltmarsh and the Iron Yard; and the
// loading pictures ("loadscreen_<map>"), which the map picker's tiles and the
// loading cards show, of those maps and the campaign's levels; and beside
// them the sides' emblems ("faction_128_<side>") and the first rank's
// ("rank_pvt1").
std::vector<UiPicture> map_pictures();
// The Sorrel map's minimap and loading picture under Sorrel's own names
// ("compass_map_<key>", "loadscreen_<key>"), as loose images of the Sorrel
// install's archives (the material and the image share the name).
std::vector<UiPicture> sorrel_map_pictures();

// What an objective icon without a letter shows in its disc (the sabotage
// targets' and the headquarters' icons have no letter): nothing, a crosshair
// (a place to take or destroy), a shield (one to hold) or a cross (a bomb to
// defuse).
enum class IconMark : std::uint8_t { None, Crosshair, Shield, Cross };
// A 32 x 32 objective icon in RGBA: a ring of the colour (a diamond for the
// bomb) round a dark disc, with the label's letter ('a' to 'c'), else the mark.
std::vector<std::uint8_t> objective_icon_pixels(std::array<std::uint8_t, 3> rgb, char letter, bool diamond,
                                                IconMark mark = IconMark::None);
// The HUD's objective icons as "images/<name>.qzi".
void objective_icons(std::vector<testing::QzdEntry>& entries);

}  // namespace sample_install
