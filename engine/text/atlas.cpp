/*
 * Turns glyph ids into cells of one RGBA image. The first request for an id rasterises it, asks
 * the shelf packer for a cell, doubles the image height while there is no room, writes the
 * coverage and caches the outcome, failures included; later requests are map lookups. The packer's
 * height and the image's height have to grow together, since cells are placed against one and
 * pixels written against the other.
 */
#include "engine/text/atlas.hpp"

#include <algorithm>

namespace eng::text {

std::optional<glm::ivec2> ShelfPacker::place(int w, int h) {
  if (w < 0 || h < 0) return std::nullopt;
  if (x_ < 0) {
    x_ = padding_;
    y_ = padding_;
  }
  if (w + 2 * padding_ > width_) return std::nullopt;
  // With width 20 and padding 1, a cell 10 wide at x 1 moves x_ to 12; a second would need 12 + 10
  // + 1 = 23, so it starts a new row.
  if (x_ + w + padding_ > width_) {  // next row
    x_ = padding_;
    y_ += row_height_ + padding_;
    row_height_ = 0;
  }
  if (y_ + h + padding_ > height_) return std::nullopt;
  const glm::ivec2 at{x_, y_};
  x_ += w + padding_;
  row_height_ = std::max(row_height_, h);
  return at;
}

GlyphAtlas::GlyphAtlas(std::unique_ptr<SizedFace> face, int width, int height)
    : face_(std::move(face)),
      width_(std::clamp(width, 16, kMaxSize)),
      height_(std::clamp(height, 16, kMaxSize)),
      packer_(width_, height_),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

const AtlasGlyph* GlyphAtlas::glyph(std::uint32_t glyph_id) {
  if (auto it = glyphs_.find(glyph_id); it != glyphs_.end()) return it->second ? &*it->second : nullptr;
  auto bitmap = face_->rasterize(glyph_id);
  if (!bitmap) {
    glyphs_[glyph_id] = std::nullopt;
    return nullptr;
  }
  AtlasGlyph g;
  g.advance = bitmap->advance;
  g.bearing = {bitmap->left, bitmap->top};
  if (bitmap->width > 0 && bitmap->height > 0) {
    auto at = packer_.place(bitmap->width, bitmap->height);
    // Taller does not help a glyph wider than the atlas.
    while (!at && height_ < kMaxSize && bitmap->width + 2 <= width_) {
      const int grown = std::min(height_ * 2, kMaxSize);
      // The width is fixed, so row-major offsets of glyphs already drawn still hold; the added
      // rows start transparent.
      pixels_.resize(static_cast<std::size_t>(width_) * grown * 4, 0);
      height_ = grown;
      packer_.grow_height(grown);
      at = packer_.place(bitmap->width, bitmap->height);
    }
    if (!at) {
      // Full: remembered as missing so it is not retried every frame.
      glyphs_[glyph_id] = std::nullopt;
      return nullptr;
    }
    g.position = *at;
    g.size = {bitmap->width, bitmap->height};
    for (int y = 0; y < bitmap->height; ++y) {
      for (int x = 0; x < bitmap->width; ++x) {
        std::uint8_t* px = &pixels_[(static_cast<std::size_t>(at->y + y) * width_ + at->x + x) * 4];
        px[0] = px[1] = px[2] = 255;
        px[3] = bitmap->coverage[static_cast<std::size_t>(y) * bitmap->width + x];
      }
    }
    ++revision_;
  }
  // References into an unordered_map survive rehashing and no entry is erased, so the returned
  // pointer lasts as long as the atlas.
  auto& slot = glyphs_[glyph_id];
  slot = g;
  return &*slot;
}

// Divides by the current height, so coordinates must be computed again after the atlas grows: y 64
// is 0.5 at height 128 but 0.25 at 256.
glm::vec4 GlyphAtlas::uv(const AtlasGlyph& g) const {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  return {g.position.x / w, g.position.y / h, (g.position.x + g.size.x) / w, (g.position.y + g.size.y) / h};
}

}  // namespace eng::text
