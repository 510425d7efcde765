#pragma once
// The map's light grid in this program's form: a dense box of cells, each
// with an ambient cube (six linear colours, +X, -X, +Y, -Y, +Z, -Z of the
// outside game's axes), sampled at points on the CPU and written as the
// irradiance volume that lights models on the GPU; and its build from the
// outside game's sparse grid when a map loads.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace drelk {
struct WorldLightGrid;
struct GfxWorldAsset;
}
namespace eng {
class Commands;
}
namespace world {
struct CurrentMapSource;
}

namespace model_lighting {

using AmbientCube = std::array<glm::vec3, 6>;

struct CellPoint {
  std::uint32_t present = 0;
  std::uint32_t point = 0;
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

// Resource: the loaded map's grid. Cell (i, j, k) of the box, relative to
// `origin`, is at index (k * ny + j) * nx + i.
struct LightGrid {
  std::vector<glm::vec3> cell_colour;   // mean of the cell's faces
  std::vector<CellPoint> cell_point;
  std::vector<AmbientCube> point_cube;  // per decoded point, after the contrast step
  std::array<std::uint64_t, 3> size{};  // nx, ny, nz along the outside game's x, y, z
  std::array<std::uint32_t, 3> origin{};
  float scale = 1.0f;      // stored colour to renderer light
  float reference = 1.0f;  // brightness of the map's open air
};

// Resource: what the rebuilds of the volume texture need, the contrast the
// load gave the map's cubes among them (none: the cubes as they are).
struct GridVolume {
  std::vector<CellPoint> cell_point;
  eng::Handle<eng::Image> image;
  std::array<std::uint64_t, 3> size{};
  std::optional<float> contrast;
};

// Component of the grid's probe: its base intensity.
struct GridIntensity {
  float base = 0.0f;
};

// A keyframe record of the time-of-day lighting: cell coordinates and a cube.
struct GridRecord {
  std::array<std::uint32_t, 3> cell{};
  AmbientCube cube{};
};

// The rebaked grid: cell key (three little-endian i32) to 18 floats.
using RebakedGrid = std::map<std::array<std::uint8_t, 12>, std::array<float, 18>>;

// The grid cell of an engine position in metres (rounded half away from zero).
std::array<std::int64_t, 3> grid_cell_of(glm::vec3 position);
// The cell's stored colour times the scale; black outside the box.
glm::vec3 light_grid_sample(const LightGrid& grid, glm::vec3 position);
// Index of the cell holding `position`, or none outside the box.
std::optional<std::size_t> light_grid_cell_index(const LightGrid& grid, glm::vec3 position);

// A map's (intensity, contrast) tweaks: only on a Sorrel map whose world enables them.
std::optional<std::pair<float, float>> light_grid_tweaks(const world::CurrentMapSource& source);
// TARNWICK_NOVISION present, whatever its value.
bool vision_disabled();
// The probe's base intensity on a map.
float grid_intensity(const world::CurrentMapSource& source);
float grid_intensity_for(bool disabled, std::optional<std::pair<float, float>> tweaks);
// The contrast step: faces pushed from (contrast > 0) or pulled to (< 0)
// their mean, clamped at zero; `contrast` none leaves the cube as it is.
AmbientCube apply_grid_contrast(const AmbientCube& cube, std::optional<float> contrast);
// The contrast a map's cubes get: none with vision disabled, else the
// tweaks' contrast, else 0 (only the clamp).
std::optional<float> grid_contrast_for(bool disabled, std::optional<std::pair<float, float>> tweaks);
std::optional<float> grid_contrast(const world::CurrentMapSource& source);

// One colour in the shared-exponent RGB9E5 encoding.
std::uint32_t encode_rgb9e5(glm::vec3 colour);
// The volume texture's bytes (nx x 2nz x 3ny texels) from a cube per cell.
std::vector<std::uint8_t> encode_volume(std::span<const std::optional<AmbientCube>> cells,
                                        std::array<std::uint64_t, 3> size);
// The volume texture's bytes from a point per cell (`cell_point`) and a
// cube per point (none: the point's cells read black), each cube taking the
// contrast step first.
std::vector<std::uint8_t> point_volume(std::span<const CellPoint> cell_point, std::array<std::uint64_t, 3> size,
                                       std::span<const std::optional<AmbientCube>> cubes,
                                       std::optional<float> contrast);
// New texture contents from cubes recomputed per grid point, with the
// volume's contrast (as are the keyframe blends below).
std::vector<std::uint8_t> live_light_grid(const GridVolume& volume, std::span<const std::optional<AmbientCube>> cubes);
// New texture contents blended between two keyframes.
std::vector<std::uint8_t> tod_light_grid(const GridVolume& volume, std::span<const GridRecord> from,
                                         std::span<const GridRecord> to, float t);

// True when the map's lighting is live, by the world's settings record:
// never with ray-traced lighting; TARNWICK_MAPLIGHTING "live" (any case)
// when set, else the setting r_lightmaps "live".
bool map_lighting_live(const eng::World& world);

// The grid built from a world's sparse grid (before anything is spawned).
struct BuiltGrid {
  LightGrid grid;
  // One per decoded point, after the contrast step; none for a point outside
  // the box or with no colour. A box cell takes its `grid.cell_point`'s cube.
  std::vector<std::optional<AmbientCube>> cubes;
  std::size_t points = 0;                         // decoded points
  std::array<std::uint32_t, 3> lower{}, upper{};  // the box, inclusive, upper z raised
  // The cube of box cell `index`, none when no point reached it.
  std::optional<AmbientCube> cell(std::size_t index) const;
};
// None when no point lands in the box with a valid colour.
std::optional<BuiltGrid> build_light_grid(const drelk::WorldLightGrid& source, const RebakedGrid* rebaked,
                                          std::optional<float> contrast, float intensity);

// At map load: builds the grid from the world with the contrast and
// intensity of the load's map source, inserts LightGrid and GridVolume and
// spawns the "light grid" probe. False when there is none.
bool build_model_lighting(eng::Commands& commands, const drelk::GfxWorldAsset& world, eng::Assets<eng::Image>& images,
                          const RebakedGrid* rebaked, const world::CurrentMapSource& source);

}  // namespace model_lighting
