/*
 * Turns UI quads into the overlay's triangles and batches, and splits panel images into quads that
 * stretch without distorting their ends. The slice functions only append to a quad list;
 * append_overlay_quads later sorts such a list by layer, works out corners, texture coordinates
 * and scissors, and writes six vertices per visible quad. A batch is a range of consecutive
 * vertices, so the order in which vertices are written is also the drawing order.
 */
#include "engine/ui/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace eng {

// The sRGB curve: a straight segment near black and a power curve above it, so 0.5 becomes about
// 0.214. Input is not clamped.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
glm::vec4 srgb_to_linear(glm::vec4 c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a}; }

// Each corner is taken as an offset from the centre, rotated, and moved back. A 20 by 10 quad at
// the origin turned by 90 degrees has its first offset (-10, -5) become (5, -10), which puts that
// corner at (15, -5).
std::array<glm::vec2, 4> quad_corners(const UiQuad& q) {
  const glm::vec2 c = q.position + q.size * 0.5f;
  const glm::vec2 h = q.size * 0.5f;
  const float s = std::sin(q.rotation), k = std::cos(q.rotation);
  // With y down, this turns clockwise on screen for positive angles.
  auto at = [&](glm::vec2 d) { return c + glm::vec2(d.x * k - d.y * s, d.x * s + d.y * k); };
  return {at({-h.x, -h.y}), at({h.x, -h.y}), at({h.x, h.y}), at({-h.x, h.y})};
}

