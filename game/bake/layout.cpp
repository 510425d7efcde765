#include "game/bake/layout.hpp"

#include <glm/mat3x3.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/hash.hpp"
#include "game/map_editor/layout_text.hpp"

namespace bake {
namespace {

// Engine metres and axes back to Harnak's inches and axes.
Vec3 to_harnak(glm::vec3 e) { return Vec3(e.x, -e.z, e.y) / 0.0254f; }
Vec3 dir_to_harnak(glm::vec3 e) { return Vec3(e.x, -e.z, e.y); }
glm::vec3 dir_to_engine(Vec3 g) { return glm::vec3(g.x, g.z, -g.y); }

}  // namespace

BakeLayout layout_from_text(std::string_view text) {
  BakeLayout out;
  std::uint64_t hash = base::kFnv64Offset;
  bool any_light = false;
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto l = map_editor::layout::layout_parse_line(line)) {
      auto extra = [&](std::size_t i, float fallback) { return i < l->extras.size() ? l->extras[i] : fallback; };
      if (l->name == "@light") {
        // Colour times the lamp's intensity, range in inches (the editor's defaults).
        LayoutLight light;
        light.position = to_harnak(l->position);
        light.colour = Vec3(extra(1, 1.0f), extra(2, 0.85f), extra(3, 0.65f)) * (std::max(extra(4, 1.0f), 0.0f) * 400000.0f);
        light.radius = std::clamp(extra(5, 8.0f), 0.5f, 60.0f) / 0.0254f;
        out.lights.push_back(light);
        hash = base::fnv1a64(line, hash);
        hash = base::fnv1a64("\n", hash);
        any_light = true;
      } else if (l->name.starts_with("@hide:")) {
        out.removed.push_back({l->name.substr(6), to_harnak(l->position)});
      } else if (!l->name.starts_with("@")) {
        LayoutObject o;
        o.model = l->name;
        o.origin = to_harnak(l->position);
        o.scale = l->scale;
        const glm::mat3 r = glm::mat3_cast(l->rotation);
        const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
        for (int a = 0; a < 3; ++a) o.axes[a] = dir_to_harnak(r * dir_to_engine(axes[a]));
        out.placed.push_back(std::move(o));
      }
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  out.lights_hash = any_light ? hash : 0;
  return out;
}

BakeLayout layout_read_lights(std::string_view map) {
  auto text = map_editor::layout::read_map_layout(map_editor::layout::map_name_normalize(map));
  if (!text) return {};
  return layout_from_text(*text);
}

}  // namespace bake
