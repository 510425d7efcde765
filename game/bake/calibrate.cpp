/*
 * Decodes Harnak's lightmaps and light grid into linear light and sets them against the bake's
 * results. Pages pair with images, and cubes with probes, by index; page texels are looked up in
 * an image by the UV of their centre, so the two may differ in size. The fits take medians of
 * per-texel or per-point ratios, and final_floors turns the explained share into the Floors that
 * apply_visibility_floor uses. Other passes edit gathered light, page terms or the probe grid in
 * place, so their order matters to whatever reads those next.
 */
#include "game/bake/calibrate.hpp"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include <fmt/format.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/render/image.hpp"

namespace bake {
namespace {

// Reorders BGRA bytes to RGBA in 0..1. y counts rows over both stacked planes, so it runs up to 2
// * height - 1.
glm::vec4 texel(const HarnakLightmap& im, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = im.bytes.data() + (std::size_t(y) * im.width + x) * 4;
  return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
}

// The caller passes both row indices, already clamped, so that blending stays inside one plane.
glm::vec4 bilinear(const HarnakLightmap& im, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1,
                   float fx, float fy) {
  return fy * (fx * texel(im, x1, y1) + (1 - fx) * texel(im, x0, y1)) +
         (1 - fy) * (fx * texel(im, x1, y0) + (1 - fx) * texel(im, x0, y0));
}

// The bake's light at a texel with a given sky factor (no direct sun).
Vec3 bake_light(const BakePage& p, std::size_t i, float sky) {
  return p.terms.lamps[i] + p.terms.bounce_other[i] + p.terms.bounce_sky[i] * sky;
}

// Share of Harnak's light to keep at luminance l: dark_floor up to 0.02, easing by smoothstep to
// the smaller of the two floors from 0.15 on. With floors 0.3 and 0.5, l = 0.085 gives t = 0.5, s
// = 0.5 and a share of 0.4. A NaN floor means dark_floor at every luminance.
float smooth_floor(float l, float floor, float dark_floor) {
  const float t = std::clamp((l - 0.02f) / 0.13f, 0.0f, 1.0f);
  const float s = t * t * (3.0f - 2.0f * t);
  const float f = std::isnan(floor) ? dark_floor : floor;
  return dark_floor + s * (std::min(f, dark_floor) - dark_floor);
}

Vec3 pow22(const std::array<std::uint8_t, 3>& c) {
  return {std::pow(c[0] / 255.0f, 2.2f), std::pow(c[1] / 255.0f, 2.2f), std::pow(c[2] / 255.0f, 2.2f)};
}

}  // namespace

LightmapSample harnak_lightmap_sample(const HarnakLightmap& im, float u, float v) {
  // Texel centres sit at half-integers: at width 2, u = 0.5 gives x = 0.5, an even blend of
  // columns 0 and 1. The clamp repeats the edge texels.
  const float x = std::clamp(u * float(im.width) - 0.5f, 0.0f, float(im.width - 1));
  const float y = std::clamp(v * float(im.height) - 0.5f, 0.0f, float(im.height - 1));
  const auto x0 = std::uint32_t(x), y0 = std::uint32_t(y);
  const std::uint32_t x1 = std::min(x0 + 1, im.width - 1), y1 = std::min(y0 + 1, im.height - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  const glm::vec4 p0 = bilinear(im, x0, x1, y0, y1, fx, fy);
  // The height is added after y1 was clamped; otherwise the last row of the first plane would
  // blend with the first row of the second.
  const glm::vec4 p1 = bilinear(im, x0, x1, y0 + im.height, y1 + im.height, fx, fy);
  // The alphas hold the direction's slopes against the normal. An alpha byte of 130 in the first
  // plane gives 130 / 255 * 4.08 - 2.08 = 0, no tilt in x.
  const float dx = p0.w * 4.08f - 2.08f, dy = p1.w * 4.064516f - 2.064516f;
  // Normalises (dx, dy, 1), so k is also the direction's z. It weights the second plane's colour,
  // which therefore fades as the light tilts.
  const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
  LightmapSample s;
  // The planes are summed while still gamma encoded; the power of 2.2 comes after the sum.
  for (int c = 0; c < 3; ++c) s.colour[c] = std::pow(std::max(0.0f, p0[c] + p1[c] * k), 2.2f);
  s.direction = {dx * k, dy * k, k};
  return s;
}

// Reduces each grid point to six face colours in the order +x, -x, +y, -y, +z, -z. A face
// averages, in linear light, the directions that lie on that side of the cube and within 0.5 of
// its middle on the other two axes.
std::vector<GridCube> harnak_grid_cubes(const drelk::WorldLightGrid& g) {
  const auto& dirs = drelk::light_grid_directions();
  std::array<std::vector<std::size_t>, 6> inner;
  for (int f = 0; f < 6; ++f) {
    const int a = f / 2;
    const float sign = f % 2 == 0 ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      const auto& d = dirs[i];
      if (std::fabs(d[a] - sign) < 0.001f && std::fabs(d[(a + 1) % 3]) < 0.5f && std::fabs(d[(a + 2) % 3]) < 0.5f)
        inner[f].push_back(i);
    }
  }
  drelk::LightGridRows rows{g.row_data_start, g.raw_row_data, g.entries, g.row_axis, g.col_axis, g.mins};
  std::vector<GridCube> out;
  for (const auto& pt : drelk::decode_light_grid(rows)) {
    GridCube c;
    if (pt.entry.colors_index < g.colors.size()) {
      c.valid = true;
      const auto& entry = g.colors[pt.entry.colors_index];
      for (int f = 0; f < 6; ++f) {
        Vec3 sum(0.0f);
        for (std::size_t i : inner[f]) sum += pow22(entry[i]);
        c.faces[f] = inner[f].empty() ? Vec3(0.0f) : sum / float(inner[f].size());
      }
    }
    // Points without colours are pushed too, as invalid cubes, so that cube i stays grid point i.
    out.push_back(c);
  }
  return out;
}

// Solves rest + sky * s = Harnak for s at each texel where the sky outweighs the other light, and
// takes the median. Harnak 0.5 with rest 0.1 and sky 0.2 gives s = 2. Without such texels the
// answer is the neutral 1.
float fit_sky_brightness(std::span<const BakePage> pages, std::span<const std::optional<HarnakLightmap>> images) {
  std::vector<float> records;
  for (std::size_t p = 0; p < std::min(pages.size(), images.size()); ++p) {
    if (!images[p]) continue;
    const BakePage& page = pages[p];
    for (std::size_t j = 0; j < page.texels.size(); ++j) {
      if (!page.texels[j]) continue;
      const float sky = luminance(page.terms.bounce_sky[j]);
      const float rest = luminance(page.terms.bounce_other[j] + page.terms.lamps[j]);
      if (!(sky > 0.0001f && rest < sky)) continue;
      // Centre of texel j: on a page 4 wide, j = 5 is column 1 of row 1, so u = 1.5 / 4 = 0.375.
      const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
      records.push_back(std::max((luminance(harnak_lightmap_sample(*images[p], u, v).colour) - rest) / sky, 0.0f));
    }
  }
  if (records.empty()) return 1.0f;
  std::sort(records.begin(), records.end());
  return std::clamp(records[records.size() / 2], 0.05f, 50.0f);
}

std::optional<float> grid_point_ratio(const GridCube& cube, const ProbeFaces& probe, float S) {
  if (!cube.valid) return std::nullopt;
  float B = 0, T = 0, K = 0;
  for (int f = 0; f < 6; ++f) {
    B += luminance(cube.faces[f]);
    T += luminance(probe[f].first * S + probe[f].second);
    K += luminance(probe[f].first * S);
  }
  // Counts only points where both lights are measurable and the scaled sky gives more than half of
  // the bake's. At exactly half the point is left out.
  if (B > 1e-4f && T > 1e-4f && 0.5f * T < K) return B / T;
  return std::nullopt;
}

std::vector<float> grid_calibration_ratios(std::span<const GridCube> cubes, std::span<const ProbeFaces> probes,
                                           float sky) {
  std::vector<float> ratios;
  // Rejected pairs leave no gap, so a ratio's index does not tell its grid point.
  for (std::size_t i = 0; i < std::min(cubes.size(), probes.size()); ++i)
    if (auto r = grid_point_ratio(cubes[i], probes[i], sky)) ratios.push_back(*r);
  return ratios;
}

RatioSpread ratio_spread(std::vector<float> ratios) {
  RatioSpread out;
  out.count = ratios.size();
  if (ratios.empty()) return out;
  // Sorts its own copy; the caller's list keeps the grid's order.
  std::sort(ratios.begin(), ratios.end());
  auto at = [&](double q) { return ratios[std::min(ratios.size() - 1, std::size_t(q * double(ratios.size())))]; };
  out.low = at(0.1);
  out.median = ratios[ratios.size() / 2];
  out.high = at(0.9);
  return out;
}

float fit_grid_scale(std::span<const GridCube> cubes, std::span<const ProbeFaces> probes, float sky) {
  const std::vector<float> ratios = grid_calibration_ratios(cubes, probes, sky);
  // Has to come before the median: an empty spread has median 0, which the clamp would turn into
  // 0.05 instead of 1.
  if (ratios.empty()) return 1.0f;
  return std::clamp(ratio_spread(ratios).median, 0.05f, 20.0f);
}

Floors final_floors(std::span<const BakePage> pages, std::span<const std::optional<HarnakLightmap>> images, float sky_used,
                    float floor_setting, float dark_floor, bool explained_ramp) {
  double bake_sum = 0, base_sum = 0;
  for (std::size_t p = 0; p < std::min(pages.size(), images.size()); ++p) {
    if (!images[p]) continue;
    const BakePage& page = pages[p];
    for (std::size_t j = 0; j < page.texels.size(); ++j) {
      if (!page.texels[j]) continue;
      const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
      bake_sum += luminance(bake_light(page, j, sky_used));
      base_sum += luminance(harnak_lightmap_sample(*images[p], u, v).colour);
    }
  }
  // The bake's total light over Harnak's. With no texel to compare both sums are 0, so explained
  // is 0 and the ramp, if on, applies in full.
  Floors f{floor_setting, dark_floor, bake_sum / std::max(base_sum, 1e-9)};
  if (f.explained < 0.6 && explained_ramp) {
    // Between 0.6 and 0.3 explained, the floors move towards 0.55 and 0.85. At 0.45, t is 0.5, so
    // 0.3 becomes 0.425 and 0.5 becomes 0.675. The max leaves settings above those ends alone, and
    // a NaN floor stays NaN for smooth_floor.
    const float t = std::clamp(float((f.explained - 0.3) / 0.3), 0.0f, 1.0f);
    f.floor = std::max(f.floor, 0.55f + (f.floor - 0.55f) * t);
    f.dark_floor = std::max(f.dark_floor, 0.85f + (f.dark_floor - 0.85f) * t);
  }
  return f;
}

// Only ever adds light. `g` needs an entry for each texel of the page, and `image` has to be this
// page's lightmap.
std::size_t apply_visibility_floor(const BakePage& page, const HarnakLightmap& image, float sky_used, const Floors& floors,
                                   float lamp_miss_floor, const std::vector<float>* shading, std::vector<TexelGather>& g,
                                   float daylight) {
  std::size_t count = 0;
  for (std::size_t j = 0; j < page.texels.size(); ++j) {
    if (!page.texels[j]) continue;
    const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
    LightmapSample s = harnak_lightmap_sample(image, u, v);
    s.colour *= daylight;
    const float l = luminance(s.colour);
    float phi = smooth_floor(l, floors.floor, floors.dark_floor);
    // Harnak lit where the bake's sky is weak (none at all included): a lamp
    // the bake misses.
    const float sky_l = luminance(page.terms.bounce_sky[j] * sky_used);
    // At l = 0.5 the bake's sky has to stay under 0.1 for this to apply. A floor of 0 or NaN
    // switches it off.
    if (floors.floor > 0.0f && l > 0.03f && 0.2f * l > sky_l) phi = std::max(phi, lamp_miss_floor);
    // Texels beyond the shading list count as unshaded.
    const Vec3 target = s.colour * phi * (shading && j < shading->size() ? (*shading)[j] : 1.0f);
    if (luminance(target) > luminance(g[j].light)) {
      // The test compares luminance, but the fill is per channel: a channel already above the
      // target gets 0 instead of being darkened.
      const Vec3 a = glm::max(target - g[j].light, Vec3(0.0f));
      g[j].light += a;
      // The added light goes into the directional vectors as well, keeping them in step with the
      // constant colour.
      for (int c = 0; c < 3; ++c) g[j].vectors[c] += a[c] * s.direction;
      ++count;
    }
  }
  return count;
}

// Replaces the gathered light instead of adding to it. Setting page.texels[j] also makes the texel
// visible to passes that skip empty ones, so running this before or after them changes what they
// process.
void restore_dropped_texels(BakePage& page, const HarnakLightmap& image, std::vector<TexelGather>& g, float daylight) {
  for (const auto& [j, sample] : page.dropped) {
    const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
    const LightmapSample s = harnak_lightmap_sample(image, u, v);
    page.texels[j] = sample;
    g[j].light = s.colour * daylight;
    for (int c = 0; c < 3; ++c) g[j].vectors[c] = s.colour[c] * daylight * s.direction;
  }
}

// Per face, takes the larger of the scaled bake and a floored share of Harnak's cube, channel by
// channel. Cells without a valid cube keep the bake alone, and cells without a weight use 1.
std::vector<std::pair<Cell, std::array<Vec3, 6>>> grid_final_values(const ProbeGrid& grid, std::span<const GridCube> cubes,
                                                                     float S, const std::vector<float>* weights,
                                                                     float floor, float dark_floor, float daylight) {
  std::vector<std::pair<Cell, std::array<Vec3, 6>>> out;
  const float E = grid.scale;
  for (std::size_t i = 0; i < std::min({grid.cells.size(), grid.probes.size(), grid.local.size()}); ++i) {
    std::array<Vec3, 6> faces;
    for (int f = 0; f < 6; ++f) {
      Vec3 bake = (grid.probes[i][f].first * S + grid.probes[i][f].second + grid.local[i][f]) * E;
      if (i < cubes.size() && cubes[i].valid) {
        const Vec3 base = cubes[i].faces[f] * daylight;
        // Dividing by the grid scale puts Harnak's luminance in the bake's own units before it
        // meets the thresholds in smooth_floor; at scale 2, 0.2 is judged as 0.1.
        const float fraction = smooth_floor(luminance(base) / E, floor, dark_floor);
        const float w = weights && i < weights->size() ? (*weights)[i] : 1.0f;
        bake = glm::max(bake, fraction * w * base);
      }
      faces[f] = bake;
    }
    out.emplace_back(grid.cells[i], faces);
  }
  return out;
}

std::size_t keep_harnak_light(BakePage& page, const HarnakLightmap& image, float sky_fit) {
  std::size_t n = 0;
  for (std::size_t j = 0; j < page.texels.size(); ++j) {
    if (!page.texels[j]) continue;
    const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
    const LightmapSample s = harnak_lightmap_sample(image, u, v);
    const Vec3 kept = glm::max(s.colour - 1.5f * bake_light(page, j, sky_fit), Vec3(0.0f));
    if (luminance(kept) > 0.01f) {
      page.terms.kept[j] = {kept, s.direction};
      ++n;
    }
  }
  return n;
}

std::size_t keep_harnak_grid_light(ProbeGrid& grid, std::span<const GridCube> cubes, float sky_fit) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::min({cubes.size(), grid.probes.size(), grid.local.size()}); ++i) {
    if (!cubes[i].valid) continue;
    bool any = false;
    for (int f = 0; f < 6; ++f) {
      const Vec3 probe = grid.probes[i][f].first * sky_fit + grid.probes[i][f].second;
      // Cubes are in scaled units, so the probe is multiplied by grid.scale here and the remainder
      // divided by it below; grid_final_values multiplies it back in. The scale therefore has to
      // be fitted, and not zero, before this runs.
      const Vec3 kept = glm::max(cubes[i].faces[f] - 1.5f * grid.scale * probe, Vec3(0.0f));
      if (luminance(kept) > 0.01f) {
        grid.local[i][f] = kept / grid.scale;
        any = true;
      }
    }
    // Counts grid points, not faces.
    n += any ? 1 : 0;
  }
  return n;
}

