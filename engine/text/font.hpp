#pragma once
// Fonts on FreeType and HarfBuzz: a font file held in memory, its variation
// axes, and sized faces (one set of axis values at one pixel size) that give
// metrics, shaped glyph runs and rasterised coverage.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "base/error.hpp"

namespace eng::text {

// A four-letter OpenType tag packed big-endian ("wght" is 0x77676874).
constexpr std::uint32_t make_tag(std::string_view s) {
  std::uint32_t t = 0;
  for (std::size_t i = 0; i < 4; ++i) t = (t << 8) | static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
  return t;
}
std::string tag_text(std::uint32_t tag);

inline constexpr std::uint32_t kWeightAxis = make_tag("wght");
inline constexpr std::uint32_t kWidthAxis = make_tag("wdth");

struct VariationAxis {
  std::uint32_t tag = 0;
  float minimum = 0, default_value = 0, maximum = 0;
};

// A design-space value for one axis; axes the font lacks are ignored and
// values are clamped to the axis range.
struct Variation {
  std::uint32_t tag = 0;
  float value = 0;
  friend bool operator==(const Variation&, const Variation&) = default;
};

// An immutable font file in memory, cheap to copy (shared).
class Font {
 public:
  Font() = default;
  // Parses face `face_index` of a TrueType/OpenType file.
  static base::Result<Font> from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t face_index = 0);
  static base::Result<Font> load(const std::filesystem::path& path);

  bool valid() const { return data_ != nullptr; }
  // The file's bytes.
  std::span<const std::uint8_t> data_bytes() const;
  // Distinct for every load, for cache keys.
  std::uint64_t id() const;
  const std::string& family() const;
  std::span<const VariationAxis> axes() const;
  bool has_axis(std::uint32_t tag) const;
  // Design metrics in font units (at the default instance).
  float units_per_em() const;
  float ascender_units() const;
  float descender_units() const;  // negative below the baseline
  // The em size whose ascender-to-descender height is `pixel_height` pixels.
  float em_size_for_height(float pixel_height) const;

  struct Data;
  const Data* data() const { return data_.get(); }

 private:
  std::shared_ptr<const Data> data_;
};

// Line metrics in pixels at the face's size. Ascent is above the baseline
// (positive), descent below it (positive), line height = ascent + descent + gap.
struct FaceMetrics {
  float pixel_size = 0;  // the em size
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float line_height = 0;
  float cap_height = 0;  // outline height of "H", or 0.7 x the em size without one
  // Font units, for callers that size by ascender minus descender.
  float units_per_em = 0;
  float ascender_units = 0;
  float descender_units = 0;  // negative below the baseline
};

// Coverage of one glyph: `width` x `height` bytes, rows top to bottom. The
// bitmap's top-left lies `left` pixels right of the pen and `top` pixels above
// the baseline.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  float advance = 0;
  std::vector<std::uint8_t> coverage;
};

// One glyph of a shaped run, in pixels; `cluster` is the byte offset of the
// text it came from.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;  // up
};

// A font at fixed variation values and pixel size. Not thread-safe: each
// thread uses its own.
class SizedFace {
 public:
  static base::Result<std::unique_ptr<SizedFace>> create(const Font& font, std::span<const Variation> variations,
                                                         float pixel_size);
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  const Font& font() const { return font_; }
  std::span<const Variation> variations() const { return variations_; }
  const FaceMetrics& metrics() const { return metrics_; }
  // 0 when the font has no glyph for the character.
  std::uint32_t glyph_index(char32_t cp) const;
  // Horizontal advance in pixels (with the variation deltas).
  float advance(std::uint32_t glyph) const;
  // The glyph outline's box in pixels (min x, min y, max x, max y; y up from
  // the baseline); none for glyphs without an outline.
  std::optional<glm::vec4> outline_bounds(std::uint32_t glyph) const;
  // Rasterises a glyph's outline; an empty bitmap for glyphs without one.
  base::Result<GlyphBitmap> rasterize(std::uint32_t glyph) const;
  // Shapes UTF-8 text left to right with kerning and ligatures.
  std::vector<ShapedGlyph> shape(std::string_view utf8) const;
  // Width of the shaped text in pixels.
  float measure(std::string_view utf8) const;

 private:
  SizedFace() = default;
  struct Impl;
  Font font_;
  std::vector<Variation> variations_;
  FaceMetrics metrics_;
  std::unique_ptr<Impl> impl_;
};

// Where the bundled variable font (Inter, weight axis) is installed, and
// loading it from there.
std::filesystem::path default_font_path();
base::Result<Font> load_default_font();

}  // namespace eng::text
