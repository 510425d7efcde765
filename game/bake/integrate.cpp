/*
 * Light is carried between surfaces in repeated passes over lightmap pages and a grid of probes.
 * Direct light fills each page's terms first, since trace_bounce_ray reads them at whatever
 * surface a ray hits. bake_bounces then alternates: texels gather from the current pages and
 * probes, the pages are updated, and the probes are solved from those new pages. final_gather_page
 * reads the finished state and changes none of it. Random patterns are seeded from item indices,
 * not from threads, so results don't depend on scheduling.
 */
#include "game/bake/integrate.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/task.hpp"

namespace bake {
namespace {

constexpr float kFar = 100000.0f;

// The ray starts at distance 0, so callers on a surface must first lift the origin off it or the
// surface can block its own ray.
bool clear(const BakeScene& scene, Vec3 o, Vec3 d, float tmax) { return scene_visible(scene, make_ray(o, d, 0.0f, tmax)); }

// Inverse-square falloff of a layout light or lamp in metres, with the
// smooth cut at its range.
float range_falloff(float d, float range) {
  const float q = d / range;
  // The cut is f squared with f = 1 - q^4. At half range q^4 is 0.0625, f is 0.9375 and the factor
  // about 0.88; at the range itself it reaches 0.
  const float f = std::clamp(1.0f - q * q * q * q, 0.0f, 1.0f);
  // The floor of 0.01 keeps the division finite near the light. It takes over below a distance of
  // about 0.39 units.
  const float m = std::max(0.0254f * d, 0.01f);
  return f * f / (m * m * 9424.778f);
}

// Lamp attenuation with its cone; 0 outside the lamp's reach.
float lamp_attenuation(const BakeLamp& lamp, float d, Vec3 l) {
  // Callers must reject d >= radius first: past the radius this goes negative, and squaring would
  // turn it positive again. At half the radius the result is 0.5, or 0.25 for a quadratic lamp.
  float a = 1.0f - d / lamp.radius;
  if (lamp.quadratic) a *= a;
  // l runs from the receiver to the lamp, the same way as the axis, so the dot product is 1 on the
  // centre line. With cos_outer 0.5 and cos_inner 0.9, a dot of 0.7 gives 0.5. The divisor must
  // not be 0, which the test for `spot` in lamps_from_primary_lights ensures.
  if (lamp.spot) a *= std::clamp((glm::dot(lamp.axis, l) - lamp.cos_outer) / (lamp.cos_inner - lamp.cos_outer), 0.0f, 1.0f);
  return a;
}

// Clear rays of eight from `o` to a 4 x 4 unit square across the lamp.
int lamp_shadow_rays(const BakeScene& scene, Vec3 o, Vec3 lamp, Vec3 l, std::uint32_t g1, std::uint32_t g2) {
  const auto [t1, t2] = tangent_basis(l);
  int v = 0;
  for (std::uint32_t r = 0; r < 8; ++r) {
    // One axis is cut into eight even strips and the other follows the radical inverse, so the
    // targets spread over the square. The two seeds only shift the pattern, and frac wraps it
    // round. With no shift, ray 0 has s = 0.0625 and lands 1.75 units to the negative side of the
    // centre along t1.
    const float s = frac((float(r) + 0.5f) * 0.125f + unit_float(g1));
    const float q = frac(radical_inverse(r) + unit_float(g2));
    const Vec3 target = lamp + (q - 0.5f) * 4.0f * t2 + (s - 0.5f) * 4.0f * t1;
    const Vec3 to = target - o;
    const float dist = glm::length(to);
    // A skipped target counts as blocked, because callers divide the result by a fixed 8.
    if (!(dist > 0.0f)) continue;
    // The ray stops one unit short, so geometry right at the lamp does not shadow it.
    if (clear(scene, o, to / dist, dist - 1.0f)) ++v;
  }
  return v;
}

// The order is fixed: face 2 * axis, plus 1 for the negative side. trace_bounce_ray computes its
// face index by this rule, so changing the order here breaks its probe lookups.
const std::array<Vec3, 6> kFaceAxes = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};

std::optional<std::size_t> find_cell(const ProbeGrid& grid, Cell c) {
  if (c[0] < 0 || c[1] < 0 || c[2] < 0) return std::nullopt;
  auto it = grid.cell_map.find(c);
  if (it == grid.cell_map.end()) return std::nullopt;
  return it->second;
}

// The first cell present at Chebyshev distance 0, 1 or 2, in the fixed order.
std::optional<std::size_t> nearest_cell(const ProbeGrid& grid, Cell c) {
  if (grid.cells.empty()) return std::nullopt;
  if (auto i = find_cell(grid, c)) return i;
  for (int ring = 1; ring <= 2; ++ring)
    for (int dz = -ring; dz <= ring; ++dz)
      for (int dy = -ring; dy <= ring; ++dy) {
        // Only the shell of the cube is visited, as the inner cells were tried by the smaller
        // rings. When neither dy nor dz lies on the shell, only dx = -ring and dx = ring remain.
        // Ties go to the lowest z, then y, then x.
        const bool edge = std::abs(dy) == ring || std::abs(dz) == ring;
        for (int dx = -ring; dx <= ring; ++dx) {
          if (std::abs(dx) != ring && !edge) continue;
          if (auto i = find_cell(grid, {c[0] + dx, c[1] + dy, c[2] + dz})) return i;
        }
      }
  return std::nullopt;
}

// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float round_away(float v) { return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f); }

}  // namespace

