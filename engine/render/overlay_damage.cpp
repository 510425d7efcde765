/*
 * Works from vertex data alone, without reading a pixel. overlay_covers judges an overlay by its
 * clear colour or its first six drawn vertices; overlay_damage walks two overlays' vertex lists in
 * step and gathers the old and new corners of changed triangles into one Box, then rounds that
 * outward and clips it to the target. Neither keeps state between calls, so the caller must hold
 * on to the earlier overlay. overlay_damage does not check that both overlays cover the target;
 * that stays the caller's job.
 */
#include "engine/render/overlay_damage.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace eng::render {

namespace {

// Comparing bytes leans towards redrawing: 0.0 and -0.0 count as different, while a NaN with
// unchanged bits counts as the same.
bool same_vertex(const OverlayVertex& a, const OverlayVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A running box of target pixels; a position that is not a number could be
// anywhere, so it takes in the whole target.
struct Box {
  // The bounds start inverted, so the first finite vertex sets all four and an untouched box reads
  // as empty.
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  bool all = false;
  bool empty() const { return !all && !(x0 <= x1 && y0 <= y1); }
  void add(const OverlayVertex& v) {
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) {
      all = true;
      return;
    }
    x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
    x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
  }
};

}  // namespace

bool overlay_covers(const Overlay& overlay, glm::uvec2 target, const std::function<bool(ImageId)>& opaque) {
  if (overlay.clear_color) return true;
  if (overlay.batches.empty() || target.x == 0 || target.y == 0) return false;
  const OverlayBatch& b = overlay.batches.front();
  // The start is compared with the size before the subtraction, which is unsigned and would wrap
  // to a huge count.
  if ((b.texture && !(opaque && opaque(b.texture))) || b.material || b.scissor || b.vertex_count < 6 ||
      b.first_vertex > overlay.vertices.size() || overlay.vertices.size() - b.first_vertex < 6)
    return false;
  // Two triangles over the four corners of an axis-aligned box that holds
  // every pixel centre, all opaque.
  const OverlayVertex* v = overlay.vertices.data() + b.first_vertex;
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 0; i < 6; ++i) {
    // Negated so that a NaN alpha fails too.
    if (!(v[i].color.a >= 1.0f)) return false;
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  // Exact equality is meant: a rotated quad, or one with a NaN position, has a corner off the
  // box's extremes and is refused.
  for (int i = 0; i < 6; ++i) {
    const bool on_x = v[i].position.x == x0 || v[i].position.x == x1;
    const bool on_y = v[i].position.y == y0 || v[i].position.y == y1;
    if (!on_x || !on_y) return false;
  }
  // Each triangle's corners are three of the box's four; the two leave out
  // opposite corners, so together they fill it.
  auto corner = [&](const OverlayVertex& p) { return (p.position.x == x1 ? 1 : 0) + (p.position.y == y1 ? 2 : 0); };
  // Gives the one corner a triangle leaves out, or -1 if it repeats a corner. Corners 0, 1, 3 set
  // bits 1011, so 2 is missing; the quad's other triangle, 0, 3, 2, misses 1. Opposite corners
  // always sum to 3.
  auto missing = [&](int first) {
    int seen = 0;
    for (int i = first; i < first + 3; ++i) seen |= 1 << corner(v[i]);
    if (std::popcount(static_cast<unsigned>(seen)) != 3) return -1;
    for (int c = 0; c < 4; ++c)
      if (!(seen & (1 << c))) return c;
    return -1;
  };
  const int a = missing(0), c = missing(3);
  if (a < 0 || c < 0 || a + c != 3) return false;
  // Pixel centres lie at halves, so a quarter pixel of slack loses none: at width 320 the last
  // centre is 319.5 and x1 may be 319.75.
  return x0 <= 0.25f && y0 <= 0.25f && x1 >= static_cast<float>(target.x) - 0.25f &&
         y1 >= static_cast<float>(target.y) - 0.25f;
}

std::optional<glm::ivec4> overlay_damage(const Overlay& before, const Overlay& now, glm::uvec2 target,
                                         const std::function<bool(ImageId)>& live) {
  if (before.clear_color != now.clear_color || before.batches.size() != now.batches.size() ||
      before.vertices.size() != now.vertices.size())
    return std::nullopt;
  Box box;
  const std::size_t vertices = now.vertices.size();
  for (std::size_t i = 0; i < now.batches.size(); ++i) {
    const OverlayBatch& was = before.batches[i];
    const OverlayBatch& is = now.batches[i];
    if (was.first_vertex != is.first_vertex || was.vertex_count != is.vertex_count || was.scissor != is.scissor)
      return std::nullopt;
    if (is.first_vertex >= vertices || is.vertex_count > vertices - is.first_vertex) continue;  // never drawn
    // When set, every triangle of the batch counts as changed, even with identical vertices.
    const bool whole = !(was.texture == is.texture) || !(was.material == is.material) || bool(is.material) ||
                       (is.texture && live && live(is.texture));
    for (std::uint32_t t = 0; t + 3 <= is.vertex_count; t += 3) {
      const std::size_t at = is.first_vertex + t;
      if (!whole && same_vertex(before.vertices[at], now.vertices[at]) &&
          same_vertex(before.vertices[at + 1], now.vertices[at + 1]) &&
          same_vertex(before.vertices[at + 2], now.vertices[at + 2]))
        continue;
      // The old place must be repainted to erase the triangle, the new one to show it.
      for (std::size_t k = at; k < at + 3; ++k) {
        box.add(before.vertices[k]);
        box.add(now.vertices[k]);
      }
    }
  }
  if (box.empty()) return glm::ivec4(0, 0, 0, 0);
  if (box.all) return glm::ivec4(0, 0, static_cast<int>(target.x), static_cast<int>(target.y));
  // Whole pixels around the triangles, a pixel wider each way, within the target.
  const auto clamp_to = [](float v, std::uint32_t most) {
    // Clamped while still a float, since casting a value beyond int's range is undefined.
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(most)));
  };
  // A bar over x 20 to 120 that grows to 160, at y 160 to 166, gives 19, 159 to 161, 167: 142 by 8
  // pixels.
  const int x0 = clamp_to(std::floor(box.x0) - 1.0f, target.x), y0 = clamp_to(std::floor(box.y0) - 1.0f, target.y);
  const int x1 = clamp_to(std::ceil(box.x1) + 1.0f, target.x), y1 = clamp_to(std::ceil(box.y1) + 1.0f, target.y);
  // A box wholly past an edge clamps to zero width or height there.
  if (x1 <= x0 || y1 <= y0) return glm::ivec4(0, 0, 0, 0);
  return glm::ivec4(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace eng::render
