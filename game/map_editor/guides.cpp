/*
 * Turns the editor's state and one frame's inputs into coloured lines in a Gizmos list.
 * draw_guides goes in order through the ghost's preview box, the hidden stock models, the marks
 * under the cursor and the placed objects, and no step reads what an earlier one drew. Boxes made
 * from bounds get their centre and size from oriented_box, while the surface circles are turned by
 * z_onto. Nothing is kept between frames: the pulse of the selected box depends on the time passed
 * in.
 */
#include "game/map_editor/guides.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/draw.hpp"
#include "game/layout/layout.hpp"

namespace map_editor {
namespace {

// The rotation taking +z onto the unit normal n.
glm::quat z_onto(glm::vec3 n) {
  const glm::vec3 to = glm::normalize(n), from(0, 0, 1);
  const float d = glm::dot(from, to);
  // Near d = -1 both 1 + d and the cross product go to zero and could not be normalised, so a half
  // turn about x is used.
  if (d < -0.99999f) return glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
  const glm::vec3 axis = glm::cross(from, to);
  // This quaternion already has the half angle's direction, so normalising it is enough. For the
  // normal (0, 1, 0), d is 0 and the axis (-1, 0, 0), a turn of -90 degrees about x.
  return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

}  // namespace

glm::vec4 srgb_colour(float r, float g, float b, float a) { return eng::srgb_to_linear(glm::vec4(r, g, b, a)); }

std::pair<glm::vec3, glm::vec3> oriented_box(glm::vec3 min, glm::vec3 max, glm::vec3 scale, glm::quat rotation,
                                             glm::vec3 translation) {
  // The local centre is scaled before it is rotated, but the size stays in the box's own axes, so
  // a caller must draw the box with the same rotation.
  const glm::vec3 centre = translation + rotation * ((min + max) * 0.5f * scale);
  const glm::vec3 size = glm::max((max - min) * scale, glm::vec3(0.01f));
  return {centre, size};
}

void draw_guides(const GuideInputs& in, eng::Gizmos& g) {
  if (!in.editor || !in.editor->open) return;
  const Editor& ed = *in.editor;

  // The preview box of a special object being placed.
  if (ed.ghost && in.ghost && ed.ghost->first.starts_with("@") && !ed.ghost->first.starts_with("@actor:")) {
    const auto& [t, r, s] = *in.ghost;
    const auto kind = layout::layout_entry_kind(ed.ghost->first).kind;
    const glm::vec4 green = srgb_colour(0.3f, 1.0f, 0.4f, 1.0f);
    if (kind == layout::ObjectKind::Spawn) g.box(t + r * glm::vec3(0, 0.9f * s.y, 0), r, {0.8f, 1.8f, 0.8f}, green);
    else g.box(t, r, glm::vec3(0.4f), green);
  }

  // The map's own models that the layout hides.
  for (const StockModel& stock : ed.stock_models)
    if (find_hide_entry(stock, in.objects)) {
      const auto [c, size] = oriented_box(stock.bounds_min, stock.bounds_max, stock.scale, stock.rotation, stock.translation);
      g.box(c, stock.rotation, size, srgb_colour(1.0f, 0.15f, 0.1f, 1.0f));
    }

  // The pad's aim mark and the brush circle.
  if (in.surface) {
    const GuideSurface& s = *in.surface;
    const glm::quat turn = z_onto(s.normal);
    const glm::vec3 n = glm::normalize(s.normal);
    if (in.pad_mode) g.circle(s.point + n * 0.03f, turn, 0.15f, 32, {1, 1, 1, 1});
    if (in.shift)
      g.circle(s.point + n * 0.05f, turn, ed.brush_radius, 32,
               in.alt ? srgb_colour(1.0f, 0.3f, 0.2f, 1.0f) : srgb_colour(0.3f, 1.0f, 0.4f, 1.0f));
  }

  // Placed objects: their marks and boxes.
  for (const GuidePlaced& p : in.placed) {
    const bool selected = ed.selection == p.index;
    // An index beyond the objects gets no mark but still gets its box below.
    if (p.index < in.objects.size()) {
      const LayoutObject& o = in.objects[p.index];
      const auto kind = layout::layout_entry_kind(o.name);
      switch (kind.kind) {
        case layout::ObjectKind::Light: {
          const auto v = layout::lamp_values(o.extras);
          g.sphere(p.translation, 0.2f, 32, srgb_colour(v[0], v[1], v[2], 1.0f));
          if (selected) g.sphere(p.translation, v[4], 32, srgb_colour(v[0], v[1], v[2], 0.25f));
          break;
        }
        case layout::ObjectKind::Fx:
          g.cross(p.translation, glm::quat(1, 0, 0, 0), 0.3f, srgb_colour(1.0f, 0.6f, 0.1f, 1.0f));
          break;
        case layout::ObjectKind::Spawn: {
          glm::vec4 c = srgb_colour(0.9f, 0.9f, 0.9f, 1.0f);
          if (kind.text == "axis") c = srgb_colour(1.0f, 0.3f, 0.3f, 1.0f);
          else if (kind.text == "allies") c = srgb_colour(0.3f, 0.5f, 1.0f, 1.0f);
          const glm::vec3 start = p.translation + glm::vec3(0, 0.1f, 0);
          g.arrow(start, start + p.rotation * glm::vec3(0, 0, -1) * 0.8f, 0.08f, c);
          break;
        }
        default:
          break;
      }
    }
    const auto [c, size] = oriented_box(p.min, p.max, p.scale, p.rotation, p.translation);
    // The green channel swings between 0.375 and 0.75, since the bracket runs from 0.5 to 1; one
    // cycle takes 2 pi / 5, about 1.26 s.
    const float pulse = (0.25f * std::sin(5.0f * in.now) + 0.75f) * 0.75f;
    g.box(c, p.rotation, size, selected ? srgb_colour(1.0f, pulse, 0.2f, 1.0f) : srgb_colour(0.4f, 0.8f, 1.0f, 0.35f));
  }
}

}  // namespace map_editor