std::vector<BakeLamp> lamps_from_primary_lights(std::span<const drelk::ComPrimaryLight> lights) {
  std::vector<BakeLamp> out;
  for (const auto& l : lights) {
    // The negated comparison also rejects a NaN radius. lamp_attenuation divides by the radius, so
    // it must be positive.
    if ((l.type != 2 && l.type != 3) || !(l.radius > 0.0f)) continue;
    BakeLamp lamp;
    lamp.position = {l.origin[0], l.origin[1], l.origin[2]};
    const Vec3 dir(l.dir[0], l.dir[1], l.dir[2]);
    const float len = glm::length(dir);
    // A zero or non-finite direction can't be normalised, so the axis falls back to +Z.
    lamp.axis = len > 0.0f && std::isfinite(len) ? dir / len : Vec3(0, 0, 1);
    lamp.colour = {l.color[0], l.color[1], l.color[2]};
    lamp.radius = l.radius;
    lamp.cos_outer = l.cos_half_fov_outer;
    lamp.cos_inner = l.cos_half_fov_inner;
    // A type 2 light whose inner cosine is not above its outer one is treated as having no cone,
    // which keeps the cone's divisor positive.
    lamp.spot = l.type == 2 && lamp.cos_inner > lamp.cos_outer;
    lamp.quadratic = l.def_name && l.def_name->find("quadratic") != std::string::npos;
    out.push_back(lamp);
  }
  return out;
}

// Texels that bake_bounces has dropped are no longer counted.
std::size_t BakePage::covered() const {
  std::size_t n = 0;
  for (const auto& t : texels) n += t ? 1 : 0;
  return n;
}

BakePage page_from_atlas(TexelAtlas atlas) {
  BakePage p;
  p.width = atlas.width;
  p.height = atlas.height;
  p.texels = std::move(atlas.texels);
  p.extras = std::move(atlas.extras);
  // Every term array shares the texel's index, so all of them take the length of `texels`. The map
  // comes last because it needs the size and the texels in place.
  const std::size_t n = p.texels.size();
  p.terms.sun.assign(n, Vec3(0.0f));
  p.terms.lamps.assign(n, Vec3(0.0f));
  p.terms.saved_lamps.assign(n, Vec3(0.0f));
  p.terms.kept.assign(n, KeptLight{});
  p.terms.bounce_sky.assign(n, Vec3(0.0f));
  p.terms.bounce_other.assign(n, Vec3(0.0f));
  page_texel_map(p);
  return p;
}

