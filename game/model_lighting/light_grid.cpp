/*
 * Turns a map's light-grid points into a dense box of cells and a volume texture that lights
 * models. build_light_grid decodes the points, picks the box and lets a flood fill name a point
 * for the cells; build_model_lighting encodes the result, stores LightGrid and GridVolume as
 * resources and spawns the probe. live_light_grid and tod_light_grid encode new cubes through
 * GridVolume's cell-to-point map, so the texture layout stays the same. Contrast must go into a
 * cube once, before it is encoded.
 */
#include "game/model_lighting/light_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "drelk/lightgrid/light_grid.hpp"
#include "drelk/zone/kinds.hpp"
#include "engine/core/log.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/rt_lighting.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/world/sorrel_records.hpp"

namespace model_lighting {
namespace {

// Added to map coordinates before they are divided into cells, and subtracted again where
// build_model_lighting places the probe; the two must agree.
constexpr double kGridOffset = 131072.0;
// The box beyond which no grid is built (96 MB of texture), even when no trimming brings it under 1,500,001 cells.
constexpr std::uint64_t kMaxCells = 4000000;
// Face slot s of the texture (engine +X, -X, +Y, -Y, +Z, -Z) takes this face of the cube.
constexpr std::array<int, 6> kSlotFace = {0, 1, 4, 5, 3, 2};

// Casting a NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and large
// values stop at the ends. The upper bound is 2^63, one past the maximum, hence >=.
std::int64_t round_saturating(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::round(v);  // half away from zero
  if (r >= 9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

glm::vec3 cube_mean(const AmbientCube& c) {
  glm::vec3 m(0.0f);
  for (const glm::vec3& f : c) m += f;
  return m / 6.0f;
}

float luminance709(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A cube's six texel words, by face slot.
using SlotWords = std::array<std::uint32_t, 6>;
// Cube faces run +X, -X, +Y, -Y, +Z, -Z in map axes, where Z is up. Engine +Y (slot 2) therefore
// takes face 4, and engine +Z takes face 3, map -Y.
SlotWords slot_words(const AmbientCube& cube) {
  SlotWords w;
  for (int s = 0; s < 6; ++s) w[s] = encode_rgb9e5(cube[kSlotFace[s]]);
  return w;
}

// Writes one cell's six words into the texel buffer.
void put_words(std::vector<std::uint8_t>& out, std::array<std::uint64_t, 3> size, std::uint64_t i, std::uint64_t j,
               std::uint64_t k, const SlotWords& words) {
  // The texture is nx wide, 2*nz high and 3*ny deep: the slot's axis picks a depth block, its sign
  // the lower or upper half of the height. Depth runs against j because engine Z runs against map
  // Y. With size (4, 3, 2), cell (1, 0, 1) and slot 3 land at x = 1, y = 3, z = 5, which is texel
  // 93 and byte 372.
  const std::uint64_t nx = size[0], ny = size[1], nz = size[2];
  for (int s = 0; s < 6; ++s) {
    const std::uint64_t a = static_cast<std::uint64_t>(s / 2), h = static_cast<std::uint64_t>(s % 2);
    const std::uint64_t x = i, y = h * nz + k, z = a * ny + (ny - 1 - j);
    const std::uint64_t texel = (z * (2 * nz) + y) * nx + x;
    std::memcpy(out.data() + 4 * texel, &words[s], 4);
  }
}

// Writes one cell's six faces into the texel buffer.
void put_cell(std::vector<std::uint8_t>& out, std::array<std::uint64_t, 3> size, std::uint64_t i, std::uint64_t j,
              std::uint64_t k, const AmbientCube& cube) {
  put_words(out, size, i, j, k, slot_words(cube));
}

// 24 bytes a cell: six faces of one 32-bit texel. Cells that get no cube stay zero, which is
// black.
std::vector<std::uint8_t> empty_volume(std::array<std::uint64_t, 3> size) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(size[0] * size[1] * size[2] * 24), 0);
}

// Walks the cells of a box in index order.
template <class F>
void for_each_cell(std::array<std::uint64_t, 3> size, F&& f) {
  // X runs fastest, then Y, then Z, the same order as index_of and light_grid_cell_index; the
  // three must stay alike.
  std::size_t idx = 0;
  for (std::uint64_t k = 0; k < size[2]; ++k)
    for (std::uint64_t j = 0; j < size[1]; ++j)
      for (std::uint64_t i = 0; i < size[0]; ++i, ++idx) f(idx, i, j, k);
}

}  // namespace

// Converts metres to inches and engine axes to map axes: map Y is engine -Z, map Z is engine Y.
// The world origin falls in cell (4096, 4096, 2048). Rounding, not flooring, centres a cell on its
// coordinate, which is why the probe's box reaches half a cell past the outer ones.
std::array<std::int64_t, 3> grid_cell_of(glm::vec3 p) {
  const float off = static_cast<float>(kGridOffset);
  return {round_saturating((p.x / 0.0254f + off) / 32.0f), round_saturating((off - p.z / 0.0254f) / 32.0f),
          round_saturating((p.y / 0.0254f + off) / 64.0f)};
}

std::optional<std::size_t> light_grid_cell_index(const LightGrid& g, glm::vec3 position) {
  const auto c = grid_cell_of(position);
  std::array<std::uint64_t, 3> rel{};
  for (int a = 0; a < 3; ++a) {
    // Saturated coordinates stay far outside any box.
    const std::int64_t r = c[a] - static_cast<std::int64_t>(g.origin[a]);
    if (r < 0 || static_cast<std::uint64_t>(r) >= g.size[a]) return std::nullopt;
    rel[a] = static_cast<std::uint64_t>(r);
  }
  const std::uint64_t idx = (rel[2] * g.size[1] + rel[1]) * g.size[0] + rel[0];
  if (idx >= g.cell_colour.size()) return std::nullopt;
  return static_cast<std::size_t>(idx);
}

// Black outside the grid; inside, the cell's mean colour times the scale, which build_light_grid
// sets to the intensity.
glm::vec3 light_grid_sample(const LightGrid& g, glm::vec3 position) {
  const auto idx = light_grid_cell_index(g, position);
  return idx ? g.cell_colour[*idx] * g.scale : glm::vec3(0.0f);
}

std::optional<std::pair<float, float>> light_grid_tweaks(const world::CurrentMapSource& source) {
  if (!source.sorrel || !source.light_grid.enabled) return std::nullopt;
  return std::pair{source.light_grid.intensity, source.light_grid.contrast};
}

bool vision_disabled() { return base::env_present("TARNWICK_NOVISION"); }

// The disabled switch wins over the map's tweaks: an intensity tweak of 0.5 gives 1500, but 3000
// when disabled. A map without tweaks gets 3900.
float grid_intensity_for(bool disabled, std::optional<std::pair<float, float>> tweaks) {
  if (disabled) return 3000.0f;
  if (tweaks) return 3000.0f * tweaks->first;
  return 3000.0f * 1.3f;
}
float grid_intensity(const world::CurrentMapSource& source) {
  return grid_intensity_for(vision_disabled(), light_grid_tweaks(source));
}

// Pushes the faces away from their mean and stops at 0. With mean 0.5 and contrast 0.5, a face of
// 0.8 becomes 0.95 and one of 0.1 would be -0.1, so it becomes 0.
AmbientCube apply_grid_contrast(const AmbientCube& cube, std::optional<float> contrast) {
  if (!contrast) return cube;
  const glm::vec3 m = cube_mean(cube);
  AmbientCube out;
  for (int f = 0; f < 6; ++f) out[f] = glm::max(m + (cube[f] - m) * (1.0f + *contrast), glm::vec3(0.0f));
  return out;
}

std::optional<float> grid_contrast_for(bool disabled, std::optional<std::pair<float, float>> tweaks) {
  if (disabled) return std::nullopt;
  return tweaks ? tweaks->second : 0.0f;
}

std::optional<float> grid_contrast(const world::CurrentMapSource& source) {
  return grid_contrast_for(vision_disabled(), light_grid_tweaks(source));
}

// Packs three 9-bit mantissas under one 5-bit exponent taken from the largest channel. (1, 0.5, 0)
// gives e = 0, a step of 1/256, mantissas 256, 128, 0 and exponent field 16. NaN and negative
// channels become 0, and 65408 is the largest value the format holds.
std::uint32_t encode_rgb9e5(glm::vec3 colour) {
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::isnan(colour[i]) ? 0.0f : std::clamp(colour[i], 0.0f, 65408.0f);
  const float m = std::max({c[0], c[1], c[2]});
  if (m <= 0.0f) return 0;
  int e = std::max(static_cast<int>(std::floor(std::log2(m))), -16);
  double q = std::ldexp(1.0, e - 8);
  int carry = 0;
  // A largest channel just under a power of two can round to 512, which needs ten bits. The step
  // then doubles and the exponent goes up by one: 1.9999 is stored as 256 steps of 1/128, that is
  // 2.
  if (std::floor(m / q + 0.5) == 512.0) {
    q *= 2.0;
    carry = 1;
  }
  std::uint32_t mant[3];
  for (int i = 0; i < 3; ++i) mant[i] = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::floor(c[i] / q + 0.5)), 511);
  return mant[0] | (mant[1] << 9) | (mant[2] << 18) | (static_cast<std::uint32_t>(e + 16 + carry) << 27);
}

