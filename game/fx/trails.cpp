// Trail ribbons: each trail element's cross-section swept through its
// particles, oldest to newest, as sprite quads of the frame.
#include <algorithm>
#include <cmath>

#include "game/fx/runtime.hpp"

namespace fx {

// Called once the particle update has filled the groups; the ribbons are appended to the quads of
// each group's batch.
void build_trails(FxState& state, const TrailGroups& groups) {
  const CameraRecord& cam = state.camera;
  for (const auto& [key, group] : groups) {
    if (group.def >= state.defs.size() || group.elem >= state.defs[group.def].elems.size()) continue;
    const auto& trail = state.defs[group.def].elems[group.elem].trail;
    if (!trail) continue;
    std::vector<TrailPoint> points = group.points;
    // Stable, so points with equal times keep their order.
    std::stable_sort(points.begin(), points.end(), [](const TrailPoint& a, const TrailPoint& b) { return a.ms < b.ms; });
    double s = 0.0;
    if (trail->scroll_time_msec != 0) {
      // The scroll is a fraction of one repeat: 2500 ms with a scroll time of 1000 gives 0.5. A
      // negative scroll time leaves a negative remainder, which the next line lifts by 1.
      s = std::fmod(state.now_ms / trail->scroll_time_msec, 1.0);
      if (s < 0) s += 1.0;
    }
    const float repeat = std::max(trail->repeat_dist, 1.0f);
    float travelled = 0.0f;
    auto& quads = state.frame_batches[group.batch];
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const TrailPoint& p0 = points[i];
      const TrailPoint& p1 = points[i + 1];
      const glm::vec3 d = p1.position - p0.position;
      const float len = glm::length(d);
      if (!(len > 0.0f) || !std::isfinite(len)) continue;
      const glm::vec3 dir = d / len;
      const float d0 = travelled;
      travelled += len / kInch;
      // The length is already added, so an invisible segment leaves the texture position of later
      // ones unchanged.
      if (p0.color.a <= 0.0f && p1.color.a <= 0.0f) continue;
      glm::vec3 side = glm::cross(dir, glm::vec3(0, 1, 0));
      const float sl = glm::length(side);
      // A vertical segment has no usable cross product with the up axis, so the camera's right
      // stands in.
      side = sl > 1e-12f ? side / sl : cam.right;
      const glm::vec3 b = glm::cross(side, dir);
      // With a repeat of 64, a first segment 32 long runs from 0 to 0.5 before scrolling.
      const float l0 = d0 / repeat + static_cast<float>(s), l1 = travelled / repeat + static_cast<float>(s);
      const float depth = glm::dot((p0.position + p1.position) * 0.5f - cam.position, cam.forward);
      const auto& v = trail->verts;
      // inds holds vertex pairs, each a line of the cross-section. A valid pair gives one quad per
      // segment, scaled at either end by that point's size.
      for (std::size_t k = 0; k + 1 < trail->inds.size(); k += 2) {
        const std::size_t ia = trail->inds[k], ib = trail->inds[k + 1];
        if (ia >= v.size() || ib >= v.size()) continue;
        const auto& va = v[ia];
        const auto& vb = v[ib];
        auto off = [&](const drelk::fx::TrailVertex& t, float size) {
          return (t.pos[0] * side + t.pos[1] * b) * size * kInch;
        };
        Quad q;
        q.corners = {p0.position + off(va, p0.size), p0.position + off(vb, p0.size), p1.position + off(vb, p1.size),
                     p1.position + off(va, p1.size)};
        q.uvs = {glm::vec2(va.tex_coord, l0), glm::vec2(vb.tex_coord, l0), glm::vec2(vb.tex_coord, l1),
                 glm::vec2(va.tex_coord, l1)};
        q.colors = {p0.color, p0.color, p1.color, p1.color};
        q.depth = depth;
        q.lit = false;
        quads.push_back(q);
      }
    }
  }
}

}  // namespace fx