// Gives each atlas position the index of the filled texel to read there: its own, one spread from
// nearby, or -1. It must run again whenever a texel is removed, or rays keep reading the removed
// one. `texels` must hold at least width * height entries.
void page_texel_map(BakePage& page) {
  // Clearing before the early return leaves an empty map for a page without area, which
  // trace_bounce_ray tests for.
  page.texel_map.clear();
  if (page.width == 0 || page.height == 0) return;
  const std::size_t w = page.width, h = page.height;
  page.texel_map.resize(w * h);
  for (std::size_t i = 0; i < w * h; ++i) page.texel_map[i] = page.texels[i] ? std::int32_t(i) : -1;
  // Side neighbours come before diagonal ones, and the first filled one wins.
  static constexpr int kOrder[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
  for (int pass = 0; pass < 4; ++pass) {
    // Reading from a copy limits growth to one texel per pass. Filled in place, a value would run
    // along the whole row in scan order. From a lone texel at x = 0, four passes reach x = 4 and x
    // = 5 stays -1.
    const std::vector<std::int32_t> copy = page.texel_map;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        if (copy[y * w + x] != -1) continue;
        for (const auto& o : kOrder) {
          const auto nx = std::ptrdiff_t(x) + o[0], ny = std::ptrdiff_t(y) + o[1];
          if (nx < 0 || ny < 0 || nx >= std::ptrdiff_t(w) || ny >= std::ptrdiff_t(h)) continue;
          const std::int32_t v = copy[std::size_t(ny) * w + std::size_t(nx)];
          if (v != -1) {
            page.texel_map[y * w + x] = v;
            break;
          }
        }
      }
  }
}

// Cells are 32 units apart in x and y and 64 in z. Cell (4096, 4096, 2048) sits at the world
// origin.
Vec3 grid_point_position(const Cell& c) {
  return {32.0f * float(c[0]) - 131072.0f, 32.0f * float(c[1]) - 131072.0f, 64.0f * float(c[2]) - 131072.0f};
}

Cell grid_cell_of(Vec3 p) {
  // Rounding picks the nearest grid point, so a cell is centred on its point. For example x = 15
  // gives 4096.47 and cell 4096, while x = 16 gives 4096.5 and cell 4097.
  return {std::int32_t(round_away((p.x + 131072.0f) / 32.0f)), std::int32_t(round_away((p.y + 131072.0f) / 32.0f)),
          std::int32_t(round_away((p.z + 131072.0f) / 64.0f))};
}

ProbeGrid probe_grid_from_world(const drelk::WorldLightGrid& g) {
  ProbeGrid grid;
  drelk::LightGridRows rows{g.row_data_start, g.raw_row_data, g.entries, g.row_axis, g.col_axis, g.mins};
  for (const auto& pt : drelk::decode_light_grid(rows)) {
    const Cell c = {std::int32_t(pt.coord[0]), std::int32_t(pt.coord[1]), std::int32_t(pt.coord[2])};
    // If a coordinate occurs twice, emplace keeps the first index, though both entries stay in
    // `cells`.
    grid.cell_map.emplace(c, grid.cells.size());
    grid.cells.push_back(c);
  }
  // `probes` and `local` run parallel to `cells`. Probes start at zero, so the first texel pass
  // gets no probe light from them.
  grid.probes.assign(grid.cells.size(), ProbeFaces{});
  grid.local.assign(grid.cells.size(), std::array<Vec3, 6>{});
  return grid;
}

// Averages are taken from `results` alone, never from values filled in here, so a filled probe
// does not spread to the next invalid one.
std::vector<ProbeFaces> probe_fill_from_neighbours(const std::vector<ProbeResult>& results, const ProbeGrid& grid) {
  std::vector<ProbeFaces> out(results.size());
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (results[k].valid) {
      out[k] = results[k].faces;
      continue;
    }
    const Cell c = grid.cells[k];
    ProbeFaces sum{};
    int n = 0;
    for (int axis = 0; axis < 3; ++axis)
      for (int s : {-1, 1}) {
        Cell nc = c;
        // Stepping down from coordinate 0 stays on the cell itself, as cell coordinates are not
        // negative.
        nc[axis] = std::max(nc[axis] + s, 0);
        auto it = grid.cell_map.find(nc);
        if (it == grid.cell_map.end() || it->second >= results.size() || !results[it->second].valid) continue;
        for (int f = 0; f < 6; ++f) {
          sum[f].first += results[it->second].faces[f].first;
          sum[f].second += results[it->second].faces[f].second;
        }
        ++n;
      }
    if (n > 0) {
      // The divisor is the number of valid neighbours found, not six: two neighbours of 0.2 and
      // 0.6 give 0.4.
      for (auto& f : sum) f.first /= float(n), f.second /= float(n);
      out[k] = sum;
    } else {
      // With no valid neighbour the probe keeps its value from the previous pass.
      out[k] = k < grid.probes.size() ? grid.probes[k] : ProbeFaces{};
    }
  }
  return out;
}