std::vector<std::uint8_t> encode_volume(std::span<const std::optional<AmbientCube>> cells,
                                        std::array<std::uint64_t, 3> size) {
  std::vector<std::uint8_t> out = empty_volume(size);
  for_each_cell(size, [&](std::size_t idx, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
    if (idx < cells.size() && cells[idx]) put_cell(out, size, i, j, k, *cells[idx]);
  });
  return out;
}

// Contrast goes on before encoding, once a point. Cells without a point, and points without a
// cube, stay black.
std::vector<std::uint8_t> point_volume(std::span<const CellPoint> cell_point, std::array<std::uint64_t, 3> size,
                                       std::span<const std::optional<AmbientCube>> cubes,
                                       std::optional<float> contrast) {
  std::vector<std::uint8_t> out = empty_volume(size);
  // The flood fill gives many cells one point: each point's words are encoded once.
  std::vector<std::optional<SlotWords>> words(cubes.size());
  for_each_cell(size, [&](std::size_t idx, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
    if (idx >= cell_point.size() || !cell_point[idx].present) return;
    const std::uint32_t p = cell_point[idx].point;
    if (p >= cubes.size() || !cubes[p]) return;
    if (!words[p]) words[p] = slot_words(apply_grid_contrast(*cubes[p], contrast));
    put_words(out, size, i, j, k, *words[p]);
  });
  return out;
}

