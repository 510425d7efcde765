/*
 * Turns traced rays into links to shared points, then moves light along those links; once the fans
 * are traced, only point_direct_light still casts rays, for shadows. gather_hit sums hits into
 * points and finalise_points turns the sums into means, which must happen before a point's normal
 * aims rays. Links store no direction: the gathers rebuild it from the index, seed and ray count
 * used in tracing, so these must agree and link k must keep its place.
 */
#include "game/bake/gi.hpp"

#include <cmath>
#include <limits>

#include "base/panic.hpp"
#include "game/bake/sampling.hpp"

namespace bake {

std::size_t GiPointKeyHash::operator()(const GiPointKey& k) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t v : k) h = (h ^ std::uint32_t(v)) * 0x100000001b3ull;
  return std::size_t(h);
}

std::uint8_t dominant_face(Vec3 n) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax >= ay && ax >= az) return n.x >= 0.0f ? 0 : 1;
  if (ay >= az) return n.y >= 0.0f ? 2 : 3;
  return n.z >= 0.0f ? 4 : 5;
}

std::array<std::int32_t, 3> gi_cell_of(Vec3 p) {
  std::array<std::int32_t, 3> c{};
  for (int a = 0; a < 3; ++a) {
    const float f = std::floor(p[a] / 24.0f);
    // The range is checked before the cast, since converting NaN or an out-of-range float to an
    // integer is undefined. Flooring rather than truncating puts -0.5 in cell -1, apart from 0.5
    // in cell 0.
    if (std::isnan(f)) c[a] = 0;
    else if (f >= 2147483647.0f) c[a] = std::numeric_limits<std::int32_t>::max();
    else if (f <= -2147483648.0f) c[a] = std::numeric_limits<std::int32_t>::min();
    else c[a] = std::int32_t(f);
  }
  return c;
}

RayHit surface_hit(const BakeScene& scene, const SceneHit& hit) {
  RayHit r;
  r.kind = RayKind::Surface;
  const auto& c = scene.corners[hit.triangle];
  r.position = c[0] * (1.0f - hit.b1 - hit.b2) + c[1] * hit.b1 + c[2] * hit.b2;
  r.normal = scene.triangles[hit.triangle].normal;
  r.cell = gi_cell_of(r.position);
  r.face = dominant_face(r.normal);
  r.albedo = scene_hit_albedo(scene, hit);
  return r;
}

std::optional<std::array<RayHit, 64>> texel_ray_gather(const TexelAtlas& atlas, const BakeScene& scene, std::size_t t) {
  if (t >= atlas.texels.size() || !atlas.texels[t]) return std::nullopt;
  const TexelSample& s = *atlas.texels[t];
  const Vec3 origin = s.position + 0.1f * s.face_normal;
  const auto [r1, r2] = sample_seed(t, 0x6c1e57a1u);
  std::array<RayHit, 64> out{};
  int inside = 0;
  for (std::uint32_t i = 0; i < 64; ++i) {
    const Vec3 d = cosine_direction(s.normal, i, 64, r1, r2);
    RayHit& r = out[i];
    // Rays spread around s.normal, which can lean away from the face, so some may point below it;
    // these are blocked without a trace and do not count as inside.
    if (glm::dot(d, s.face_normal) <= 0.0f) {
      r.kind = RayKind::Blocked;
      continue;
    }
    const SceneHit h = scene_closest_hit(scene, origin, d, 100000.0f);
    if (h.facing == Facing::None) {
      r.kind = RayKind::Sky;
    } else if (h.facing == Facing::Front) {
      r = surface_hit(scene, h);
    } else {
      r.kind = RayKind::Blocked;
      // The second trace, 8 units long, counts only near back faces: a distant one blocks the ray
      // but does not speak against the texel. 32 such rays of the 64 drop it.
      if (scene_closest_hit(scene, origin, d, 8.0f).facing == Facing::Back) ++inside;
    }
  }
  if (inside > 31) return std::nullopt;
  return out;
}