// Gathers light for the second sample of each shared texel, then keeps whichever side is nearer to
// Harnak's luminance. With Harnak at 0.5, a side at 0.6 replaces one at 0.1; a tie keeps this
// side. `gathered` has to hold this side's results already.
ThinWalls thin_wall_texels(eng::TaskPool& pool, const SceneContext& ctx, const BakePage& page, std::span<const BakePage> pages,
                           const ProbeGrid& grid, const HarnakLightmap& image, std::uint32_t rays, float sky_used,
                           float contact, std::vector<TexelGather>& gathered) {
  ThinWalls out;
  out.pairs = page.extras.size();
  std::vector<TexelGather> other(page.extras.size());
  // Each task writes only its own slot of `other`. Choosing waits for the serial loop below, which
  // changes `gathered`.
  pool.parallel_for(page.extras.size(), [&](std::size_t k) {
    const auto& [j, sample] = page.extras[k];
    other[k] = gather_texel(ctx, pages, grid, sample, std::uint32_t(j), rays, sky_used, contact, page.terms.kept[j]);
  });
  for (std::size_t k = 0; k < page.extras.size(); ++k) {
    const std::size_t j = page.extras[k].first;
    if (!page.texels[j]) continue;
    const float u = (float(j % page.width) + 0.5f) / float(page.width), v = (float(j / page.width) + 0.5f) / float(page.height);
    const float l = luminance(harnak_lightmap_sample(image, u, v).colour);
    if (std::fabs(luminance(other[k].light) - l) < std::fabs(luminance(gathered[j].light) - l)) {
      // Recorded before the overwrite, while gathered[j] still holds this side's light.
      out.flips.push_back({j, gathered[j].light, other[k].light, l});
      gathered[j] = other[k];
      ++out.flipped;
    }
  }
  return out;
}

