// Soft edges for a host's water mesh: subdivide it until it has enough
// vertices, find the 0.1 m cells its triangles cover in its main plane, and
// fade each vertex by its distance to the nearest uncovered cell.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "nimbra/modern_water/cells.hpp"
#include "nimbra/modern_water/water.hpp"

namespace nimbra::modern_water {

namespace {

// Limits the input, before subdivision. A mesh just under the minimum, 599 triangles, ends at
// 2396, so splitting never exceeds this number.
constexpr std::size_t kMaxTriangles = 4000;
constexpr std::size_t kMinTriangles = 600;
constexpr double kCell = 0.1;
// In barycentric units, not metres: a cell centre slightly outside a triangle still counts as
// covered, which closes hairline gaps along shared edges.
constexpr double kMargin = 0.05;
constexpr std::size_t kMaxCells = 3'000'000;
constexpr std::size_t kMaxVisited = 50'000'000;
constexpr float kFadeWidth = 0.6f;
// Tied to kCell and kFadeWidth: a cell seven steps off would give 0.1 * 7 - 0.05 = 0.65, past the
// 0.6 fade, so searching further changes nothing.
constexpr int kReach = 6;

using Tri = std::array<std::uint32_t, 3>;


std::uint64_t cell_key(std::int32_t x, std::int32_t y) {
  // The inner casts to 32 bits stop a negative y from sign-extending over x's half of the key.
  return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

// Parallel arrays: normals and uvs are either empty or as long as positions, and edge_midpoint
// extends them together.
struct Work {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  bool has_normals = false, has_uvs = false;
};

// Two triangles that share an edge name its ends in opposite order; the min/max key gives both the
// same new vertex, so no seam opens.
std::uint32_t edge_midpoint(std::unordered_map<std::uint64_t, std::uint32_t>& table, Work& w, std::uint32_t a,
                            std::uint32_t b) {
  const std::uint64_t key = (std::uint64_t(std::min(a, b)) << 32) | std::max(a, b);
  if (auto it = table.find(key); it != table.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(w.positions.size());
  w.positions.push_back((w.positions[a] + w.positions[b]) * 0.5f);
  if (w.has_normals) {
    const glm::vec3 sum = w.normals[a] + w.normals[b];
    const float len = glm::length(sum);
    // Opposite normals sum to zero and have no direction, so the midpoint falls back to straight
    // up.
    w.normals.push_back(len > 0 && std::isfinite(len) ? sum / len : glm::vec3(0, 1, 0));
  }
  if (w.has_uvs) w.uvs.push_back((w.uvs[a] + w.uvs[b]) * 0.5f);
  table.emplace(key, index);
  return index;
}

// An uncovered cell three steps away gives 0.25 m, h = 0.417 and alpha about 0.38. A point in an
// uncovered cell gets 0, and one with none in reach gets 1.
float edge_fade_alpha(glm::vec3 p, int ax, int ay, const std::unordered_set<std::uint64_t>& covered) {
  const std::int32_t cx = floor_i32(double(p[ax]) / kCell), cy = floor_i32(double(p[ay]) / kCell);
  float g = kFadeWidth;
  for (int dx = -kReach; dx <= kReach; ++dx)
    for (int dy = -kReach; dy <= kReach; ++dy) {
      // Added in 64 bits because cx may be saturated at the int32 limit, where a 32-bit sum would
      // overflow.
      const auto x = static_cast<std::int32_t>(std::int64_t(cx) + dx), y = static_cast<std::int32_t>(std::int64_t(cy) + dy);
      if (!covered.contains(cell_key(x, y)))
        g = std::min(g, std::max(0.1f * std::sqrt(float(dx * dx + dy * dy)) - 0.05f, 0.0f));
    }
  const float h = std::clamp(g / kFadeWidth, 0.0f, 1.0f);
  return h * h * (3 - 2 * h);
}

}  // namespace

// Returns nullopt when the mesh has no vertices or triangles, a bad index, too many triangles or
// too large an area; the input is never modified.
std::optional<eng::Mesh> build_edge_mesh(const eng::Mesh& mesh) {
  Work w;
  w.positions = mesh.positions;
  if (w.positions.empty()) return std::nullopt;
  const std::size_t n = w.positions.size();
  // A list whose length differs from the positions is ignored, since it could not be indexed by
  // vertex.
  w.has_normals = mesh.normals.size() == n;
  w.has_uvs = mesh.uv0.size() == n;
  if (w.has_normals) w.normals = mesh.normals;
  if (w.has_uvs) w.uvs = mesh.uv0;

  std::vector<Tri> tris;
  auto from_indices = [&](const auto& idx) -> bool {
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
      const Tri t{std::uint32_t(idx[i]), std::uint32_t(idx[i + 1]), std::uint32_t(idx[i + 2])};
      if (t[0] >= n || t[1] >= n || t[2] >= n) return false;  // an index outside the vertex list
      tris.push_back(t);
    }
    return true;
  };
  if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&mesh.indices)) {
    if (!from_indices(*i16)) return std::nullopt;
  } else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&mesh.indices)) {
    if (!from_indices(*i32)) return std::nullopt;
  } else {
    // Without indices, each three vertices in a row form a triangle; leftovers are ignored.
    for (std::uint32_t i = 0; std::size_t(3) * i + 2 < n; ++i) tris.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  if (tris.empty() || tris.size() > kMaxTriangles) return std::nullopt;

  // Each pass makes four triangles of one, so a two-triangle quad goes 8, 32, 128, 512, 2048. The
  // added vertices matter because the fade is stored per vertex.
  while (tris.size() < kMinTriangles) {
    std::unordered_map<std::uint64_t, std::uint32_t> table;
    std::vector<Tri> next;
    next.reserve(tris.size() * 4);
    for (const Tri& t : tris) {
      const std::uint32_t ab = edge_midpoint(table, w, t[0], t[1]);
      const std::uint32_t bc = edge_midpoint(table, w, t[1], t[2]);
      const std::uint32_t ca = edge_midpoint(table, w, t[2], t[0]);
      // The four children keep the parent's winding.
      next.push_back({t[0], ab, ca});
      next.push_back({ab, t[1], bc});
      next.push_back({ca, bc, t[2]});
      next.push_back({ab, bc, ca});
    }
    tris = std::move(next);
  }

  // The main plane: a flat horizontal mesh uses x and z.
  glm::vec3 lo = w.positions[0], hi = w.positions[0];
  for (const glm::vec3& p : w.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  const glm::vec3 ext = hi - lo;
  int ax = 1, ay = 2;
  // Drops the axis with the smallest extent: a 4 x 0.2 x 3 mesh uses x and z. The initial y and z
  // stay when x is smallest.
  if (ext.x > ext.y || ext.x > ext.z) {
    ax = 0;
    ay = ext.z < ext.y ? 1 : 2;
  }

  std::unordered_set<std::uint64_t> covered;
  for (const Tri& t : tris) {
    glm::dvec2 p[3];
    for (int k = 0; k < 3; ++k)
      p[k] = {double(w.positions[t[k]][ax]) / kCell, double(w.positions[t[k]][ay]) / kCell};
    const glm::dvec2 centroid = (p[0] + p[1] + p[2]) / 3.0;
    // Marked outright because a triangle smaller than a cell may contain no cell centre.
    for (const glm::dvec2& q : {p[0], p[1], p[2], centroid}) covered.insert(cell_key(floor_i32(q.x), floor_i32(q.y)));
    const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    // Too thin to divide by; its corner cells are already marked.
    if (std::abs(area) < 1e-8) continue;
    const std::int64_t x0 = floor_i32(std::min({p[0].x, p[1].x, p[2].x})), x1 = ceil_i32(std::max({p[0].x, p[1].x, p[2].x}));
    const std::int64_t y0 = floor_i32(std::min({p[0].y, p[1].y, p[2].y})), y1 = ceil_i32(std::max({p[0].y, p[1].y, p[2].y}));
    // A triangle whose box alone spans more cells than the walk may visit is
    // too big to fade (a thin diagonal sliver could otherwise take minutes).
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > std::int64_t(kMaxVisited)) return std::nullopt;
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y) {
        const glm::dvec2 c{double(x) + 0.5, double(y) + 0.5};
        // Dividing by the signed area cancels its sign, so both windings pass the same test.
        const double w1 = ((c.x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (c.y - p[0].y)) / area;
        const double w2 = ((p[1].x - p[0].x) * (c.y - p[0].y) - (c.x - p[0].x) * (p[1].y - p[0].y)) / area;
        const double w0 = 1.0 - w1 - w2;
        if (w0 > -kMargin && w1 > -kMargin && w2 > -kMargin) {
          covered.insert(cell_key(std::int32_t(x), std::int32_t(y)));
          // Checked as cells are added, so one huge triangle cannot grow the set far past the cap.
          if (covered.size() > kMaxCells) return std::nullopt;
        }
      }
    if (covered.size() > kMaxCells) return std::nullopt;
  }

  eng::Mesh out;
  out.colors.reserve(w.positions.size());
  // Must run before the positions are moved out below.
  for (const glm::vec3& p : w.positions) out.colors.push_back({1, 1, 1, edge_fade_alpha(p, ax, ay, covered)});
  out.positions = std::move(w.positions);
  out.normals = w.has_normals ? std::move(w.normals) : std::vector<glm::vec3>(out.positions.size(), glm::vec3(0, 1, 0));
  if (w.has_uvs) out.uv0 = std::move(w.uvs);
  std::vector<std::uint32_t> idx;
  idx.reserve(tris.size() * 3);
  for (const Tri& t : tris) idx.insert(idx.end(), t.begin(), t.end());
  out.indices = std::move(idx);
  return out;
}

}  // namespace nimbra::modern_water
