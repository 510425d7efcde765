/*
 * Rasterises the world triangles of one lightmap page into a grid of surface samples. Each
 * triangle is taken into texel space, and each texel centre in or near it gets barycentric weights
 * that blend the vertex data into a sample. Triangles compete for a texel by distance, so the
 * order of surfaces decides ties. Samples from an opposite-facing surface over the same texel go
 * to a separate list instead of being lost.
 */
#include "game/bake/texels.hpp"

#include <cmath>

#include "base/panic.hpp"
#include "engine/core/log.hpp"
#include "game/bake/scene.hpp"

namespace bake {
namespace {

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// A NaN fails the first comparison and infinity the second, so callers may divide by any length
// that passes.
bool usable_length(float len) { return len > 0.0f && std::isfinite(len); }

Vec3 v3(const drelk::Vec3f& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Counts filled slots only; extras lie over texels that are already filled.
std::size_t TexelAtlas::covered() const {
  std::size_t n = 0;
  for (const auto& t : texels) n += t ? 1 : 0;
  return n;
}

std::array<glm::vec2, 3> closest_points_on_edges(const std::array<std::pair<int, int>, 3>& edges, glm::vec2 point,
                                                 const std::array<glm::vec2, 3>& corners) {
  std::array<glm::vec2, 3> out{};
  for (int e = 0; e < 3; ++e) {
    const auto [ia, ib] = edges[e];
    if (ia < 0 || ia > 2 || ib < 0 || ib > 2) base::panic("closest_points_on_edges: corner index above 2");
    const glm::vec2 a = corners[ia], ab = corners[ib] - a;
    // The floor makes an edge of zero length yield its first corner. For the edge (0,0)-(4,0) and
    // the point (6,-1), t is 24 / 16 = 1.5, clamped to 1, which gives (4,0).
    const float t = std::clamp(glm::dot(point - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
    out[e] = a + t * ab;
  }
  return out;
}

TexelAtlas build_texel_atlas(const drelk::GfxWorldAsset& world, std::uint8_t page, std::size_t width, std::size_t height) {
  TexelAtlas atlas;
  atlas.width = width;
  atlas.height = height;
  atlas.texels.assign(width * height, std::nullopt);
  std::size_t doubly = 0, apart = 0;
  const float fw = float(width), fh = float(height);
  for (std::size_t k = 0; k < world.surfaces.size(); ++k) {
    const auto& surf = world.surfaces[k];
    if (surf.lightmap_index != page || !surf.material.index) continue;
    const std::size_t first = std::size_t(std::max(surf.base_index, 0));
    const std::size_t n = std::size_t(surf.tri_count) * 3;
    // A surface whose indices run past the list is skipped whole, not cut short.
    if (first + n > world.indices.size()) continue;
    const std::size_t base = std::size_t(std::max(surf.first_vertex, 0));
    for (std::size_t i = first; i < first + n; i += 3) {
      std::array<const drelk::WorldVertex*, 3> v{};
      bool ok = true;
      for (int c = 0; c < 3; ++c) {
        // Indices are relative to the surface's first vertex. Once ok is false it stays false, and
        // the triangle is dropped.
        const std::size_t vi = base + world.indices[i + c];
        ok = ok && vi < world.vertices.size();
        if (ok) v[c] = &world.vertices[vi];
      }
      if (!ok) continue;
      std::array<glm::vec2, 3> p;
      std::array<Vec3, 3> P, nrm, tan;
      for (int c = 0; c < 3; ++c) {
        p[c] = {v[c]->lmap_coord[0] * fw, v[c]->lmap_coord[1] * fh};
        P[c] = v3(v[c]->position);
        nrm[c] = unpack_unit(v[c]->normal);
        tan[c] = unpack_unit(v[c]->tangent);
      }
      // Twice the signed area in texels. The sign stays in, as it cancels in the weights below and
      // lets mirrored charts work.
      const float A = cross2(p[1] - p[0], p[2] - p[0]);
      if (std::fabs(A) < 1e-8f) continue;
      const Vec3 C = glm::cross(P[1] - P[0], P[2] - P[0]);
      const float c2 = glm::dot(C, C);
      // Written as a negation so that a NaN from bad positions is skipped too.
      if (!(c2 >= 1e-12f)) continue;
      const float clen = std::sqrt(c2);
      Vec3 f = C / clen;
      // Winding alone does not settle the side, so the face normal is turned to agree with the
      // vertex normals.
      if (glm::dot(f, nrm[0] + nrm[1] + nrm[2]) < 0.0f) f = -f;
      // Both lengths are twice an area, so the factor cancels: 64 x 64 units over 4 x 4 texels
      // give sqrt(4096 / 16) = 16 units per texel.
      const float texel_size = std::sqrt(clen / std::fabs(A));
      const float sigma = v[0]->binormal_sign < 0.0f ? -1.0f : 1.0f;
      const float miny = std::min({p[0].y, p[1].y, p[2].y}), maxy = std::max({p[0].y, p[1].y, p[2].y});
      const float minx = std::min({p[0].x, p[1].x, p[2].x}), maxx = std::max({p[0].x, p[1].x, p[2].x});
      // The box is widened by the 0.75 texel reach and cut to the page, which keeps the texel
      // index in range.
      const auto y0 = static_cast<std::ptrdiff_t>(std::max(0.0f, std::floor(miny - 0.75f)));
      const auto y1 = static_cast<std::ptrdiff_t>(std::min(fh, std::ceil(maxy + 0.75f)));
      const auto x0 = static_cast<std::ptrdiff_t>(std::max(0.0f, std::floor(minx - 0.75f)));
      const auto x1 = static_cast<std::ptrdiff_t>(std::min(fw, std::ceil(maxx + 0.75f)));
      for (std::ptrdiff_t y = y0; y < y1; ++y)
        for (std::ptrdiff_t x = x0; x < x1; ++x) {
          const glm::vec2 c(float(x) + 0.5f, float(y) + 0.5f);
          float w1 = cross2(c - p[0], p[2] - p[0]) / A;
          float w2 = cross2(p[1] - p[0], c - p[0]) / A;
          float w0 = 1.0f - w1 - w2;
          float d = 0.0f;
          if (!(w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f)) {
            const auto q = closest_points_on_edges({{{0, 1}, {1, 2}, {2, 0}}}, c, p);
            int best = 0;
            float bd = glm::length(q[0] - c);
            for (int e = 1; e < 3; ++e) {
              const float de = glm::length(q[e] - c);
              if (de < bd) bd = de, best = e;
            }
            d = bd;
            // A centre 0.5 texel outside an edge is kept, as is one diagonal to a corner at about
            // 0.707; the next ring out is not.
            if (d > 0.75f) continue;
            // The weights are taken again at the nearest edge point, so the sample lies on the
            // triangle and not beyond it. The clamps remove rounding error.
            w1 = cross2(q[best] - p[0], p[2] - p[0]) / A;
            w2 = cross2(p[1] - p[0], q[best] - p[0]) / A;
            w0 = std::clamp(1.0f - w1 - w2, 0.0f, 1.0f);
            w1 = std::clamp(w1, 0.0f, 1.0f);
            w2 = std::clamp(w2, 0.0f, 1.0f);
          }
          const std::size_t ti = std::size_t(y) * width + std::size_t(x);
          auto& slot = atlas.texels[ti];
          enum { Store, Extra, Drop } action = Store;
          if (slot) {
            const float facing = glm::dot(slot->face_normal, f);
            if (d == 0.0f && slot->distance == 0.0f && slot->surface != k) {
              ++doubly;
              if (facing < -0.5f) ++apart;
            }
            // Strictly nearer replaces, so on a tie the first triangle keeps the texel. An extra
            // needs a centre inside both triangles, different surfaces and normals more than 120
            // degrees apart. A texel on a shared diagonal can be listed twice, once for each
            // triangle.
            if (d < slot->distance) action = Store;
            else if (d == 0.0f && slot->surface != k && facing < -0.5f) action = Extra;
            else action = Drop;
          }
          if (action == Drop) continue;
          TexelSample s;
          s.position = w0 * P[0] + w1 * P[1] + w2 * P[2];
          const Vec3 ns = w0 * nrm[0] + w1 * nrm[1] + w2 * nrm[2];
          const float nl = glm::length(ns);
          // Opposed vertex normals can cancel out; the face normal then stands in.
          s.normal = usable_length(nl) ? ns / nl : f;
          s.face_normal = f;
          const Vec3 t = w0 * tan[0] + w1 * tan[1] + w2 * tan[2];
          // Blending leaves the tangent leaning out of the surface, so its part along the normal
          // is removed before it is normalised.
          const Vec3 tp = t - s.normal * glm::dot(s.normal, t);
          const float tl = glm::length(tp);
          if (usable_length(tl)) {
            s.tangent = tp / tl;
          } else {
            const Vec3 N = s.normal;
            // Builds a perpendicular from the normal alone. Giving sg the sign of N.z keeps the
            // divisor at magnitude 1 or more: N = (0, 0, -1) gives a = 0.5 and the tangent (0, -1,
            // 0).
            const float sg = std::signbit(N.z) ? -1.0f : 1.0f;
            const float a = -1.0f / (sg + N.z);
            s.tangent = Vec3(N.x * N.y * a, sg + N.y * N.y * a, -N.y);
          }
          s.bitangent = sigma * glm::cross(s.normal, s.tangent);
          s.distance = d;
          s.texel_size = texel_size;
          s.surface = static_cast<std::uint32_t>(k);
          if (action == Store) slot = s;
          else atlas.extras.emplace_back(ti, s);
        }
    }
  }
  if (doubly > 0)
    eng::log::info_to("tarnwick::bake::texels", "bake: atlas {}: {} texels lie under two surfaces ({} facing apart)",
                      page, doubly, apart);
  return atlas;
}

}  // namespace bake