void append_overlay_quads(render::Overlay& overlay, std::span<const UiQuad> quads, float alpha) {
  std::vector<std::size_t> order(quads.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Indices are sorted because the caller's quads are read-only. Stability keeps list order within
  // a layer, which text shadows rely on to stay under their text.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return quads[a].layer < quads[b].layer; });
  for (std::size_t i : order) {
    const UiQuad& q = quads[i];
    // Written as a negated test so that NaN sizes are skipped too.
    if (!(q.size.x > 0 && q.size.y > 0)) continue;
    glm::vec4 color = q.color;
    color.a *= alpha;
    // A quad with a material is kept even when its tint is fully transparent.
    if (!(color.a > 0) && !q.material) continue;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Without a source, or with an image size that cannot be divided by, the quad shows the whole
    // image.
    if (q.source && q.image_size.x > 0 && q.image_size.y > 0) {
      u0 = q.source->x / q.image_size.x;
      v0 = q.source->y / q.image_size.y;
      u1 = q.source->z / q.image_size.x;
      v1 = q.source->w / q.image_size.y;
    }
    // Swapped after the source is applied, so a flip mirrors the chosen part and not the whole
    // image.
    if (q.flip_x) std::swap(u0, u1);
    if (q.flip_y) std::swap(v0, v1);
    const auto c = quad_corners(q);
    const render::OverlayVertex v[4] = {{c[0], {u0, v0}, color}, {c[1], {u1, v0}, color},
                                        {c[2], {u1, v1}, color}, {c[3], {u0, v1}, color}};
    std::optional<glm::ivec4> scissor;
    if (q.clip) {
      // Rounded outwards so that partly covered pixels stay visible. The far edge is rounded from
      // x + width, not from the width alone: 0.5 and 10.2 give 0 to 11. Negative sizes count as 0.
      const glm::vec4 r = *q.clip;
      const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
      const int x1 = static_cast<int>(std::ceil(r.x + std::max(r.z, 0.0f)));
      const int y1 = static_cast<int>(std::ceil(r.y + std::max(r.w, 0.0f)));
      scissor = glm::ivec4(x0, y0, x1 - x0, y1 - y0);
    }
    const auto first = static_cast<std::uint32_t>(overlay.vertices.size());
    for (int k : {0, 1, 2, 0, 2, 3}) overlay.vertices.push_back(v[k]);
    render::OverlayBatch* last = overlay.batches.empty() ? nullptr : &overlay.batches.back();
    // Only the latest batch may be extended, since joining an earlier one would change the drawing
    // order. The vertex check keeps a batch from spanning vertices it does not own.
    if (last && last->texture == q.image && last->material == q.material && last->scissor == scissor &&
        last->first_vertex + last->vertex_count == first) {
      last->vertex_count += 6;
    } else {
      overlay.batches.push_back({first, 6, q.image, q.material, scissor});
    }
  }
}

namespace {

// The source rectangle of a quad, whole image when none.
glm::vec4 source_of(const UiQuad& q) { return q.source.value_or(glm::vec4(0, 0, q.image_size.x, q.image_size.y)); }

// Emits one slice with the tint, layer, clip and flip flags of the base, or nothing if it has no
// area. With flip_x, a 40 wide piece at the left edge of a base at 100 and 200 wide moves to 100 +
// 200 - 40 = 260.
void push_piece(std::vector<UiQuad>& out, const UiQuad& base, glm::vec2 at, glm::vec2 size, glm::vec4 src) {
  if (!(size.x > 0 && size.y > 0)) return;
  UiQuad q = base;
  q.rotation = 0;
  q.position = at;
  q.size = size;
  // Flips mirror the whole picture: pieces swap places and each is mirrored.
  if (base.flip_x) q.position.x = base.position.x + base.size.x - (at.x - base.position.x) - size.x;
  if (base.flip_y) q.position.y = base.position.y + base.size.y - (at.y - base.position.y) - size.y;
  q.source = src;
  out.push_back(q);
}

}  // namespace

void push_nine_slice(std::vector<UiQuad>& out, const UiQuad& base, glm::vec4 border, glm::vec4 corner) {
  const glm::vec4 s = source_of(base);
  // A negative size draws nothing; the corner caps never invert.
  const float hw = std::max(base.size.x / 2, 0.0f), hh = std::max(base.size.y / 2, 0.0f);
  // Each cap stops at half the quad, so opposite caps meet but never cross: a corner of 40 on a
  // quad 60 high becomes 30.
  const float l = std::clamp(corner.x, 0.0f, hw), r = std::clamp(corner.z, 0.0f, hw);
  const float t = std::clamp(corner.y, 0.0f, hh), b = std::clamp(corner.w, 0.0f, hh);
  const float xs[4] = {base.position.x, base.position.x + l, base.position.x + base.size.x - r,
                       base.position.x + base.size.x};
  const float ys[4] = {base.position.y, base.position.y + t, base.position.y + base.size.y - b,
                       base.position.y + base.size.y};
  // The source borders are not reduced with the corners; a capped corner shows its full source
  // part, scaled down.
  const float us[4] = {s.x, s.x + border.x, s.z - border.z, s.z};
  const float vs[4] = {s.y, s.y + border.y, s.w - border.w, s.w};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      push_piece(out, base, {xs[col], ys[row]}, {xs[col + 1] - xs[col], ys[row + 1] - ys[row]},
                 {us[col], vs[row], us[col + 1], vs[row + 1]});
}

void push_three_slice(std::vector<UiQuad>& out, const UiQuad& base, float left, float right) {
  const glm::vec4 s = source_of(base);
  const float src_h = s.w - s.y;
  // A source without height gives scale 0, so both caps vanish and only the middle is left.
  const float scale = src_h > 0 ? base.size.y / src_h : 0.0f;
  const float lw = std::min(left * scale, base.size.x / 2), rw = std::min(right * scale, base.size.x / 2);
  const float mid = std::max(base.size.x - lw - rw, 0.0f);
  const float x = base.position.x, y = base.position.y, h = base.size.y;
  push_piece(out, base, {x, y}, {lw, h}, {s.x, s.y, s.x + left, s.w});
  push_piece(out, base, {x + lw, y}, {mid, h}, {s.x + left, s.y, s.z - right, s.w});
  push_piece(out, base, {x + lw + mid, y}, {rw, h}, {s.z - right, s.y, s.z, s.w});
}

}  // namespace eng
