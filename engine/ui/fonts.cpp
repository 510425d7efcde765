/*
 * Keeps the UI's fonts, rasterises them into one glyph atlas per font, weight and whole pixel
 * size, and turns text into quads. Both measure and push_text fetch an atlas, lay text out at its
 * pixel size and scale the result to the size asked for. Drawing text can add glyphs and enlarge
 * an atlas, which leaves earlier quads with an outdated image size; refresh_atlas_sizes corrects
 * them and has to run before their texture coordinates are computed.
 */
#include "engine/ui/fonts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace eng {

// The id is the index in fonts_, so entries must keep their places. Index 0 is the slot that
// font() fills with the default font.
FontId UiFonts::add(text::Font font) {
  fonts_.push_back(std::move(font));
  return FontId{static_cast<std::uint32_t>(fonts_.size() - 1)};
}

base::Result<FontId> UiFonts::add_bytes(std::vector<std::uint8_t> bytes) {
  return add(TW_TRY(text::Font::from_bytes(std::move(bytes))));
}

const text::Font* UiFonts::font(FontId id) {
  if (id.value == 0 && !default_tried_) {
    // Set before loading, so a failure is logged once and not retried for every text drawn.
    default_tried_ = true;
    auto f = text::load_default_font();
    if (f) {
      fonts_[0] = std::move(*f);
    } else {
      spdlog::warn("ui: no default font ({}); text is not drawn", f.error().to_string());
    }
  }
  // Covers unknown ids as well as a default font that failed to load.
  if (id.value >= fonts_.size() || !fonts_[id.value].valid()) return nullptr;
  return &fonts_[id.value];
}

UiAtlas* UiFonts::atlas(FontId id, float weight, float size) {
  // Must come before the range check, which a NaN size would pass.
  if (!std::isfinite(size) || !std::isfinite(weight)) return nullptr;
  if (size < 0.5f || size > 512.5f) return nullptr;
  // Above kLargestAtlas pixels text is drawn scaled from that size's atlas,
  // which still holds every printable character.
  const int px = std::isfinite(size) ? static_cast<int>(std::clamp(std::round(size), 1.0f, float(kLargestAtlas))) : 1;
  const text::Font* f = font(id);
  if (f == nullptr) return nullptr;
  // Weights beyond the font's weight axis, or any weight of a font without
  // one, draw alike: one atlas serves them.
  float axis_weight = 400;
  for (const text::VariationAxis& a : f->axes())
    if (a.tag == text::kWeightAxis) axis_weight = std::isfinite(weight) ? std::clamp(weight, a.minimum, a.maximum) : a.default_value;
  // Rounded to a whole weight, so 400.2 and 400 share an atlas.
  const int w = static_cast<int>(std::lround(axis_weight));
  const auto key = std::make_tuple(id.value, w, px);
  if (auto it = atlases_.find(key); it != atlases_.end()) {
    UiAtlas* a = it->second.get();
    if (!a->image && image_allocator) {  // made before the allocator was given
      a->image = image_allocator();
      // Lets refresh_atlas_sizes find the atlas from the image stored in a quad.
      by_image_[a->image.value] = a;
    }
    return a;
  }
  const text::Variation v[] = {{text::kWeightAxis, static_cast<float>(w)}};
  auto face = text::SizedFace::create(*f, v, static_cast<float>(px));
  if (!face) {
    spdlog::warn("ui: {}", face.error().to_string());
    return nullptr;
  }
  // Wide enough for several glyphs of this size to a row (the widest glyphs
  // of large sizes would not fit a narrow atlas at all).
  const auto pow2 = [](int v, int lo) {
    return std::clamp(static_cast<int>(std::bit_ceil(static_cast<unsigned>(v))), lo, text::GlyphAtlas::kMaxSize);
  };
  // The slot is created only after the face succeeded, so no empty entry is left for the lookup
  // above to dereference.
  auto& slot = atlases_[key];
  // At 40 pixels this gives 320 rounded up to 512 wide and 80 rounded up to 128 high; small sizes
  // get the minimum of 256 by 128.
  slot = std::make_unique<UiAtlas>(std::move(*face), pow2(8 * px, 256), pow2(2 * px, 128));
  if (image_allocator) {
    slot->image = image_allocator();
    by_image_[slot->image.value] = slot.get();
  }
  return slot.get();
}