void grid_store_probes(ProbeGrid& grid, std::vector<ProbeResult> results) {
  // The right side is finished before the assignment, so the fallback still reads the old probes.
  grid.probes = probe_fill_from_neighbours(results, grid);
}

void progress_tick(BakeProgress& p) {
  // fetch_add hands each caller its own count, so only one thread reports a given step. Relaxed
  // order is enough because the count guards no other data.
  const std::uint64_t done = p.done.fetch_add(1, std::memory_order_relaxed) + 1;
  // The minimum of 1 avoids a modulo by zero for totals under ten. A total of 250 is considered at
  // 25, 50 and so on up to 225; the last item prints nothing.
  const std::uint64_t step = std::max<std::uint64_t>(p.total / 10, 1);
  if (!(done < p.total && done % step == 0)) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
  if (elapsed < 2.0) return;
  const double fraction = double(done) / double(p.total);
  // The time left assumes a steady pace: 30 s at 20% means 150 s in all, so 120 s left.
  eng::log::info_to("tarnwick::bake::integrate", "bake: {} {:.0f}% ({:.0f}s, ~{:.0f}s left)", p.label, fraction * 100.0,
                    elapsed, elapsed / fraction - elapsed);
}

BounceHit trace_bounce_ray(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid, Vec3 origin,
                           Vec3 direction) {
  const SceneHit h = scene_closest_hit(ctx.scene, origin, direction, kFar);
  BounceHit out;
  if (h.facing == Facing::None) {
    // An infinite distance makes a miss add nothing to the contact sum in gather_texel.
    out.distance = std::numeric_limits<float>::infinity();
    out.sky = sky_lookup(ctx.sky, direction);
    return out;
  }
  out.distance = h.t;
  // A back face returns no light, only its distance, which callers use to tell that a point is
  // inside a wall.
  if (h.facing == Facing::Back) {
    out.kind = HitKind::BackFace;
    return out;
  }
  const Vec3 albedo = scene_hit_albedo(ctx.scene, h);
  const SceneTri& tri = ctx.scene.triangles[h.triangle];
  const float b0 = 1.0f - h.b1 - h.b2;
  if (tri.lightmap != 255 && tri.lightmap < pages.size()) {
    const BakePage& page = pages[tri.lightmap];
    const glm::vec2 uv = tri.lightmap_uv[0] * b0 + tri.lightmap_uv[1] * h.b1 + tri.lightmap_uv[2] * h.b2;
    const float fx = std::floor(uv.x * float(page.width)), fy = std::floor(uv.y * float(page.height));
    // The range test comes before the casts, since converting a negative float to size_t is
    // undefined. A coordinate of exactly 1.0 lies outside and falls through to the probe path, as
    // does a map entry of -1.
    if (fx >= 0 && fy >= 0 && fx < float(page.width) && fy < float(page.height) && !page.texel_map.empty()) {
      const std::int32_t t = page.texel_map[std::size_t(fy) * page.width + std::size_t(fx)];
      if (t != -1) {
        const auto& terms = page.terms;
        out.sky = albedo * terms.bounce_sky[t];
        // The stored terms are light arriving at the texel, so albedo turns them into light sent
        // on. They hold direct light plus the previous bounce, which is how each pass adds one
        // more bounce. Sky stays separate so that the final gather can scale it.
        out.other = albedo * (terms.bounce_other[t] + terms.sun[t] + terms.lamps[t] + terms.kept[t].colour);
        return out;
      }
    }
  }
  const auto& c = ctx.scene.corners[h.triangle];
  const Vec3 p = c[0] * b0 + c[1] * h.b1 + c[2] * h.b2;
  Vec3 n = tri.normal;
  // The normal is turned to face the incoming ray, as the lookup below needs the lit side.
  if (glm::dot(direction, n) > 0.0f) n = -n;
  Vec3 sky(0.0f), other(0.0f);
  if (auto cell = nearest_cell(grid, grid_cell_of(p))) {
    const ProbeFaces& probe = grid.probes[*cell];
    const auto& local = grid.local[*cell];
    for (int a = 0; a < 3; ++a) {
      // Squared components of a unit normal add up to 1. For n = (0.6, 0, -0.8) the blend is 0.36
      // of face 0 and 0.64 of face 5.
      const float w = n[a] * n[a];
      const int face = 2 * a + (n[a] < 0.0f ? 1 : 0);
      sky += w * probe[face].first;
      other += w * (probe[face].second + local[face]);
    }
  } else {
    // No probe lies within two cells, so half the ground colour stands in. It counts as sky and is
    // scaled with it later.
    sky = 0.5f * ctx.sky.ground;
  }
  const Vec3 t = p + 0.1f * n;
  const float ns = glm::dot(n, ctx.lights.sun.direction);
  // probe_evaluate adds direct lamp light to the probes but not the sun or layout lights, so those
  // two are tested here. Adding lamps here as well would count them twice.
  if (ns > 0.0f && clear(ctx.scene, t, ctx.lights.sun.direction, kFar)) other += ctx.lights.sun.colour * ns;
  for (const auto& light : ctx.lights.layout_lights) {
    const Vec3 to = light.position - t;
    const float d = glm::length(to);
    if (!(d < light.radius) || d < 0.001f) continue;
    const Vec3 l = to / d;
    const float cs = glm::dot(n, l);
    if (cs > 0.0f && clear(ctx.scene, t, l, d - 1.0f)) other += light.colour * range_falloff(d, light.radius) * cs;
  }
  out.sky = sky * albedo;
  out.other = other * albedo;
  return out;
}