std::uint32_t gather_hit(std::vector<GiPoint>& points, GiPointKeys& keys, const RayHit& hit) {
  if (hit.kind == RayKind::Sky) return kLinkSky;
  if (hit.kind == RayKind::Blocked) return kLinkBlocked;
  const GiPointKey key = {hit.cell[0], hit.cell[1], hit.cell[2], hit.face};
  auto [it, fresh] = keys.try_emplace(key, std::uint32_t(points.size()));
  if (fresh) points.emplace_back();
  GiPoint& p = points[it->second];
  // A finalised point holds means, not sums; adding to it would spoil them, and rays already
  // traced from it would no longer match its normal.
  if (!p.finalised) {
    p.position += hit.position;
    p.normal += hit.normal;
    p.albedo += hit.albedo;
    ++p.hits;
  }
  return it->second;
}

void finalise_points(std::vector<GiPoint>& points, std::size_t first) {
  for (std::size_t i = first; i < points.size(); ++i) {
    GiPoint& p = points[i];
    if (p.hits == 0 || p.finalised) continue;
    p.position /= float(p.hits);
    p.albedo /= float(p.hits);
    const float len = glm::length(p.normal);
    // Opposite normals can cancel to zero length, which would divide to NaN, so +Z stands in.
    p.normal = len > 0.0f && std::isfinite(len) ? p.normal / len : Vec3(0, 0, 1);
    p.finalised = true;
  }
}

Vec3 kernel_sky_texel(const std::array<SkyFace, 6>& sky, Vec3 d) {
  const auto [face, texel] = sky_cube_texel(d);
  return sky[face][texel];
}

// Dividing by all 32 rays, not just those that reach the sky, builds in the open share: 8 sky
// links under an even sky of 1 give 0.25.
Vec3 point_sky_gather(const GiSolution& s, std::size_t i) {
  const Vec3 n = s.points[i].normal;
  const auto [r1, r2] = sample_seed(i, 0x2f9a0c13u);
  Vec3 sum(0.0f);
  for (std::uint32_t k = 0; k < 32; ++k)
    if (s.point_links[32 * i + k] == kLinkSky) sum += kernel_sky_texel(s.sky, cosine_direction(n, k, 32, r1, r2));
  return sum / 32.0f;
}

// Expects point_radiance to hold the sky gather that gi_trace_links stores there;
// texel_final_gather reads the same field as the light of a linked point.
Vec3 point_direct_light(const GiSolution& s, const BakeScene& scene, Vec3 sky_scale, std::size_t i) {
  const GiPoint& p = s.points[i];
  const Vec3 o = p.position + 1.1f * p.normal;
  Vec3 sun(0.0f);
  const float c = glm::dot(p.normal, s.sun_direction);
  if (c > 0.0f && scene_visible(scene, make_ray(o, s.sun_direction, 0.0f, 100000.0f))) sun = c * s.sun_colour;
  Vec3 lamps(0.0f);
  for (const auto& q : s.lamps) {
    const Vec3 v = q.position - o;
    const float u = glm::length(v);
    if (!(u >= 1.0f && u < s.lamp_range)) continue;
    const Vec3 l = v / u;
    const float e = glm::dot(p.normal, l);
    if (!(e > 0.0f)) continue;
    if (q.warm && !(l.z <= -0.315f)) continue;
    if (!scene_visible(scene, make_ray(o, l, 0.0f, u - 2.0f))) continue;
    // Fades the lamp to zero at its range: at half the range q4 is 0.0625 and f * f about 0.88.
    // The lower bound on m2 limits the light closer than about 3.9 units.
    const float q4 = (u / s.lamp_range) * (u / s.lamp_range) * (u / s.lamp_range) * (u / s.lamp_range);
    const float f = std::clamp(1.0f - q4, 0.0f, 1.0f);
    const float m2 = std::max((0.0254f * u) * (0.0254f * u), 0.01f);
    lamps += e * f * f * (s.lamp_intensity / 12.566371f) * q.colour / m2;
  }
  int sky_links = 0;
  for (std::uint32_t k = 0; k < 32; ++k) sky_links += s.point_links[32 * i + k] == kLinkSky ? 1 : 0;
  return sun + float(sky_links) / 32.0f * s.sky_constant + sky_scale * s.point_radiance[i] + lamps / 9424.778f;
}