// A quad made when the atlas was 128 high would place row 64 at v 0.5; once the height is 256 the
// right value is 0.25.
void UiFonts::refresh_atlas_sizes(std::span<UiQuad> quads) const {
  if (by_image_.empty()) return;
  for (UiQuad& q : quads) {
    if (!q.image) continue;
    if (auto it = by_image_.find(q.image.value); it != by_image_.end())
      q.image_size = {it->second->atlas.width(), it->second->atlas.height()};
  }
}

glm::vec2 UiFonts::measure(std::string_view text, FontId font, float size, float weight,
                           std::optional<float> max_width) {
  UiAtlas* a = atlas(font, weight, size);
  if (a == nullptr) return {0, 0};
  // The text goes last, after the numbers, so its own digits and blanks cannot be mistaken for
  // another field. A missing limit is written as -1.
  std::string key = fmt::format("{} {} {} {} ", font.value, weight, size, max_width ? *max_width : -1.0f);
  key.append(text);
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;
  text::LayoutOptions o;
  o.max_width = max_width;
  const float scale = size / a->atlas.face().metrics().pixel_size;
  // The limit is converted to atlas pixels for wrapping and the result is scaled back. Size 12.5
  // uses the 13 pixel atlas at a scale of about 0.96.
  if (o.max_width) *o.max_width /= scale;
  const glm::vec2 result = text::layout_text(a->atlas.face(), text, o).size * scale;
  // The cache is emptied as a whole when full, which bounds its memory; dropped entries are simply
  // measured again.
  if (measured_.size() >= 4096) measured_.clear();
  measured_.emplace(std::move(key), result);
  return result;
}

glm::vec2 UiFonts::push_text(std::vector<UiQuad>& out, const TextRun& run) {
  UiAtlas* a = atlas(run.font, run.weight, run.size);
  if (a == nullptr) return {0, 0};
  // The atlas has a whole-pixel size; other sizes are drawn scaled from it.
  const float scale = run.size / a->atlas.face().metrics().pixel_size;
  text::LayoutOptions o;
  if (run.max_width) o.max_width = *run.max_width / scale;
  if (run.align_width) o.align_width = *run.align_width / scale;
  o.align = run.align;
  const text::TextBlock block = text::layout_text(a->atlas.face(), run.text, o);
  auto emit = [&](glm::vec2 origin, glm::vec4 color) {
    for (const text::LaidOutGlyph& g : block.glyphs) {
      // This lookup may enlarge the atlas, so the image size is read after it.
      const text::AtlasGlyph* ag = a->atlas.glyph(g.glyph);
      // Blanks have no pixels to draw. Without an image the quad would show as a plain rectangle,
      // so it is left out, though the text still returns its size.
      if (ag == nullptr || ag->size.x == 0 || !a->image) continue;
      UiQuad q;
      // Whole pixels at the atlas size keep glyphs crisp.
      const glm::vec2 at = glm::round(g.pen + glm::vec2(ag->bearing.x, -ag->bearing.y));
      q.position = origin + at * scale;
      q.size = glm::vec2(ag->size) * scale;
      q.image = a->image;
      q.image_size = {a->atlas.width(), a->atlas.height()};
      q.source = glm::vec4(ag->position.x, ag->position.y, ag->position.x + ag->size.x, ag->position.y + ag->size.y);
      q.color = color;
      q.layer = run.layer;
      q.clip = run.clip;
      out.push_back(q);
    }
  };
  const glm::vec2 origin = glm::round(run.position);
  if (run.shadow) {
    glm::vec4 c = run.shadow->color;
    // The shadow fades with its text: 0.5 under text at 0.5 is drawn at 0.25.
    c.a *= run.color.a;
    emit(origin + run.shadow->offset, c);
  }
  // Emitted after the shadow in the same layer, which puts the text on top.
  emit(origin, run.color);
  return block.size * scale;
}

}  // namespace eng