TexelGather gather_texel(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                         const TexelSample& tx, std::uint32_t seed, std::uint32_t rays, float sky_scale,
                         float contact_strength, const KeptLight& kept) {
  TexelGather g;
  const Vec3 o = tx.position + 0.1f * tx.face_normal;
  const std::uint32_t h1 = lowbias32(seed), h2 = lowbias32(h1 ^ 0xFEEDBEEFu), h3 = lowbias32(h2 ^ 0x9E3779B9u);
  const float ju = unit_float(h2), jphi = unit_float(h3);
  const auto [t1, t2] = tangent_basis(tx.normal);
  float contact = 0.0f;
  // Sums a light sample and, for each colour channel, its direction in the tangent frame weighted
  // by that channel.
  auto add = [&](Vec3 radiance, Vec3 d) {
    g.light += radiance;
    const Vec3 ts(glm::dot(tx.tangent, d), glm::dot(tx.bitangent, d), glm::dot(tx.normal, d));
    for (int c = 0; c < 3; ++c) g.vectors[c] += radiance[c] * ts;
  };
  for (std::uint32_t i = 0; i < rays; ++i) {
    const float u = frac((float(i) + 0.5f) / float(rays) + ju);
    const float phi = frac(radical_inverse(i) + jphi) * kTwoPi;
    // Directions are cosine-weighted: u = 0.25 gives a cosine of 0.87 and a sine of 0.5. The
    // density already holds the cosine, so the samples need no further weight.
    const Vec3 d = glm::normalize(tx.normal * std::sqrt(std::max(1.0f - u, 0.0f)) +
                                  std::sqrt(u) * (std::cos(phi) * t1 + std::sin(phi) * t2));
    // The shading normal may lean away from the real face, so some directions point into the
    // surface. They are skipped but still counted in `rays`, and so act as dark.
    if (glm::dot(tx.face_normal, d) <= 0.0f) continue;
    const BounceHit hit = trace_bounce_ray(ctx, pages, grid, o, d);
    if (hit.kind != HitKind::BackFace) add(hit.other + hit.sky * sky_scale, d);
    // Nearness falls linearly over 32 units: a hit at 8 adds 0.75. Back faces count too.
    contact += std::max(1.0f - hit.distance / 32.0f, 0.0f);
  }
  // Averages and darkens in one factor. With 64 rays, a contact sum of 16 and strength 0.5, the
  // darkening is 0.875. Zero rays give 0 instead of a division by zero.
  const float k = rays == 0 ? 0.0f : std::max(1.0f - contact_strength * contact / float(rays), 0.0f) / float(rays);
  g.light *= k;
  for (auto& v : g.vectors) v *= k;
  // Kept light and lamps must come after the scaling, so that contact darkens only the traced
  // light. The kept direction is added unrotated and so must already be in the tangent frame.
  g.light += kept.colour;
  for (int c = 0; c < 3; ++c) g.vectors[c] += kept.colour[c] * kept.direction;
  const std::uint32_t base = lowbias32(seed ^ 0x51EDu);
  // A zero face normal fails the test for every traced ray above, yet such a texel can still take
  // lamp light.
  const bool no_face = tx.face_normal == Vec3(0.0f);
  for (std::size_t j = 0; j < ctx.lights.lamps.size(); ++j) {
    const BakeLamp& lamp = ctx.lights.lamps[j];
    const Vec3 D = lamp.position - o;
    const float d = glm::length(D);
    if (d >= lamp.radius || d < 0.001f) continue;
    const Vec3 l = D / d;
    const float a = lamp_attenuation(lamp, d, l);
    if (!(a > 0.0f)) continue;
    if (!no_face && glm::dot(tx.face_normal, l) <= 0.0f) continue;
    const std::uint32_t g1 = lowbias32(std::uint32_t(j * 7919u) ^ base), g2 = lowbias32(g1 ^ 0x9E3779B9u);
    const int v = lamp_shadow_rays(ctx.scene, o, lamp.position, l, g1, g2);
    if (v > 0) add(lamp.colour * a * (float(v) / 8.0f) * std::max(glm::dot(tx.normal, l), 0.0f), l);
  }
  return g;
}