// The cubes must come without contrast, since the volume's own is applied here.
std::vector<std::uint8_t> live_light_grid(const GridVolume& v, std::span<const std::optional<AmbientCube>> cubes) {
  return point_volume(v.cell_point, v.size, cubes, v.contrast);
}

// Blends two sets of records, t = 0 giving from and t = 1 giving to; t = 0.25 takes a quarter of
// to. Contrast follows the blend because its stop at 0 would give another result if applied to the
// two ends first. A point missing from either set leaves its cells black.
std::vector<std::uint8_t> tod_light_grid(const GridVolume& v, std::span<const GridRecord> from,
                                         std::span<const GridRecord> to, float t) {
  std::vector<std::uint8_t> out = empty_volume(v.size);
  const std::optional<float> contrast = v.contrast;
  for_each_cell(v.size, [&](std::size_t idx, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
    if (idx >= v.cell_point.size() || !v.cell_point[idx].present) return;
    const std::uint32_t p = v.cell_point[idx].point;
    if (p >= from.size() || p >= to.size()) return;
    AmbientCube c;
    for (int f = 0; f < 6; ++f) c[f] = to[p].cube[f] * t + from[p].cube[f] * (1.0f - t);
    put_cell(out, v.size, i, j, k, apply_grid_contrast(c, contrast));
  });
  return out;
}

// Live needs the rt lighting mode Off. Then the environment variable, when set, overrides the
// setting, and a value other than "live" means no.
bool map_lighting_live(const eng::World& world) {
  const auto& s = world.resource<settings::Settings>();
  if (atmos::rt_lighting_mode(s) != atmos::RtLightingMode::Off) return false;
  if (auto v = base::env_text("TARNWICK_MAPLIGHTING")) return base::iequals(*v, "live");
  return s.live_lightmaps;
}

std::optional<AmbientCube> BuiltGrid::cell(std::size_t index) const {
  if (index >= grid.cell_point.size() || !grid.cell_point[index].present) return std::nullopt;
  const std::uint32_t p = grid.cell_point[index].point;
  return p < cubes.size() ? cubes[p] : std::nullopt;
}

