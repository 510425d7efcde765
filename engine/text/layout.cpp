#include "engine/text/layout.hpp"

#include <algorithm>

namespace eng::text {

float measure_text(const SizedFace& face, std::string_view utf8) { return face.measure(utf8); }

std::vector<std::string> wrap_text(const SizedFace& face, std::string_view utf8, float max_width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = utf8.find('\n', start);
    const std::string_view piece = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string current;
    std::size_t pos = 0;
    while (pos <= piece.size()) {
      const std::size_t blank = piece.find(' ', pos);
      const std::string_view word = piece.substr(pos, blank == std::string_view::npos ? std::string_view::npos : blank - pos);
      pos = blank == std::string_view::npos ? piece.size() + 1 : blank + 1;
      if (word.empty()) continue;
      if (current.empty()) {
        current.assign(word);
        continue;
      }
      std::string candidate = current;
      candidate.push_back(' ');
      candidate.append(word);
      if (face.measure(candidate) > max_width) {
        lines.push_back(std::move(current));
        current.assign(word);
      } else {
        current = std::move(candidate);
      }
    }
    lines.push_back(std::move(current));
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