// The first result holds the sun and the layout lights together, the second the lamps, so
// terms.sun carries both of the former.
std::pair<Vec3, Vec3> texel_direct_light(const SceneContext& ctx, const TexelSample& tx, std::uint32_t i) {
  const Vec3 P = tx.position, N = tx.normal, F = tx.face_normal;
  const Vec3 o = P + 0.1f * F;
  const Vec3 S = ctx.lights.sun.direction;
  const float ndl = std::max(0.0f, glm::dot(N, S));
  Vec3 direct(0.0f), lights(0.0f);
  if (glm::dot(F, S) > 0.0f && ndl > 0.0f) {
    const std::uint32_t u1 = triple32(i ^ 0x51edu);
    const float r1 = unit_float(u1), r2 = unit_float(lowbias32(u1 ^ 0x9e3779b9u));
    const auto [t1, t2] = tangent_basis(S);
    int v = 0;
    for (std::uint32_t k = 0; k < 8; ++k) {
      // The rays fill a small disc around the sun's direction, which softens shadow edges. The
      // square root spreads them evenly by area instead of crowding the centre.
      const float rho = 0.01f * std::sqrt(frac((float(k) + 0.5f) / 8.0f + r1));
      const float phi = kTwoPi * frac(radical_inverse(k) + r2);
      const Vec3 d = glm::normalize(S + rho * std::cos(phi) * t1 + rho * std::sin(phi) * t2);
      if (clear(ctx.scene, o, d, kFar)) ++v;
    }
    direct += ndl * (float(v) / 8.0f) * ctx.lights.sun.colour;
  }
  for (const auto& lamp : ctx.lights.layout_lights) {
    const Vec3 to = lamp.position - o;
    const float D = glm::length(to);
    if (!(D < lamp.radius) || D < 0.001f) continue;
    const Vec3 l = to / D;
    const float e = glm::dot(N, l);
    if (e > 0.0f && clear(ctx.scene, o, l, D - 1.0f)) direct += e * lamp.colour * range_falloff(D, lamp.radius);
  }
  const std::uint32_t h = lowbias32(i ^ 0x51edu);
  for (std::size_t j = 0; j < ctx.lights.lamps.size(); ++j) {
    const BakeLamp& q = ctx.lights.lamps[j];
    const Vec3 to = q.position - o;
    const float D = glm::length(to);
    if (!(D < q.radius) || D < 0.001f) continue;
    const Vec3 l = to / D;
    const float E = lamp_attenuation(q, D, l);
    if (!(E > 0.0f) || !(F == Vec3(0.0f) || glm::dot(F, l) > 0.0f)) continue;
    const std::uint32_t u1 = lowbias32(h ^ std::uint32_t(j * 7919u));
    const int v = lamp_shadow_rays(ctx.scene, o, q.position, l, u1, lowbias32(u1 ^ 0x9e3779b9u));
    if (v > 0) lights += std::max(0.0f, glm::dot(N, l)) * E * (float(v) / 8.0f) * q.colour;
  }
  return {direct, lights};
}

