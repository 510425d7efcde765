#pragma once
// The front end's variable font: glyph atlases of one TrueType font at three
// weights, rasterised on demand at the exact pixel size a text needs. A text
// draw asks `next_font_lookup`; a missing (weight, size) is queued and built
// by `next_font_atlas_system` in a later frame, and until then the nearest
// ready atlas stands in, scaled. Atlases are never evicted. What is ready and
// asked for is the app's own (FontAtlases): its indices point into the font
// list of that app's UI content.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drelk/generic/ui_zone.hpp"
#include "engine/text/font.hpp"
#include "game/ui/assets/handle.hpp"

namespace ui {
struct MenuCore;
struct FontsLent;
}

namespace ui::frontend {

enum class FontWeight : std::uint8_t { Regular = 0, Semi = 1, Display = 2 };
// "Regular", "Semi", "Display".
const char* font_weight_name(FontWeight w);
// The weight a style's weight byte names (values above 2 read as Display).
FontWeight font_weight_of(std::uint8_t value);

// A ready atlas: its index in the UI font list, ascent and cap height in
// pixels, and its pixel size. A lookup adds the draw scale.
struct FontAtlasRef {
  std::uint64_t index = 0;
  float ascent = 0, cap_height = 0;
  std::uint16_t pixel_size = 0;
  float draw_scale = 1;
  friend bool operator==(const FontAtlasRef&, const FontAtlasRef&) = default;
};

using FontKey = std::pair<std::uint8_t, std::uint16_t>;  // (weight, pixel size)

struct FontState {
  std::map<FontKey, FontAtlasRef> ready;
  std::vector<FontKey> queue;  // request order, no duplicates
  bool failed = false;
};

// The answer for (weight, size) from a state, queueing the size when its atlas
// is not ready; none when nothing can stand in.
std::optional<FontAtlasRef> font_state_lookup(FontState& state, FontWeight weight, float size);

// Pixels of an atlas built but not yet handed to the image lookup.
struct AtlasPixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The app's front-end fonts, a resource of the UI plugin: the atlases ready
// and asked for, and the pixels of those built but not yet uploaded (by
// atlas name). Written by the atlas system and by every system that paints
// text (a text at a size not ready asks for it).
struct FontAtlases {
  FontState state;
  std::unordered_map<std::string, AtlasPixels> pixels;
};

// Lends an app's atlases to the painters for as long as it lives: their text
// calls reach them through the UI state they paint from (`lent_fonts`). A
// painting system makes one from the resource it declares (none: nothing is
// lent); what was lent before is put back when it ends, so no atlases are
// reachable past the system's run.
class LentFonts {
 public:
  LentFonts(const MenuCore& core, FontAtlases* fonts);
  ~LentFonts();
  LentFonts(const LentFonts&) = delete;
  LentFonts& operator=(const LentFonts&) = delete;

 private:
  // The lent slot itself (the menus' record in the world, or a state's own),
  // not the state: a state made for the call may be gone before this ends.
  FontsLent& slot_;
  FontAtlases* before_;
};

// The lookup every text draw makes on the atlases lent to `ui`; none when
// none are lent (the text then takes the bitmap fonts).
std::optional<FontAtlasRef> next_font_lookup(const MenuCore& core, FontWeight weight, float size);

// The atlas image's width and height for a pixel size.
std::pair<int, int> font_atlas_dimensions(int pixel_size);

// "next:font_" + the weight's letter + "_" + the pixel size.
std::string font_atlas_name(FontWeight weight, int pixel_size);

// A built atlas: the font record for the UI font list (glyph cells in
// texture coordinates, 102 characters), its RGBA pixels and metrics.
struct BuiltAtlas {
  drelk::zone::generic::Font font;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top; white, coverage in alpha
  float ascent = 0, cap_height = 0;
  bool full = false;  // some characters did not fit
};
// The characters of every atlas, in table order.
std::span<const char32_t> font_atlas_characters();
// None when the face or its variation instance cannot be made.
std::optional<BuiltAtlas> build_font_atlas(const eng::text::Font& font, FontWeight weight, int pixel_size);

// The font file's contents (read once; none when it cannot be read).
const std::optional<eng::text::Font>& next_font_file();

// One frame of atlas building against a state and a font: seeds the queue
// when nothing is ready or queued, builds at most six requests (the rest are
// queued again), appends each atlas's record to `added` (its index in the
// UI font list counting on from `font_count`) and hands its pixels to
// `add_image`. A missing font marks the state failed.
void font_atlas_step(FontState& state, const std::optional<eng::text::Font>& font,
                     std::size_t font_count, std::vector<drelk::zone::generic::Font>& added,
                     const std::function<void(BuiltAtlas&)>& add_image);

// The atlas pixels waiting for the image lookup, by atlas name; taking them
// leaves none (the image then lives on the GPU side only).
std::optional<AtlasPixels> take_font_atlas_pixels(FontAtlases& fonts, std::string_view name);
// Gives pixels back when they could not be uploaded.
void return_font_atlas_pixels(FontAtlases& fonts, std::string_view name, AtlasPixels pixels);

// The per-frame system: builds the app's queued atlases into its UI state's content.
void next_font_atlas_frame(assets::ContentHandle& ui_content, FontAtlases& fonts);

}  // namespace ui::frontend
