/*
 * Converts the map editor's layout record into the one the bake uses, field by field; text input
 * and the map's current layout pass through the same conversion, so both give the same shape of
 * record.
 */
#include "game/bake/layout.hpp"

#include "game/layout/layout.hpp"
#include "game/layout/layout_text.hpp"

namespace bake {
namespace {

BakeLayout from_editor(const layout::BakeLayout& in) {
  BakeLayout out;
  for (const auto& m : in.models) {
    LayoutObject o;
    o.model = m.name;
    o.origin = m.position;
    o.scale = m.scale;
    for (int a = 0; a < 3; ++a) o.axes[a] = m.rotation[a];
    out.placed.push_back(std::move(o));
  }
  for (const auto& h : in.hidden) out.removed.push_back({h.name, h.position});
  for (const auto& l : in.lights) out.lights.push_back({l.position, l.color, l.range});
  // Carried over unchanged, not recomputed from the converted lamps.
  out.lights_hash = in.hash;
  return out;
}

}  // namespace

BakeLayout layout_from_text(std::string_view text) { return from_editor(layout::layout_lights_from_text(text)); }

BakeLayout layout_read_lights(std::string_view map, bool campaign_running,
                              const layout::SyncedLayout* synced) {
  return from_editor(
      layout::layout_read_lights(synced, layout::map_name_normalize(map, campaign_running)));
}

}  // namespace bake