// Run this before bake_bounces; otherwise the first pass finds no direct light on the pages.
void direct_light_pages(eng::TaskPool& pool, const SceneContext& ctx, std::vector<BakePage>& pages) {
  for (auto& page : pages) {
    const std::size_t n = page.texels.size();
    std::vector<std::pair<Vec3, Vec3>> out(n);
    pool.parallel_for(n, [&](std::size_t i) {
      if (page.texels[i]) out[i] = texel_direct_light(ctx, *page.texels[i], std::uint32_t(i));
    });
    for (std::size_t i = 0; i < n; ++i) {
      page.terms.sun[i] = out[i].first;
      page.terms.lamps[i] = out[i].second;
    }
  }
}

TexelBounce texel_bounce(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                         const TexelSample& tx, std::uint32_t index, std::uint32_t rays, std::uint32_t pass) {
  TexelBounce out;
  const Vec3 o = tx.position + 0.1f * tx.face_normal;
  // Half a texel, kept between 2 and 8 units, is how close a back face must be to count as near:
  // size 10 gives 5.
  const float limit = std::clamp(tx.texel_size * 0.5f, 2.0f, 8.0f);
  // The pass number enters the seed, so each pass samples a different pattern.
  const auto [r1, r2] = sample_seed(index, pass * 0x632be5abu);
  std::uint32_t near = 0;
  for (std::uint32_t k = 0; k < rays; ++k) {
    const Vec3 d = cosine_direction(tx.normal, k, rays, r1, r2);
    if (glm::dot(tx.face_normal, d) <= 0.0f) continue;
    const BounceHit h = trace_bounce_ray(ctx, pages, grid, o, d);
    if (h.kind == HitKind::BackFace) {
      near += h.distance < limit ? 1 : 0;
      continue;
    }
    out.sky += h.sky;
    out.other += h.other;
  }
  if (rays > 0) {
    out.sky /= float(rays);
    out.other /= float(rays);
  }
  // More than a quarter must be near back faces: of 64 rays, 17 mark the texel as buried and 16 do
  // not.
  out.buried = rays < 4 * near;
  return out;
}

ProbeResult probe_evaluate(const SceneContext& ctx, std::span<const BakePage> pages, const ProbeGrid& grid,
                           std::size_t i, std::uint32_t rays, std::uint32_t pass) {
  ProbeResult r;
  const Vec3 P = grid_point_position(grid.cells[i]);
  const std::uint32_t u1 = lowbias32(lowbias32(std::uint32_t(i) ^ 0xabcdu) ^ (pass * 0x632be5abu));
  const float r1 = unit_float(u1), r2 = unit_float(lowbias32(u1 ^ 0x9e3779b9u));
  std::uint32_t near = 0;
  for (std::uint32_t k = 0; k < rays; ++k) {
    const Vec3 d = sphere_direction(k, rays, r1, r2);
    const BounceHit h = trace_bounce_ray(ctx, pages, grid, P, d);
    if (h.kind == HitKind::BackFace) {
      near += h.distance < 32.0f ? 1 : 0;
      continue;
    }
    for (int f = 0; f < 6; ++f) {
      const float w = std::max(0.0f, glm::dot(kFaceAxes[f], d));
      if (w <= 0.0f) continue;
      r.faces[f].first += w * h.sky;
      r.faces[f].second += w * h.other;
    }
  }
  // An invalid result leaves before scaling, so its faces hold raw sums that must not be used.
  // probe_fill_from_neighbours replaces them.
  if (rays < 4 * near || rays == 0) return r;
  for (auto& f : r.faces) {
    // Over even directions on the sphere, the clamped cosine averages 1/4. The factor 4 cancels
    // that, so constant light of 1 gives 1 on each face.
    f.first *= 4.0f / float(rays);
    f.second *= 4.0f / float(rays);
  }
  for (std::size_t j = 0; j < ctx.lights.lamps.size(); ++j) {
    const BakeLamp& q = ctx.lights.lamps[j];
    const Vec3 to = q.position - P;
    const float D = glm::length(to);
    if (D < 0.001f || !(D < q.radius)) continue;
    const Vec3 l = to / D;
    const float E = lamp_attenuation(q, D, l);
    if (!(E > 0.0f)) continue;
    const std::uint32_t s1 = lowbias32(lowbias32(std::uint32_t(i)) ^ std::uint32_t(j * 7919u));
    const int v = lamp_shadow_rays(ctx.scene, P, q.position, l, s1, lowbias32(s1 ^ 0x9e3779b9u));
    if (v == 0) continue;
    // Lamps are added after the scaling because they are not averaged over `rays`.
    for (int f = 0; f < 6; ++f) r.faces[f].second += (float(v) / 8.0f) * E * q.colour * std::max(0.0f, glm::dot(kFaceAxes[f], l));
  }
  r.valid = true;
  return r;
}