// Works in map cell coordinates: choose a box, store a cube for each usable point inside it,
// spread the points over the empty cells, then derive the cell colours and the reference. Returns
// nullopt when there are no points, the box is too large, or no point in it can be used.
std::optional<BuiltGrid> build_light_grid(const drelk::WorldLightGrid& g, const RebakedGrid* rebaked,
                                          std::optional<float> contrast, float intensity) {
  const drelk::LightGridRows rows{g.row_data_start, g.raw_row_data, g.entries, g.row_axis, g.col_axis, g.mins};
  const std::vector<drelk::LightGridPoint> points = drelk::decode_light_grid(rows);
  if (points.empty()) return std::nullopt;
  const std::size_t n = points.size();
  // The box: per axis, the sorted coordinates cut at a fraction at each end, with 2 cells of margin.
  std::array<std::vector<std::uint32_t>, 3> sorted;
  for (int a = 0; a < 3; ++a) {
    sorted[a].reserve(n);
    for (const auto& p : points) sorted[a].push_back(p.coord[a]);
    std::sort(sorted[a].begin(), sorted[a].end());
  }
  // Cuts by rank, not by distance, so a few stray points cannot stretch the box: with 1001 points,
  // f = 0.02 leaves out about 20 at each end of an axis.
  auto box_for = [&](float f) {
    const auto lo = static_cast<std::size_t>(f * static_cast<float>(n - 1));
    const auto hi = static_cast<std::size_t>((1.0f - f) * static_cast<float>(n - 1));
    std::array<std::uint32_t, 3> lower{}, upper{};
    for (int a = 0; a < 3; ++a) {
      const std::uint32_t l = sorted[a][lo], u = sorted[a][hi];
      // Tests l < 2 before subtracting because the coordinates are unsigned and would wrap; the
      // sum for the upper end is widened for the same reason.
      lower[a] = std::max<std::uint32_t>(l < 2 ? 0 : l - 2, g.mins[a]);
      upper[a] = std::min<std::uint64_t>(static_cast<std::uint64_t>(u) + 2, g.maxs[a]);
      if (upper[a] < lower[a]) upper[a] = lower[a] - 1;  // an empty axis
    }
    return std::pair{lower, upper};
  };
  auto cells_of = [](const std::array<std::uint32_t, 3>& l, const std::array<std::uint32_t, 3>& u) {
    std::uint64_t c = 1;
    for (int a = 0; a < 3; ++a) c *= static_cast<std::uint64_t>(u[a]) + 1 - l[a];
    return c;
  };
  std::optional<std::pair<std::array<std::uint32_t, 3>, std::array<std::uint32_t, 3>>> box;
  // Tries the lightest trimming first and stops at the first box under the limit. If none fits,
  // the heaviest is used and kMaxCells has the last word.
  for (float f : {0.005f, 0.01f, 0.02f, 0.03f, 0.05f, 0.08f}) {
    auto b = box_for(f);
    if (cells_of(b.first, b.second) < 1500001) {
      box = b;
      break;
    }
  }
  if (!box) box = box_for(0.08f);
  auto [lower, upper] = *box;
  // Raised after the trimming, so the box can reach above g.maxs. Points up there now count as
  // inside, and cells with none are filled from their neighbours.
  upper[2] += 12;
  BuiltGrid out;
  out.points = n;
  out.lower = lower;
  out.upper = upper;
  std::array<std::uint64_t, 3> size{};
  for (int a = 0; a < 3; ++a) size[a] = static_cast<std::uint64_t>(upper[a]) + 1 - lower[a];
  const std::uint64_t total = size[0] * size[1] * size[2];
  if (total == 0) return std::nullopt;
  if (total > kMaxCells) {
    // Points scattered this widely are damaged data, not a map.
    eng::log::warn_to("tarnwick::model_lighting", "light grid: {} points spread over {} cells; no grid", n, total);
    return std::nullopt;
  }
  LightGrid& grid = out.grid;
  grid.size = size;
  grid.origin = lower;
  // Each cell names the point whose cube it takes: the flood fill below
  // copies a cell's point, not its cube, and no cube is kept a cell.
  grid.cell_point.assign(total, CellPoint{});
  out.cubes.assign(n, std::nullopt);
  // The four middle directions of each side of the cube make its face.
  const auto& dirs = drelk::light_grid_directions();
  std::array<std::vector<std::size_t>, 6> faces;
  // Even e is the positive side of its axis and odd e the negative, so e = 3 is -Y. kSlotFace
  // relies on this face order.
  for (int e = 0; e < 6; ++e) {
    const int axis = e / 2;
    const float sign = e % 2 == 0 ? 1.0f : -1.0f;
    for (std::size_t d = 0; d < dirs.size(); ++d) {
      bool in = std::abs(dirs[d][axis] - sign) < 0.001f;
      for (int o = 0; o < 3; ++o)
        if (o != axis && !(std::abs(dirs[d][o]) < 0.5f)) in = false;
      if (in) faces[e].push_back(d);
    }
  }
  auto inside = [&](const drelk::LightGridPoint& p) {
    for (int a = 0; a < 3; ++a)
      if (p.coord[a] < lower[a] || p.coord[a] > upper[a]) return false;
    return true;
  };
  auto index_of = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) { return (k * size[1] + j) * size[0] + i; };
  // The fill's queue, first in first out, of cells relative to the box.
  std::vector<std::array<std::uint32_t, 3>> queue;
  queue.reserve(static_cast<std::size_t>(total));  // every cell once, and the points
  for (std::size_t p = 0; p < n; ++p) {
    const auto& pt = points[p];
    // A point outside the box or with no entry in the colour table gets no cube and seeds nothing.
    if (!inside(pt) || pt.entry.colors_index >= g.colors.size()) continue;
    AmbientCube cube{};
    // The rebaked table is keyed by the raw bytes of the three coordinates as 32-bit integers, X
    // first; whatever fills it must build its keys the same way.
    std::array<std::uint8_t, 12> key{};
    for (int a = 0; a < 3; ++a) {
      const auto c = static_cast<std::int32_t>(pt.coord[a]);
      std::memcpy(key.data() + 4 * a, &c, 4);
    }
    const auto baked = rebaked ? rebaked->find(key) : RebakedGrid::const_iterator{};
    if (rebaked && baked != rebaked->end()) {
      for (int f = 0; f < 6; ++f) cube[f] = {baked->second[3 * f], baked->second[3 * f + 1], baked->second[3 * f + 2]};
    } else {
      const auto& colours = g.colors[pt.entry.colors_index];
      for (int f = 0; f < 6; ++f) {
        glm::vec3 sum(0.0f);
        // Stored bytes are made linear before they are averaged: 128 becomes about 0.22, not 0.5.
        // Rebaked values are used as they are.
        for (std::size_t d : faces[f])
          for (int ch = 0; ch < 3; ++ch) sum[ch] += std::pow(static_cast<float>(colours[d][ch]) / 255.0f, 2.2f);
        cube[f] = faces[f].empty() ? glm::vec3(0.0f) : sum / static_cast<float>(faces[f].size());
      }
    }
    out.cubes[p] = apply_grid_contrast(cube, contrast);
    const std::array<std::uint32_t, 3> rel = {pt.coord[0] - lower[0], pt.coord[1] - lower[1], pt.coord[2] - lower[2]};
    // When two points share a cell the later one takes it. Both are queued, but the fill reads the
    // cell's final owner, since it starts after this loop.
    grid.cell_point[index_of(rel[0], rel[1], rel[2])] = {1, static_cast<std::uint32_t>(p)};
    queue.push_back(rel);
  }
  if (queue.empty()) return std::nullopt;
  // Every empty cell takes the point of its nearest filled neighbour, breadth first.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    // Copied, not referenced: push_back below may move the queue's storage.
    const auto c = queue[head];
    const CellPoint from = grid.cell_point[index_of(c[0], c[1], c[2])];
    for (int a = 0; a < 3; ++a)
      for (int step : {-1, 1}) {
        auto nb = c;
        if (step < 0 && nb[a] == 0) continue;
        nb[a] = step < 0 ? nb[a] - 1 : nb[a] + 1;
        if (nb[a] >= size[a]) continue;
        CellPoint& to = grid.cell_point[index_of(nb[0], nb[1], nb[2])];
        if (to.present) continue;
        to = from;
        queue.push_back(nb);
      }
  }
  queue = {};
  // A point's mean colour, once a point; and the points some cell kept (a
  // later point in the same cell takes it over).
  std::vector<glm::vec3> point_colour(n, glm::vec3(0.0f));
  for (std::size_t p = 0; p < n; ++p)
    if (out.cubes[p]) point_colour[p] = cube_mean(*out.cubes[p]);
  std::vector<bool> kept(n, false);
  grid.cell_colour.resize(total);
  for (std::uint64_t i = 0; i < total; ++i) {
    const CellPoint c = grid.cell_point[i];
    grid.cell_colour[i] = c.present ? point_colour[c.point] : glm::vec3(0.0f);
    if (c.present) kept[c.point] = true;
  }
  grid.point_cube.assign(n, AmbientCube{});
  // A kept point has a cube, because cell_point names only points stored with one. The others keep
  // a black point_cube.
  for (std::size_t p = 0; p < n; ++p)
    if (kept[p]) grid.point_cube[p] = *out.cubes[p];
  // The open-air reference: the 90th percentile of the luminance at the points.
  grid.scale = intensity;
  std::vector<float> lum;
  for (const auto& pt : points)
    if (inside(pt)) {
      const std::uint64_t idx = index_of(pt.coord[0] - lower[0], pt.coord[1] - lower[1], pt.coord[2] - lower[2]);
      lum.push_back(luminance709(grid.cell_colour[idx]));
    }
  std::sort(lum.begin(), lum.end());
  // Index 9n/10 of the sorted list: of 20 values the one at 18. The floor of 0.0001 keeps a black
  // map's reference from falling to 0.
  grid.reference = lum.empty() ? intensity : std::max(lum[9 * lum.size() / 10], 0.0001f) * intensity;
  return out;
}