// Divides the mean of the six stored faces by the mean of Harnak's colours at the same point.
// Values have to be in decoded grid order, and points where Harnak is nearly black are skipped so
// they cannot blow up the ratio.
std::array<float, 3> grid_comparison(const drelk::WorldLightGrid& g, std::span<const std::pair<Cell, std::array<Vec3, 6>>> values) {
  drelk::LightGridRows rows{g.row_data_start, g.raw_row_data, g.entries, g.row_axis, g.col_axis, g.mins};
  const auto points = drelk::decode_light_grid(rows);
  std::vector<float> ratios;
  for (std::size_t i = 0; i < std::min(points.size(), values.size()); ++i) {
    if (points[i].entry.colors_index >= g.colors.size()) continue;
    double mb = 0;
    for (const auto& c : g.colors[points[i].entry.colors_index]) mb += luminance(pow22(c));
    mb /= 56.0;
    if (!(mb > 0.001)) continue;
    double bake = 0;
    for (const auto& f : values[i].second) bake += luminance(f);
    ratios.push_back(float(bake / 6.0 / mb));
  }
  std::sort(ratios.begin(), ratios.end());
  // Indexes by floor(q * (n - 1)), unlike ratio_spread: ten ratios give indices 0, 4 and 8 here,
  // but 1, 5 and 9 there.
  auto at = [&](double q) { return ratios.empty() ? 0.0f : ratios[std::size_t(std::floor(q * double(ratios.size() - 1)))]; };
  return {at(0.1), at(0.5), at(0.9)};
}

