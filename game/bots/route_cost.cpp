/*
 * Prices one nav node as a sum of separate terms, with inch settings converted to metres. Absent
 * team data, mate cells or cones simply drop their term, but absent traffic reads as a quiet node,
 * which anchors and rushers pay for in full.
 */
#include "game/bots/route_cost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "game/bots/tactical.hpp"

namespace bots {

std::optional<float> route_pull_inches() {
  static const std::optional<float> pull = []() -> std::optional<float> {
    auto v = base::env_text("TARNWICK_ROUTEPULL");
    if (!v || v->empty()) return std::nullopt;
    char* end = nullptr;
    float f = std::strtof(v->c_str(), &end);
    // The whole text must be one finite number: "12" is taken, "12in" is rejected and the built-in
    // pulls apply.
    if (!end || *end != '\0' || !std::isfinite(f)) return std::nullopt;
    return f;
  }();
  return pull;
}

float nav_node_extra_cost(const RouteCostContext& ctx, std::uint32_t node) {
  const nav::NavNode& n = ctx.graph->nodes[node];
  const glm::vec3 p = n.pos;
  const tactical::TacticalMap* map = ctx.team ? ctx.team->tactical : nullptr;
  const bool has_traffic = map && node < map->traffic.size();
  const float t = has_traffic ? map->traffic[node] : 0.0f;
  const auto pull = route_pull_inches();
  float traffic = 0.0f;
  switch (ctx.role) {
    case Role::Anchor: traffic = (1.0f - t) * (pull ? *pull * 0.0254f : 0.4064f); break;
    case Role::Rusher: traffic = (1.0f - t) * (pull ? *pull : 16.0f) * ctx.rusher_scale * 0.0254f; break;
    case Role::Flanker: traffic = has_traffic ? t * 1.016f : 0.0f; break;
  }
  const float openness = n.openness * ctx.caution * ctx.openness_scale;
  float cell = 0.0f;
  if (ctx.mate_cells) {
    auto it = ctx.mate_cells->find(route_cell_of(p));
    // Mates beyond two add nothing, and the mate ahead adds two more: five mates including that
    // one give (2 + 2) x 0.4064 = 1.6256.
    if (it != ctx.mate_cells->end())
      cell = (float(std::min<std::uint8_t>(it->second.first, 2)) + (it->second.second ? 2.0f : 0.0f)) * 0.4064f;
  }
  float front = 0.0f;
  if (ctx.team && ctx.team->front && ctx.team->front->exists) {
    const auto& f = *ctx.team->front;
    // Offset from the front's centre in half-widths: 6 past it with half-width 4 gives 1.5.
    // Against lane -0.5 the distance is 2, cut to a cap of 1.5; a NaN cap means no limit.
    const float s = (glm::dot(p - f.origin, f.axis) - f.centre) / std::max(f.half_width, 1e-3f);
    float dist = std::abs(s - ctx.lane);
    if (!std::isnan(ctx.front_cap)) dist = std::min(dist, ctx.front_cap);
    front = dist * ctx.front_weight;
  }
  float stuck = 0.0f;
  if (ctx.team && ctx.team->trouble) {
    auto it = ctx.team->trouble->counts.find(node);
    if (it != ctx.team->trouble->counts.end()) stuck = float(std::min<std::uint32_t>(it->second, 4)) * 7.62f;
  }
  float claymore = 0.0f;
  for (const AvoidCone& c : ctx.avoid_cones) {
    const glm::vec3 d = p - c.apex;
    const float r = glm::length(d);
    if (!(r < 6.096f)) continue;
    // At the apex r is 0 and inv infinite, so u becomes zero and fails the cone test instead of
    // spreading NaN.
    const float inv = 1.0f / r;
    const glm::vec3 u = std::isfinite(inv) && inv > 0.0f ? d * inv : glm::vec3(0.0f);
    if (glm::dot(u, c.direction) > 0.6f) {
      // One matching cone settles the charge, so overlapping claymores do not stack.
      claymore = 101.6f;
      break;
    }
  }
  return claymore + (stuck + (front + (traffic + openness + cell)));
}

}  // namespace bots
