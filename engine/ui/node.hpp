#pragma once
// UI nodes: rectangles laid out in target pixels by a small flexbox (rows
// and columns with margins, padding, borders and gaps; absolute placement in
// pixels or percentages), drawn as backgrounds, borders, images, UI
// materials and text, in a stacking order set by ZIndex and GlobalZIndex.
// Visibility comes from the engine's Visibility / InheritedVisibility.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "engine/text/layout.hpp"

namespace eng {

// A length: automatic, pixels, or a percentage of the containing block
// (widths and horizontal offsets of its width, heights and vertical offsets
// of its height).
struct Val {
  enum class Kind : std::uint8_t { Auto, Px, Percent };
  Kind kind = Kind::Auto;
  float value = 0;
  static constexpr Val auto_() { return {}; }
  static constexpr Val px(float v) { return {Kind::Px, v}; }
  static constexpr Val percent(float v) { return {Kind::Percent, v}; }
  bool is_auto() const { return kind == Kind::Auto; }
  // None for Auto.
  std::optional<float> resolve(float parent) const;
  friend bool operator==(const Val&, const Val&) = default;
};

// Four sides (margins, padding, borders); Auto counts as 0.
struct UiRect {
  Val left = Val::px(0), right = Val::px(0), top = Val::px(0), bottom = Val::px(0);
  static UiRect all(Val v) { return {v, v, v, v}; }
  static UiRect axes(Val horizontal, Val vertical) { return {horizontal, horizontal, vertical, vertical}; }
  static UiRect px(float l, float r, float t, float b) { return {Val::px(l), Val::px(r), Val::px(t), Val::px(b)}; }
  friend bool operator==(const UiRect&, const UiRect&) = default;
};

enum class Display : std::uint8_t { Flex, None };
enum class PositionType : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class JustifyContent : std::uint8_t { Start, Center, End, SpaceBetween };
enum class AlignItems : std::uint8_t { Stretch, Start, Center, End };
enum class Overflow : std::uint8_t { Visible, Clip };

struct ComputedNode;
struct UiTransform;
struct ZIndex;
struct TextFont;
struct TextColor;
struct TextLayout;

struct Node {
  Display display = Display::Flex;
  PositionType position_type = PositionType::Relative;
  // Offsets: absolute nodes are placed by them inside the parent's padding
  // box; relative nodes are shifted by left/top after the flex layout.
  Val left, right, top, bottom;
  Val width, height;
  UiRect margin, padding, border;
  FlexDirection flex_direction = FlexDirection::Row;
  JustifyContent justify_content = JustifyContent::Start;
  AlignItems align_items = AlignItems::Stretch;
  Val row_gap = Val::px(0), column_gap = Val::px(0);
  float flex_grow = 0;
  Overflow overflow = Overflow::Visible;  // Clip scissors the children to the padding box
  using required_components = Requires<ComputedNode, UiTransform, ZIndex, Visibility>;
  friend bool operator==(const Node&, const Node&) = default;
};

// Written by the layout: the border box in target pixels, the resolved
// border and padding (left, top, right, bottom), the clip from clipping
// ancestors, and the place in the stacking order (0 is drawn first).
struct ComputedNode {
  glm::vec2 position{0, 0};
  glm::vec2 size{0, 0};
  glm::vec4 border{0, 0, 0, 0};
  glm::vec4 padding{0, 0, 0, 0};
  std::optional<glm::vec4> clip;
  std::uint32_t stack_index = 0;
  bool laid_out = false;  // false for Display::None and their descendants
  glm::vec2 content_position() const { return position + glm::vec2(border.x + padding.x, border.y + padding.y); }
  glm::vec2 content_size() const {
    return glm::max(size - glm::vec2(border.x + padding.x + border.z + padding.z, border.y + padding.y + border.w + padding.w),
                    glm::vec2(0));
  }
  friend bool operator==(const ComputedNode&, const ComputedNode&) = default;
};

// Moves a node's own quads; its background, image and material quads are
// also scaled and turned (radians, clockwise) about the centre. Borders and
// text are only moved; children are not affected.
struct UiTransform {
  glm::vec2 translation{0, 0};
  glm::vec2 scale{1, 1};
  float rotation = 0;
  friend bool operator==(const UiTransform&, const UiTransform&) = default;
};

// Order among siblings (higher on top; equal values keep the child order).
struct ZIndex {
  int value = 0;
  friend bool operator==(const ZIndex&, const ZIndex&) = default;
};
// Lifts the node and its subtree out of its parent's order into the global
// order of root trees (roots count as 0); higher on top.
struct GlobalZIndex {
  int value = 0;
  friend bool operator==(const GlobalZIndex&, const GlobalZIndex&) = default;
};

// Colours are linear with straight alpha.
struct BackgroundColor {
  glm::vec4 color{0, 0, 0, 0};
  friend bool operator==(const BackgroundColor&, const BackgroundColor&) = default;
};
struct BorderColor {
  glm::vec4 color{0, 0, 0, 0};
  friend bool operator==(const BorderColor&, const BorderColor&) = default;
};

// An image over the content box; its pixel size (from UiImages, or the
// source rectangle) is the node's automatic size.
struct ImageNode {
  render::ImageId image;
  glm::vec4 color{1, 1, 1, 1};
  std::optional<glm::vec4> source;  // min x, min y, max x, max y in image pixels
  bool flip_x = false;
  bool flip_y = false;
  using required_components = Requires<Node>;
  friend bool operator==(const ImageNode&, const ImageNode&) = default;
};

// The node's border box drawn with a UI material (see ui_material).
struct UiMaterialNode {
  render::MaterialId material;
  glm::vec4 color{1, 1, 1, 1};  // the vertex colour the material's shader receives
  using required_components = Requires<Node>;
  friend bool operator==(const UiMaterialNode&, const UiMaterialNode&) = default;
};

// Fonts of UiFonts; 0 is the bundled default font.
struct FontId {
  std::uint32_t value = 0;
  friend bool operator==(FontId, FontId) = default;
};

// Text drawn in the content box; its measured size is the node's automatic
// size. Lines break at "\n" and, when the node's width is fixed, at blanks.
struct Text {
  std::string text;
  using required_components = Requires<Node, TextFont, TextColor, TextLayout>;
  friend bool operator==(const Text&, const Text&) = default;
};
struct TextFont {
  FontId font;
  float size = 16;     // em size in pixels
  float weight = 400;  // the weight axis, where the font has one
  friend bool operator==(const TextFont&, const TextFont&) = default;
};
struct TextColor {
  glm::vec4 color{1, 1, 1, 1};
  friend bool operator==(const TextColor&, const TextColor&) = default;
};
struct TextLayout {
  text::TextAlign align = text::TextAlign::Left;
  bool wrap = true;
  friend bool operator==(const TextLayout&, const TextLayout&) = default;
};
// A copy of the text drawn first, offset by `offset` pixels, in `color`
// (its alpha multiplied by the text colour's).
struct TextShadow {
  glm::vec2 offset{4, 4};
  glm::vec4 color{0, 0, 0, 0.75f};
  friend bool operator==(const TextShadow&, const TextShadow&) = default;
};

// Roots with this draw into a render target of that size instead of the
// default target (a screen inside the 3-D world, a preview).
struct UiTargetImage {
  render::ImageId image;
  glm::uvec2 size{0, 0};
};

// Where roots without UiTargetImage, sprites and the UiDrawList go: the
// primary window, or an image when set (headless runs).
struct UiDefaultTarget {
  std::optional<render::ImageId> image;
  glm::uvec2 size{0, 0};
  std::optional<glm::vec4> clear_color;  // for an image no camera draws into
};

}  // namespace eng