void preview_images(std::span<const std::optional<PackedPage>> pages, std::span<const std::optional<HarnakLightmap>> images,
                    const std::filesystem::path& folder) {
  auto byte = [](float c) { return std::uint8_t(std::clamp(std::pow(std::max(c, 0.0f), 0.45454544f) * 255.0f, 0.0f, 255.0f)); };
  for (std::size_t p = 0; p < std::min(pages.size(), images.size()); ++p) {
    if (!pages[p] || !images[p]) continue;
    const PackedPage& pk = *pages[p];
    const std::size_t W = pk.width, H = pk.height, n = W * H;
    // Two pages wide, Harnak left and bake right. Filling with 255 sets the alpha, which the loop
    // never writes.
    std::vector<std::uint8_t> rgba(2 * W * H * 4, 255);
    for (std::size_t y = 0; y < H; ++y)
      for (std::size_t x = 0; x < W; ++x) {
        const std::size_t i = y * W + x;
        auto h = [&](std::size_t k) { return drelk::half_to_float(pk.halves[k]); };
        // The halves hold two blocks of n RGBA texels: ambient colour with the direction's x in
        // alpha, then directional colour with its y.
        const Vec3 ambient(h(i * 4), h(i * 4 + 1), h(i * 4 + 2)), directional(h((n + i) * 4), h((n + i) * 4 + 1), h((n + i) * 4 + 2));
        const float dx = h(i * 4 + 3), dy = h((n + i) * 4 + 3);
        // Rebuilds the z of a unit direction from x and y. The max guards the square root when
        // rounding takes x and y past unit length.
        const Vec3 baked = ambient + directional * std::sqrt(std::max(1.0f - dx * dx - dy * dy, 0.0f));
        const Vec3 base = harnak_lightmap_sample(*images[p], (float(x) + 0.5f) / float(W), (float(y) + 0.5f) / float(H)).colour;
        for (int c = 0; c < 3; ++c) {
          rgba[(y * 2 * W + x) * 4 + c] = byte(base[c]);
          rgba[(y * 2 * W + W + x) * 4 + c] = byte(baked[c]);
        }
      }
    (void)eng::write_png(folder / fmt::format("preview{}.png", p), std::uint32_t(2 * W), std::uint32_t(H), rgba);
  }
}

std::vector<NameRatio> name_ratio_filter(const std::map<std::string, NameSums>& stats) {
  std::vector<NameRatio> out;
  for (const auto& [name, s] : stats)
    if (s.count > 200 && s.b / float(s.count) > 0.02f) out.push_back({name, s.a / std::max(s.b, 0.000001f), s.count});
  return out;
}

}  // namespace bake
