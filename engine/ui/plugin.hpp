#pragma once
// The UI plugin: lays out UI nodes after visibility propagation and, in the
// Extract schedule between the render world's extraction and the frame's
// rendering, turns sprites, nodes and the immediate draw list into 2-D
// overlays of the renderer: sprites first (by depth), then nodes in
// stacking order, then the draw list.
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/fonts.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/node.hpp"

namespace eng {

// A 2-D camera over the default target: world units are pixels, its
// position is the target's centre and y points up.
struct Camera2d {
  bool is_active = true;
  // Clears the default target before the overlay (Default: the ClearColor
  // resource); None when drawing over 3-D cameras of the same target.
  ClearColorConfig clear_color;
  using required_components = Requires<Transform>;
};

// A picture in the 2-D world seen by Camera2d, centred on its translation,
// turned about the depth axis; larger z lies on top.
struct Sprite {
  ImageId image;  // none: white
  glm::vec4 color{1, 1, 1, 1};
  std::optional<glm::vec2> custom_size;  // else the source rectangle's or the image's size
  std::optional<glm::vec4> source;       // min x, min y, max x, max y in image pixels
  bool flip_x = false;
  bool flip_y = false;
  using required_components = Requires<Transform, Visibility>;
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

enum class UiSystems { Layout, Extract };

struct UiPlugin : EnginePlugin {
  void build(App& app) override;
};

// The default target's size: the UiDefaultTarget image's, else the primary
// window's drawable size, else none.
std::optional<glm::vec2> ui_default_target_size(const World& world);

// The quads of one node (background, border, material, image, text), as
// the plugin draws them.
void push_node_quads(World& world, Entity node, std::vector<UiQuad>& out);
// The quads of every visible sprite for a target of `size`.
void push_sprite_quads(const World& world, glm::vec2 size, std::vector<UiQuad>& out);

}  // namespace eng
