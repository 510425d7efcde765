#pragma once
// Measuring, wrapping and laying out text with a sized face.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/text/font.hpp"

namespace eng::text {

enum class TextAlign : std::uint8_t { Left, Center, Right };

// Width of one line of text in pixels (shaped).
float measure_text(const SizedFace& face, std::string_view utf8);

// Lines of `utf8`: broken at every "\n", then greedily at blanks so that each
// line is no wider than `max_width` where the words allow (a word wider than
// the limit stands alone on its line; words are never split). A piece that
// fits is kept as written; in a broken piece the blanks at a break are
// dropped and the blanks between the words of a line kept as written.
std::vector<std::string> wrap_text(const SizedFace& face, std::string_view utf8, float max_width);

struct LaidOutGlyph {
  std::uint32_t glyph = 0;
  glm::vec2 pen{0, 0};  // pen position on the baseline, pixels from the block's top-left
  std::uint32_t line = 0;
};

struct LaidOutLine {
  std::string text;
  float width = 0;
  float baseline = 0;  // y from the block's top
};

struct TextBlock {
  std::vector<LaidOutGlyph> glyphs;
  std::vector<LaidOutLine> lines;
  glm::vec2 size{0, 0};  // widest line, lines x line height
};

struct LayoutOptions {
  std::optional<float> max_width;  // wrap when set
  TextAlign align = TextAlign::Left;
  // The width lines are aligned in (at least the widest line); none uses max_width.
  std::optional<float> align_width;
  // Line advance; none uses the face's line height.
  std::optional<float> line_height;
};

// Shapes and places every line.
TextBlock layout_text(const SizedFace& face, std::string_view utf8, const LayoutOptions& options = {});

}  // namespace eng::text
