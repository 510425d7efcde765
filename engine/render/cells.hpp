#pragma once
// The world's cells and the portals between them, and culling by what the
// camera's cell sees: its own cell through the whole view, and every cell
// reached through portals, each through the view narrowed to the portals on
// the way. A surface touching no cell, or a camera in no cell, is culled by
// the view alone.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/blocks.hpp"

namespace eng::render {

// An opening into cell `to`: a convex polygon (world space, either winding).
struct CellPortal {
  std::uint32_t to = 0;
  std::vector<glm::vec3> points;
};
// A box of the world (world space) and its openings into other cells.
struct VisibilityCell {
  glm::vec3 min{0}, max{0};
  std::vector<CellPortal> portals;
};
struct VisibilityCells {
  std::vector<VisibilityCell> cells;
};

// A convex volume of up to kMaxPlanes planes (unit normals pointing inwards: n.p + w >= 0 inside).
struct ViewVolume {
  static constexpr std::size_t kMaxPlanes = 16;
  std::array<glm::vec4, kMaxPlanes> planes{};
  std::uint32_t count = 0;
  bool sphere_outside(glm::vec3 center, float radius) const;
};

// The cell whose box holds `point` (the smallest of those that do), or -1.
int cell_at(const VisibilityCells& cells, glm::vec3 point);

// The cells whose boxes the box around a sphere overlaps, in increasing order.
void cells_touched(const VisibilityCells& cells, glm::vec3 center, float radius, std::vector<std::uint32_t>& out);

// What one camera sees of the cells: for each cell, the volumes it is seen
// through (none: not seen). Inactive when the eye is in no cell.
struct CellVisibility {
  std::vector<ViewVolume> volumes;  // grouped by cell
  std::vector<std::uint32_t> first;  // cell c's volumes are [first[c], first[c + 1]); empty: inactive
  bool active() const { return !first.empty(); }
  bool cell_seen(std::uint32_t cell) const { return cell + 1 < first.size() && first[cell] != first[cell + 1]; }
  // Whether a sphere touching the cells `touched` is seen through one of
  // them (a sphere touching none is: the view alone culls it).
  bool sees(std::span<const std::uint32_t> touched, glm::vec3 center, float radius) const;
};

// Cells are followed through at most this many portals from the eye's cell.
inline constexpr std::uint32_t kMaxPortalDepth = 32;
// The cells a camera at `eye` with the view `view` sees.
CellVisibility see_cells(const VisibilityCells& cells, const Frustum& view, glm::vec3 eye);

// A renderer that culls its cameras' draws by the world's cells: the render
// plugin hands it the world's cells before each frame (null: none).
class CellCulling {
 public:
  virtual ~CellCulling() = default;
  virtual void set_cells(std::shared_ptr<const VisibilityCells> cells) = 0;
};

}  // namespace eng::render

namespace eng {
// The loaded map's cells and portals (world space), for the renderer's
// culling; absent or empty: cameras cull by their view alone. A new value
// (a new pointer) is taken as a change of the cells.
struct MapCells {
  std::shared_ptr<const render::VisibilityCells> cells;
};
}  // namespace eng
