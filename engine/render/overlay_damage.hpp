#pragma once
// The part of the window a 2-D overlay must draw again. While no camera
// draws into the window (a loading card over resting cameras, a menu over
// nothing), the window's picture between frames is the last overlay alone;
// when this frame's overlay differs from it in a few triangles (a progress
// bar, a line of text), only the rectangle around them needs drawing, the
// rest of the picture being what the whole overlay would draw there again.
// A software device shades every pixel of a full-window layer on the CPU,
// so a card of a few such layers costs tens of milliseconds a frame whole
// and next to nothing this way.
#include <functional>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/frame.hpp"

namespace eng::render {

// Whether the overlay's picture owes nothing to what lies beneath it: it
// clears its target, or its first batch begins with one opaque quad of the
// plain program over the whole `target` (the rest then blends over that
// quad alone), untextured or with a texture `opaque` says hides what is
// beneath (image_opaque).
bool overlay_covers(const Overlay& overlay, glm::uvec2 target, const std::function<bool(ImageId)>& opaque);

// What `now` must draw again over the picture `before` left in a target of
// size `target`, both covering it (overlay_covers): the rectangle (x, y,
// width, height in target pixels) around every triangle that differs
// between them, as it was and as it is, and around every triangle of a
// batch whose texture or material changed, has a custom material (its block
// may change unseen) or samples a texture that `live` says may change
// without a new id (a render target, a storage image); an empty rectangle
// (width 0) when nothing differs; none when the two are not comparable
// triangle for triangle (another clear colour, other batches or vertex
// counts), so the whole target is drawn.
std::optional<glm::ivec4> overlay_damage(const Overlay& before, const Overlay& now, glm::uvec2 target,
                                         const std::function<bool(ImageId)>& live);

}  // namespace eng::render
