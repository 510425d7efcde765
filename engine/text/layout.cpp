#include "engine/text/layout.hpp"

#include <algorithm>

namespace eng::text {

float measure_text(const SizedFace& face, std::string_view utf8) { return face.measure(utf8); }

namespace {

// One piece (no line feeds) broken into lines. A piece that fits is kept as
// written. Otherwise a line runs from its first word to its last with the
// blanks between them as written, and the blanks at a break are dropped.
// Widths are summed word by word (its blanks and the word), so a long text
// costs time in proportion to its length.
void wrap_piece(const SizedFace& face, std::string_view piece, float max_width, std::vector<std::string>& lines) {
  if (!(face.measure(piece) > max_width)) {
    lines.emplace_back(piece);
    return;
  }
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t line_begin = npos, line_end = 0;
  float width = 0;
  std::size_t pos = 0;
  while (pos < piece.size()) {
    const std::size_t word_begin = piece.find_first_not_of(' ', pos);
    if (word_begin == npos) break;
    std::size_t word_end = piece.find(' ', word_begin);
    if (word_end == npos) word_end = piece.size();
    if (line_begin == npos) {
      line_begin = word_begin;
      width = face.measure(piece.substr(word_begin, word_end - word_begin));
    } else {
      const float added = face.measure(piece.substr(line_end, word_end - line_end));
      if (width + added > max_width) {
        lines.emplace_back(piece.substr(line_begin, line_end - line_begin));
        line_begin = word_begin;
        width = face.measure(piece.substr(word_begin, word_end - word_begin));
      } else {
        width += added;
      }
    }
    line_end = word_end;
    pos = word_end;
  }
  lines.emplace_back(line_begin == npos ? std::string_view{} : piece.substr(line_begin, line_end - line_begin));
}

}  // namespace

std::vector<std::string> wrap_text(const SizedFace& face, std::string_view utf8, float max_width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = utf8.find('\n', start);
    wrap_piece(face, utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start),
               max_width, lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

TextBlock layout_text(const SizedFace& face, std::string_view utf8, const LayoutOptions& options) {
  TextBlock block;
  std::vector<std::string> lines;
  if (options.max_width) {
    lines = wrap_text(face, utf8, *options.max_width);
  } else {
    std::size_t start = 0;
    while (true) {
      const std::size_t nl = utf8.find('\n', start);
      lines.emplace_back(utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  const FaceMetrics& m = face.metrics();
  const float advance = options.line_height.value_or(m.line_height);
  std::vector<std::vector<ShapedGlyph>> shaped;
  float widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    shaped.push_back(face.shape(lines[i]));
    float w = 0;
    for (const ShapedGlyph& g : shaped.back()) w += g.x_advance;
    widest = std::max(widest, w);
    // The gap is split above and below so a single line is centred in its box.
    const float baseline = static_cast<float>(i) * advance + (advance - m.ascent - m.descent) / 2 + m.ascent;
    block.lines.push_back({std::move(lines[i]), w, baseline});
  }
  const float box = std::max(options.align_width.value_or(options.max_width.value_or(0.0f)), widest);
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const LaidOutLine& line = block.lines[i];
    float x = 0;
    if (options.align == TextAlign::Center) x = (box - line.width) / 2;
    else if (options.align == TextAlign::Right) x = box - line.width;
    for (const ShapedGlyph& g : shaped[i]) {
      block.glyphs.push_back({g.glyph, {x + g.x_offset, line.baseline - g.y_offset}, static_cast<std::uint32_t>(i)});
      x += g.x_advance;
    }
  }
  block.size = {widest, advance * static_cast<float>(block.lines.size())};
  return block;
}

}  // namespace eng::text
