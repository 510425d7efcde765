#pragma once
// The frame's draw list: flat, tinted image rectangles in window pixels,
// made from the producers' draw commands (images looked up by name, text
// laid out glyph by glyph), and the passes that fill it: the open menus with
// the cursor, and the loading screen.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/previews.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {
struct ScreenRecords;
}

namespace ui::draw {

using drelk::zone::generic::Font;

struct Rect4 {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  friend bool operator==(const Rect4&, const Rect4&) = default;
};

struct DrawItem {
  float x = 0, y = 0, w = 0, h = 0;  // window logical pixels
  eng::render::ImageId image;
  float rotation = 0;  // radians, clockwise on screen
  Colour colour{1, 1, 1, 1};  // sRGB, straight alpha
  std::optional<Rect4> source;  // image pixels; none: the whole image
  bool flip_x = false, flip_y = false;
  std::uint8_t layer = 1;
  // Drawn with a UI material of this shader and uniforms over `image` when set.
  std::string material_shader;
  std::vector<std::uint8_t> material_uniforms;
};

// A text the frame shows and the box it takes, window logical pixels (y the
// top): what a player reads, and where a test points and clicks to reach it.
struct ShownText {
  std::string text;
  float x = 0, y = 0, w = 0, h = 0;
};

// The resource: this frame's items, later ones over earlier ones within a
// layer, and the texts among them in drawing order.
struct DrawList {
  std::vector<DrawItem> items;
  std::vector<ShownText> texts;
  void clear() {
    items.clear();
    texts.clear();
  }
};

// What resolving needs: the content, its image cache and the image store.
struct ImageSource {
  const UiContent& content;
  assets::ImageCache& cache;
  const assets::ImageAdder& add;
  // Where previews with a slot record their requests and find their pictures; none: fallbacks only.
  WeaponPreviews* previews = nullptr;
  // The app's front-end font atlases, whose built pixels the atlas names load; none: no atlas images.
  frontend::FontAtlases* fonts = nullptr;
  // The app's custom camos, whose swatches the "tarnwick_ccamo_3xx" names load.
  gunmodel::CamoTable custom_camos{};
  std::optional<assets::UiImage> load(std::string_view name) const {
    return assets::ui_assets_load(content, cache, name, add, fonts, &custom_camos);
  }
};

// With TARNWICK_UIDUMP set, logs "ui text: " and a text the first time it is
// drawn in the current scope; a new scope ("ui text scope: " and its name,
// the menus or a match) logs every text again.
void drawn_text_note(std::string_view text);
void drawn_text_scope(std::string_view name);

// Appends the items of `commands` in order, consuming them.
void draw_list_resolve(const ImageSource& images, std::vector<DrawCommand>& commands, DrawList& list);

// One item per visible glyph; y is the baseline. Colour codes "^0".."^9"
// change the colour when `colour_codes` is on, and are skipped either way.
void text_to_glyph_items(DrawList& list, const Font& font, const assets::UiImage& glyphs, std::string_view text,
                         float x, float y, float scale, Colour colour, bool colour_codes);

// The colour a "^" digit code sets (alpha kept).
Colour colour_code(char digit, float alpha);

// The open-menu stack from its topmost full-screen entry (or the bottom) up.
void menu_draw_pass(ConstMenuRecords state, const frontend::ScreenRecords& records, const ScreenPlacement& placement,
                    std::vector<DrawCommand>& commands);

// The new-style cursor (arrow, or the hand over a focused top menu) at a
// point in logical pixels; false and nothing added in the classic style.
bool menu_cursor_draw(const MenuCore& core, float x, float y, float window_height, std::vector<DrawCommand>& commands);

// The window as the draw passes see it: physical size, scale factor and the
// cursor's physical position when it is over the window.
struct WindowView {
  float physical_width = 640, physical_height = 480, scale_factor = 1;
  std::optional<std::pair<float, float>> cursor;
};
ScreenPlacement window_placement(const WindowView& window);

// The stack and the cursor for the whole window, resolved into `list`.
void menu_draw_dispatch(ConstMenuRecords state, const frontend::ScreenRecords& records, const ImageSource& images,
                        const WindowView& window, DrawList& list);

// The classic loading screen: black, then "loadscreen_<map>" over the window.
std::vector<DrawCommand> loading_screen_draw(std::string_view map_name, const WindowView& window);

}  // namespace ui::draw