Vec3 point_bounce(const GiSolution& s, std::span<const Vec3> previous, std::span<const Vec3> direct, float albedo_scale,
                  std::size_t i) {
  Vec3 sum(0.0f);
  for (std::uint32_t k = 0; k < 32; ++k) {
    const std::uint32_t link = s.point_links[32 * i + k];
    if (link == kLinkSky || link == kLinkBlocked) continue;
    if (link >= previous.size()) base::panic("point_bounce: link past the point list");
    sum += previous[link];
  }
  // The cap keeps the reflected share below 1, so repeated bounces lose light. Sky and blocked
  // links add nothing to the sum but still count in the 32.
  return glm::min(albedo_scale * s.points[i].albedo, Vec3(0.95f)) * (sum / 32.0f + direct[i]);
}

TexelGather texel_final_gather(const GiSolution& s, const TexelAtlas& atlas, std::size_t page, std::size_t i, Vec3 sky_scale,
                               Vec3 floor) {
  TexelGather g;
  if (i >= atlas.texels.size() || !atlas.texels[i] || page >= s.texel_link_start.size() ||
      i >= s.texel_link_start[page].size())
    return g;
  const std::uint32_t start = s.texel_link_start[page][i];
  if (start == kLinkSky) return g;
  const TexelSample& t = *atlas.texels[i];
  g.light = floor;
  // The floor light is taken to arrive along the normal, the z axis of the tangent frame used for
  // ts below.
  for (int c = 0; c < 3; ++c) g.vectors[c] = Vec3(0, 0, floor[c]);
  const auto [r1, r2] = sample_seed(i, 0x6c1e57a1u);
  for (std::uint32_t k = 0; k < 64; ++k) {
    const std::uint32_t link = s.texel_links[start + k];
    if (link == kLinkBlocked) continue;
    const Vec3 d = cosine_direction(t.normal, k, 64, r1, r2);
    const Vec3 L = (link == kLinkSky ? s.sky_constant + sky_scale * kernel_sky_texel(s.sky, d) : s.point_radiance[link]) / 64.0f;
    g.light += L;
    const Vec3 ts(glm::dot(t.tangent, d), glm::dot(t.bitangent, d), glm::dot(t.normal, d));
    for (int c = 0; c < 3; ++c) g.vectors[c] += L[c] * ts;
  }
  return g;
}

std::array<Vec3, 6> grid_finish(const std::array<Vec3, 6>& sums, Vec3 floor, float scale) {
  std::array<Vec3, 6> out;
  // Even light L sums to about 12 L per face: the clamped cosine averages 1/4 over the sphere and
  // there are 48 rays.
  for (int f = 0; f < 6; ++f) out[f] = (sums[f] / 12.0f + floor) * scale;
  return out;
}

std::optional<std::array<Vec3, 6>> grid_link_gather(const GiSolution& s, std::span<const Vec3> point_light, Vec3 sky_scale,
                                                    std::size_t i, Vec3 floor, float scale) {
  if (i >= s.grid_valid.size() || !s.grid_valid[i]) return std::nullopt;
  const auto [r1, r2] = sample_seed(i, 0x51a7e3c9u);
  static const std::array<Vec3, 6> kAxes = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
  std::array<Vec3, 6> sums{};
  for (std::uint32_t k = 0; k < 48; ++k) {
    const std::uint32_t link = s.grid_links[48 * i + k];
    if (link == kLinkBlocked) continue;
    const Vec3 d = sphere_direction(k, 48, r1, r2);
    // point_light must have an entry for every point index among the grid links.
    const Vec3 L = link == kLinkSky ? s.sky_constant + sky_scale * kernel_sky_texel(s.sky, d) : point_light[link];
    for (int f = 0; f < 6; ++f) sums[f] += L * std::max(0.0f, glm::dot(kAxes[f], d));
  }
  return grid_finish(sums, floor, scale);
}

}  // namespace bake