bool build_model_lighting(eng::Commands& commands, const drelk::GfxWorldAsset& world, eng::Assets<eng::Image>& images,
                          const RebakedGrid* rebaked, const world::CurrentMapSource& source) {
  const float intensity = grid_intensity(source);
  const std::optional<float> contrast = grid_contrast(source);
  std::optional<BuiltGrid> built = build_light_grid(world.light_grid, rebaked, contrast, intensity);
  // Nothing has been added, inserted or spawned yet, so a map without a usable grid leaves no
  // trace.
  if (!built) return false;
  const auto size = built->grid.size;
  eng::Image image;
  image.format = eng::ImageFormat::Rgb9e5Ufloat;
  image.width = static_cast<std::uint32_t>(size[0]);
  image.height = static_cast<std::uint32_t>(2 * size[2]);
  image.depth = static_cast<std::uint32_t>(3 * size[1]);
  // The cubes carry the contrast already.
  image.data = point_volume(built->grid.cell_point, size, built->cubes, std::nullopt);
  image.sampler = eng::ImageSampler::linear_clamp();
  const eng::Handle<eng::Image> handle = images.add(std::move(image));
  const std::size_t points = built->points;
  // Copies cell_point, so it must come before the grid is moved into its resource below.
  GridVolume volume{built->grid.cell_point, handle, size, contrast};
  commands.insert_resource(std::move(built->grid));
  commands.insert_resource(std::move(volume));
  eng::log::info_to("tarnwick::model_lighting", "light grid: {} points, irradiance volume {}x{}x{} ({:.1f} MB)", points,
                    size[0], size[2], size[1], static_cast<double>(size[0] * size[1] * size[2] * 24) / 1000000.0);
  // The probe covers the outer faces of the edge cells.
  const auto& lo = built->lower;
  const auto& hi = built->upper;
  // Undoes grid_cell_of's scaling: cell 4096 on X has its centre at 0, and half a cell of 16 puts
  // its outer face at -16 inches, or -0.4064 m. The vertical half cell is 32.
  const glm::dvec3 min_in(32.0 * lo[0] - kGridOffset - 16, 32.0 * lo[1] - kGridOffset - 16, 64.0 * lo[2] - kGridOffset - 32);
  const glm::dvec3 max_in(32.0 * hi[0] - kGridOffset + 16, 32.0 * hi[1] - kGridOffset + 16, 64.0 * hi[2] - kGridOffset + 32);
  const glm::dvec3 centre_in = (min_in + max_in) * 0.5, extent_in = max_in - min_in;
  // Back to engine axes: map Z becomes Y, and map Y becomes -Z. The extent below swaps the axes
  // but takes no minus sign, as it is a size.
  const glm::vec3 centre(static_cast<float>(centre_in.x * 0.0254), static_cast<float>(centre_in.z * 0.0254),
                         static_cast<float>(-centre_in.y * 0.0254));
  const glm::vec3 extent(static_cast<float>(extent_in.x * 0.0254), static_cast<float>(extent_in.z * 0.0254),
                         static_cast<float>(extent_in.y * 0.0254));
  eng::Transform tf = eng::Transform::from_translation(centre);
  tf.scale = extent * 0.5f;  // the engine's volume covers the cube [-1, 1]^3
  eng::IrradianceVolume probe{eng::ImageRef(handle), intensity};
  probe.ambient_cube = true;
  eng::RenderLayers layers = eng::RenderLayers::none();
  for (unsigned l : {0u, 1u, 28u, 29u, 30u, 35u, 36u, 37u, 38u}) layers = layers.with(l);
  // The probe ends with the match, so the next map's load never sees two volumes.
  commands.spawn(eng::Name{"light grid"}, probe, tf, GridIntensity{intensity}, layers,
                 eng::DespawnOnExit{GameState::InGame});
  return true;
}

}  // namespace model_lighting
