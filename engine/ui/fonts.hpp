#pragma once
// Fonts of the UI and their glyph atlases, one per (font, weight, pixel
// size), built on demand; text runs turned into glyph quads.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.hpp"
#include "engine/text/atlas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/layout.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"

namespace eng {

struct UiAtlas {
  text::GlyphAtlas atlas;
  render::ImageId image;          // given by the UI plugin when first uploaded
  std::uint64_t uploaded_revision = 0;
  UiAtlas(std::unique_ptr<text::SizedFace> face, int width, int height) : atlas(std::move(face), width, height) {}
};

// A line or block of text to draw.
struct TextRun {
  std::string_view text;
  FontId font;
  float size = 16;
  float weight = 400;
  glm::vec4 color{1, 1, 1, 1};
  std::optional<TextShadow> shadow;
  glm::vec2 position{0, 0};  // top-left of the first line box
  std::optional<float> max_width;  // wraps at blanks when set
  text::TextAlign align = text::TextAlign::Left;
  std::optional<float> align_width;  // lines align in this width (else max_width)
  std::uint8_t layer = 0;
  std::optional<glm::vec4> clip;
};

class UiFonts {
 public:
  // The bundled font is loaded from its installed path on first use.
  FontId add(text::Font font);
  base::Result<FontId> add_bytes(std::vector<std::uint8_t> bytes);
  // Null when the id is unknown or the default font could not be loaded.
  const text::Font* font(FontId id);
  // The atlas of a font at a weight and pixel size (rounded to whole pixels,
  // 1 to 512; sizes above kLargestAtlas share its atlas); null when the font
  // or the size cannot be used.
  static constexpr int kLargestAtlas = 256;
  UiAtlas* atlas(FontId id, float weight, float size);
  std::size_t atlas_count() const { return atlases_.size(); }
  // Every atlas, for uploads.
  template <class F>
  void for_each_atlas(F&& f) {
    for (auto& [_, a] : atlases_) f(*a);
  }
  // Gives each new atlas its image id (the UI plugin queues the uploads).
  std::function<render::ImageId()> image_allocator;
  // Atlases grow while glyphs are added: glyph quads take their atlas's
  // final size before they are drawn.
  void refresh_atlas_sizes(std::span<UiQuad> quads) const;

  // Size of the laid-out text (zero when it cannot be drawn).
  glm::vec2 measure(std::string_view text, FontId font, float size, float weight,
                    std::optional<float> max_width = {});
  // Appends the glyph quads (shadow first) and returns the text block's size.
  // Glyphs whose atlas image has not been uploaded yet are drawn once it is.
  glm::vec2 push_text(std::vector<UiQuad>& out, const TextRun& run);

 private:
  bool default_tried_ = false;
  std::vector<text::Font> fonts_{text::Font{}};  // slot 0: the default font once loaded
  std::map<std::tuple<std::uint32_t, int, int>, std::unique_ptr<UiAtlas>> atlases_;
  std::unordered_map<std::uint32_t, const UiAtlas*> by_image_;
  std::unordered_map<std::string, glm::vec2> measured_;  // layout asks every frame
};

}  // namespace eng
