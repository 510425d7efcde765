#include "engine/render/cells.hpp"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

namespace eng::render {

namespace {

// Past this many volumes (many portals seen many ways) the camera's view is
// culled by the view alone.
constexpr std::size_t kMaxVolumes = 4096;
// An eye this close to a portal's plane stands in it: the portal narrows nothing.
constexpr float kInPlane = 1e-3f;

float side(const glm::vec4& plane, glm::vec3 p) { return glm::dot(glm::vec3(plane), p) + plane.w; }

// The part of a convex polygon inside a plane.
void clip(const std::vector<glm::vec3>& in, const glm::vec4& plane, std::vector<glm::vec3>& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const glm::vec3 a = in[i], b = in[(i + 1) % in.size()];
    const float da = side(plane, a), db = side(plane, b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
}

struct Flood {
  const VisibilityCells& cells;
  glm::vec3 eye;
  std::vector<std::pair<std::uint32_t, ViewVolume>> seen;
  std::vector<std::uint32_t> path;
  std::vector<glm::vec3> poly, scratch;
  bool overflow = false;

  void enter(std::uint32_t cell, const ViewVolume& volume) {
    if (overflow || seen.size() >= kMaxVolumes) {
      overflow = true;
      return;
    }
    seen.emplace_back(cell, volume);
    if (path.size() > kMaxPortalDepth) return;
    path.push_back(cell);
    for (const CellPortal& portal : cells.cells[cell].portals) {
      if (portal.to >= cells.cells.size() || portal.points.size() < 3) continue;
      if (std::find(path.begin(), path.end(), portal.to) != path.end()) continue;  // back the way it came
      // The portal's plane (Newell's normal), facing away from the eye.
      glm::vec3 n(0), centre(0);
      for (std::size_t i = 0; i < portal.points.size(); ++i) {
        const glm::vec3 a = portal.points[i], b = portal.points[(i + 1) % portal.points.size()];
        n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
        centre += a;
      }
      centre /= float(portal.points.size());
      if (glm::length(n) < 1e-12f) continue;  // no area
      n = glm::normalize(n);
      glm::vec4 near(n, -glm::dot(n, centre));
      if (side(near, eye) > 0) near = -near;
      if (side(near, eye) > -kInPlane) {
        // Standing in the portal: what is seen through it is what is seen now.
        enter(portal.to, volume);
        continue;
      }
      // The portal as the view sees it: nothing left, and it is not seen.
      poly = portal.points;
      for (std::uint32_t p = 0; p < volume.count && poly.size() >= 3; ++p) {
        clip(poly, volume.planes[p], scratch);
        poly.swap(scratch);
      }
      if (poly.size() < 3) continue;
      // The view narrowed to it: a plane through the eye and each edge, and the portal's own.
      ViewVolume narrowed;
      narrowed.planes[narrowed.count++] = near;
      glm::vec3 inside(0);
      for (const glm::vec3& p : poly) inside += p;
      inside /= float(poly.size());
      for (std::size_t i = 0; i < poly.size() && narrowed.count < ViewVolume::kMaxPlanes; ++i) {
        // Leaving an edge out only widens the volume: still safe.
        const glm::vec3 a = poly[i], b = poly[(i + 1) % poly.size()];
        glm::vec3 en = glm::cross(a - eye, b - eye);
        const float len = glm::length(en);
        if (len < 1e-9f) continue;
        en /= len;
        glm::vec4 plane(en, -glm::dot(en, eye));
        if (side(plane, inside) < 0) plane = -plane;
        narrowed.planes[narrowed.count++] = plane;
      }
      enter(portal.to, narrowed);
    }
    path.pop_back();
  }
};

}  // namespace

bool ViewVolume::sphere_outside(glm::vec3 center, float radius) const {
  for (std::uint32_t i = 0; i < count; ++i)
    if (side(planes[i], center) < -radius) return true;
  return false;
}

int cell_at(const VisibilityCells& cells, glm::vec3 point) {
  int best = -1;
  float best_volume = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < cells.cells.size(); ++i) {
    const VisibilityCell& c = cells.cells[i];
    if (glm::any(glm::lessThan(point, c.min)) || glm::any(glm::greaterThan(point, c.max))) continue;
    const glm::vec3 size = c.max - c.min;
    const float volume = size.x * size.y * size.z;
    if (volume < best_volume) {
      best = static_cast<int>(i);
      best_volume = volume;
    }
  }
  return best;
}

void cells_touched(const VisibilityCells& cells, glm::vec3 center, float radius, std::vector<std::uint32_t>& out) {
  out.clear();
  const glm::vec3 lo = center - glm::vec3(radius), hi = center + glm::vec3(radius);
  for (std::size_t i = 0; i < cells.cells.size(); ++i) {
    const VisibilityCell& c = cells.cells[i];
    if (glm::any(glm::lessThan(hi, c.min)) || glm::any(glm::greaterThan(lo, c.max))) continue;
    out.push_back(static_cast<std::uint32_t>(i));
  }
}

bool CellVisibility::sees(std::span<const std::uint32_t> touched, glm::vec3 center, float radius) const {
  if (!active() || touched.empty()) return true;
  for (const std::uint32_t cell : touched) {
    if (cell + 1 >= first.size()) continue;
    for (std::uint32_t v = first[cell]; v < first[cell + 1]; ++v)
      if (!volumes[v].sphere_outside(center, radius)) return true;
  }
  return false;
}

CellVisibility see_cells(const VisibilityCells& cells, const Frustum& view, glm::vec3 eye) {
  CellVisibility out;
  const int start = cell_at(cells, eye);
  if (start < 0) return out;
  ViewVolume whole;
  for (const glm::vec4& p : view) whole.planes[whole.count++] = p;
  Flood flood{cells, eye, {}, {}, {}, {}};
  flood.enter(static_cast<std::uint32_t>(start), whole);
  if (flood.overflow) return out;
  std::stable_sort(flood.seen.begin(), flood.seen.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out.first.assign(cells.cells.size() + 1, 0);
  out.volumes.reserve(flood.seen.size());
  for (const auto& [cell, volume] : flood.seen) {
    ++out.first[cell + 1];
    out.volumes.push_back(volume);
  }
  for (std::size_t c = 1; c < out.first.size(); ++c) out.first[c] += out.first[c - 1];
  return out;
}

}  // namespace eng::render