std::vector<ProbeResult> grid_pass(eng::TaskPool& pool, const SceneContext& ctx, std::span<const BakePage> pages,
                                   const ProbeGrid& grid, std::uint32_t rays, std::uint32_t pass) {
  BakeProgress progress(fmt::format("grid pass {}", pass + 1), grid.cells.size());
  std::vector<ProbeResult> out(grid.cells.size());
  pool.parallel_for(grid.cells.size(), [&](std::size_t i) {
    out[i] = probe_evaluate(ctx, pages, grid, i, rays, pass);
    progress_tick(progress);
  });
  return out;
}

void bake_bounces(eng::TaskPool& pool, const SceneContext& ctx, std::vector<BakePage>& pages, ProbeGrid& grid,
                  std::uint32_t samples, std::uint32_t bounces, bool drop_buried) {
  // 1024 samples give 256 rays per texel and 512 per probe; the minimums hold for small sample
  // counts.
  const std::uint32_t texel_rays = std::max(samples / 4, 64u), probe_rays = std::max(samples / 2, 128u);
  for (std::uint32_t k = 0; k < bounces; ++k) {
    const auto start = std::chrono::steady_clock::now();
    // Results for all pages wait here until every texel is done. Written straight to the pages,
    // they would be read by rays of the same pass, and the outcome would depend on thread timing.
    std::vector<std::vector<TexelBounce>> fresh(pages.size());
    for (std::size_t pi = 0; pi < pages.size(); ++pi) {
      const BakePage& page = pages[pi];
      // Each page's pass reports its own progress.
      BakeProgress progress(fmt::format("bounce {} texels", k + 1), page.texels.size());
      fresh[pi].resize(page.texels.size());
      pool.parallel_for(page.texels.size(), [&](std::size_t i) {
        if (page.texels[i]) fresh[pi][i] = texel_bounce(ctx, pages, grid, *page.texels[i], std::uint32_t(i), texel_rays, k);
        progress_tick(progress);
      });
    }
    std::size_t dropped = 0;
    for (std::size_t pi = 0; pi < pages.size(); ++pi) {
      BakePage& page = pages[pi];
      for (std::size_t i = 0; i < page.texels.size(); ++i) {
        // The new bounce replaces the old one. The hit terms already include earlier bounces, so
        // adding would count them again.
        page.terms.bounce_sky[i] = fresh[pi][i].sky;
        page.terms.bounce_other[i] = fresh[pi][i].other;
        if (k == 0 && drop_buried && fresh[pi][i].buried && page.texels[i]) {
          // The texel is copied with its index before reset() destroys it.
          page.dropped.emplace_back(i, *page.texels[i]);
          page.texels[i].reset();
          ++dropped;
        }
      }
      // Rebuilding the map sends rays that would land on a dropped texel to a filled neighbour, or
      // to the probes if none is near.
      page_texel_map(page);
    }
    // Probes are solved after the pages are stored, so they see this pass's texel light, and the
    // next texel pass sees these probes.
    grid_store_probes(grid, grid_pass(pool, ctx, pages, grid, probe_rays, k));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string suffix = k == 0 && drop_buried ? fmt::format(" ({} texels inside walls dropped)", dropped) : "";
    eng::log::info_to("tarnwick::bake", "bake: bounce {} in {:.1f}s{}", k + 1, secs, suffix);
  }
}

std::vector<TexelGather> final_gather_page(eng::TaskPool& pool, const SceneContext& ctx, const BakePage& page,
                                           std::span<const BakePage> pages, const ProbeGrid& grid,
                                           std::uint32_t rays, float sky_scale, float contact) {
  // Results line up with page.texels by index; entries for empty texels keep their default value.
  std::vector<TexelGather> out(page.texels.size());
  BakeProgress progress("final gather", page.texels.size());
  pool.parallel_for(page.texels.size(), [&](std::size_t i) {
    if (page.texels[i])
      out[i] = gather_texel(ctx, pages, grid, *page.texels[i], std::uint32_t(i), rays, sky_scale, contact, page.terms.kept[i]);
    progress_tick(progress);
  });
  return out;
}

}  // namespace bake
