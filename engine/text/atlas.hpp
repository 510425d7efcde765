#pragma once
// Glyph atlases: glyphs of one sized face rasterised on first use and packed
// into an RGBA image (white, coverage in alpha) by a shelf packer. The image
// grows taller when a row no longer fits, up to a limit.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/text/font.hpp"

namespace eng::text {

// Places rectangles left to right in rows; a gap of `padding` pixels
// separates neighbours and the image border.
class ShelfPacker {
 public:
  ShelfPacker(int width, int height, int padding = 1) : width_(width), height_(height), padding_(padding) {}
  // Top-left of a w x h cell, or none when it does not fit.
  std::optional<glm::ivec2> place(int w, int h);
  // Makes room below (the width stays).
  void grow_height(int height) { height_ = height; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_, padding_;
  int x_ = -1, y_ = -1, row_height_ = 0;
};

struct AtlasGlyph {
  glm::ivec2 position{0, 0};  // cell in the atlas, pixels
  glm::ivec2 size{0, 0};      // 0 for glyphs without an outline
  glm::ivec2 bearing{0, 0};   // bitmap's left and top relative to the pen on the baseline (top positive up)
  float advance = 0;
};

class GlyphAtlas {
 public:
  static constexpr int kMaxSize = 2048;
  explicit GlyphAtlas(std::unique_ptr<SizedFace> face, int width = 256, int height = 128);

  SizedFace& face() { return *face_; }
  const SizedFace& face() const { return *face_; }
  // The glyph, packed on first use; null when the atlas is full or the glyph
  // cannot be rasterised (such glyphs are not drawn, their advance still counts).
  const AtlasGlyph* glyph(std::uint32_t glyph_id);
  // Texture coordinates (left, top, right, bottom) of a packed glyph.
  glm::vec4 uv(const AtlasGlyph& g) const;

  int width() const { return width_; }
  int height() const { return height_; }
  // RGBA8 rows top to bottom.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Bumped whenever pixels change; uploads compare it.
  std::uint64_t revision() const { return revision_; }
  std::size_t glyph_count() const { return glyphs_.size(); }

 private:
  std::unique_ptr<SizedFace> face_;
  int width_, height_;
  ShelfPacker packer_;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<std::uint32_t, std::optional<AtlasGlyph>> glyphs_;
  std::uint64_t revision_ = 1;
};

}  // namespace eng::text
