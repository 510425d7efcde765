#pragma once
// The front end's variable font: glyph atlases of one TrueType font at three
// weights, rasterised on demand at the exact pixel size a text needs. A text
// draw asks `next_font_lookup`; a missing (weight, size) is queued and built
// by `next_font_atlas_system` in a later frame, and until then the nearest
// ready atlas stands in, scaled. Atlases are never evicted.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/guarded.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "engine/text/font.hpp"

namespace ui {
struct UiState;
}

namespace ui::next {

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

// The process-wide state and the lookup every text draw makes on it.
base::Guarded<FontState>& next_font_state();
std::optional<FontAtlasRef> next_font_lookup(FontWeight weight, float size);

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
// TARNWICK_UINEXT when set and not empty (read once).
const std::optional<std::string>& uinext_override();

// One frame of atlas building against a state and a font: seeds the queue
// when nothing is ready or queued, builds at most six requests (the rest are
// queued again), appends each atlas's record to `added` (its index in the
// UI font list counting on from `font_count`) and hands its pixels to
// `add_image`. A missing font marks the state failed.
void font_atlas_step(base::Guarded<FontState>& state, const std::optional<eng::text::Font>& font,
                     std::size_t font_count, std::vector<drelk::zone::generic::Font>& added,
                     const std::function<void(BuiltAtlas&)>& add_image);

// The atlas pixels waiting for the image lookup, by atlas name; taking them
// leaves none (the image then lives on the GPU side only).
std::optional<std::pair<std::pair<int, int>, std::vector<std::uint8_t>>> take_font_atlas_pixels(std::string_view name);
// Gives pixels back when they could not be uploaded.
void return_font_atlas_pixels(std::string_view name, int width, int height, std::vector<std::uint8_t> rgba);

// The per-frame system: builds queued atlases into the UI state's content.
void next_font_atlas_frame(UiState& ui);

}  // namespace ui::next
