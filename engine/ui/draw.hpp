#pragma once
// The 2-D overlay's data model: tinted, textured quads in target pixels
// (origin top-left, y down), drawn in list order within ascending layers,
// and their conversion into the renderer's overlay triangles.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/frame.hpp"

namespace eng {

struct UiQuad {
  glm::vec2 position{0, 0};  // top-left before rotation
  glm::vec2 size{0, 0};      // drawn only when both are greater than 0
  render::ImageId image;     // none: white
  glm::vec2 image_size{1, 1};  // the image's pixel size, for `source`
  // The part of the image shown: min x, min y, max x, max y in image pixels.
  std::optional<glm::vec4> source;
  bool flip_x = false;
  bool flip_y = false;
  float rotation = 0;        // radians; positive turns clockwise on screen about the centre
  glm::vec4 color{1, 1, 1, 1};  // linear tint, straight alpha
  std::uint8_t layer = 0;    // higher layers lie over lower ones
  render::MaterialId material;  // a UI material (see ui_material), or none
  std::optional<glm::vec4> clip;  // scissor: x, y, width, height
};

// Linear colour from sRGB components (alpha unchanged).
glm::vec4 srgb_to_linear(glm::vec4 srgb);
float srgb_to_linear(float c);

// The corners of a quad on screen, clockwise from its top-left.
std::array<glm::vec2, 4> quad_corners(const UiQuad& q);

// Appends one overlay per call: quads sorted by layer (stable), every alpha
// multiplied by `alpha`, neighbours with the same image, material and clip
// in one batch.
void append_overlay_quads(render::Overlay& overlay, std::span<const UiQuad> quads, float alpha = 1.0f);

// Immediate-mode quads drawn over the UI nodes of the default target each
// frame, then emptied.
struct UiDrawList {
  std::vector<UiQuad> quads;
  float alpha = 1.0f;  // global opacity
  void push(const UiQuad& q) { quads.push_back(q); }
  void clear() { quads.clear(); }
};

// Nine-slice: `base` split by the source border (left, top, right, bottom in
// image pixels of base.source, or of the whole image) into corners drawn at
// `corner` target pixels (each at most half the quad's width or height),
// stretched edges and a stretched middle. Rotation is not supported (0 is used).
void push_nine_slice(std::vector<UiQuad>& out, const UiQuad& base, glm::vec4 source_border, glm::vec4 corner);

// Three-slice along x: caps of `left` and `right` source pixels keep the
// image's scale (source pixels x quad height / source height) but never
// exceed half the quad's width; the middle stretches and never goes below 0.
void push_three_slice(std::vector<UiQuad>& out, const UiQuad& base, float left, float right);

}  // namespace eng
