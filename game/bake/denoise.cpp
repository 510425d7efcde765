/*
 * Smooths the light gathered on a lightmap page, splits each texel into ambient light and one
 * directional light, and packs the page as half floats. denoise_pass overwrites the page in place
 * while denoise_texel reads an unchanging copy of it. page_dilate_pack runs texel_to_directional
 * on its input, then spreads valid texels outwards before conversion. Light and its per-channel
 * vectors are scaled and summed together, because the fit compares one against the other.
 */
#include "game/bake/denoise.hpp"

#include <cmath>

#include "engine/core/task.hpp"
#include "game/world/blend.hpp"

namespace bake {
namespace {

constexpr float kKernel[5] = {1.0f / 16.0f, 0.25f, 3.0f / 8.0f, 0.25f, 1.0f / 16.0f};

TexelGather scaled(const TexelGather& g, float w) {
  TexelGather o;
  o.light = g.light * w;
  for (int c = 0; c < 3; ++c) o.vectors[c] = g.vectors[c] * w;
  return o;
}
void accumulate(TexelGather& into, const TexelGather& g) {
  into.light += g.light;
  for (int c = 0; c < 3; ++c) into.vectors[c] += g.vectors[c];
}

// Normalised, or (0, 0, 1) when the inverse length is not a positive finite number.
Vec3 safe_normalise(Vec3 v) {
  // Zero length gives infinity, infinite length gives 0 and NaN fails the comparison, so all three
  // reach the fallback.
  const float inv = 1.0f / glm::length(v);
  if (!(inv > 0.0f) || !std::isfinite(inv)) return {0, 0, 1};
  return v * inv;
}
Vec3 above_surface(Vec3 d) {
  // 0.0025 is 0.05 squared, so the result has unit length: straight down (0, 0, -1) becomes (0, 0,
  // 1).
  if (d.z < 0.05f) return Vec3(d.x, d.y, 0.05f) / std::sqrt(d.x * d.x + d.y * d.y + 0.0025f);
  return d;
}

}  // namespace

bool denoise_texel(const std::vector<std::optional<TexelSample>>& texels, const std::vector<TexelGather>& input,
                   std::size_t width, std::size_t height, std::uint32_t step, std::size_t i, TexelGather& out) {
  if (!texels[i]) return false;
  const auto x = std::ptrdiff_t(i % width), y = std::ptrdiff_t(i / width);
  const Vec3 P = texels[i]->position, N = texels[i]->normal;
  const float s = std::max(texels[i]->texel_size, 0.001f);
  const float lc = luminance(input[i].light);
  TexelGather sum;
  float total = 0.0f;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const std::ptrdiff_t tx = x + dx * std::ptrdiff_t(step), ty = y + dy * std::ptrdiff_t(step);
      if (tx < 0 || ty < 0 || tx >= std::ptrdiff_t(width) || ty >= std::ptrdiff_t(height)) continue;
      const std::size_t t = std::size_t(ty) * width + std::size_t(tx);
      if (!texels[t]) continue;
      const Vec3 D = texels[t]->position - P;
      // a is the distance off this texel's plane, b the whole distance relative to the tap
      // spacing; one texel size off the plane cuts the weight to 0.37 or less.
      const float a = std::fabs(glm::dot(N, D)) / s, b = glm::length(D) / (3.0f * float(step) * s);
      const float wg = std::exp(-a * a - b * b);
      // Normals 30 degrees apart leave about 0.1, perpendicular ones nothing.
      const float wn = std::pow(std::max(0.0f, glm::dot(N, texels[t]->normal)), 16.0f);
      const float lt = luminance(input[t].light);
      const float hi = std::isnan(lt) ? lc : std::max(lc, lt);
      // Differences count relative to the brighter texel: 1 against 1.5 gives exp(-0.5 / 0.45),
      // about 0.33. The small addend avoids 0 / 0 between black texels.
      const float wl = std::exp(-std::fabs(lc - lt) / (0.3f * hi + 0.0001f));
      const float w = kKernel[dx + 2] * kKernel[dy + 2] * wn * wg * wl;
      // A NaN weight fails this test too, so a tap with NaN light stays out of the sum.
      if (w > 0.0f) {
        accumulate(sum, scaled(input[t], w));
        total += w;
      }
    }
  if (!(total > 0.0f)) return false;
  out = scaled(sum, 1.0f / total);
  return true;
}

void denoise_pass(eng::TaskPool& pool, const std::vector<std::optional<TexelSample>>& texels, std::size_t width,
                  std::size_t height, std::uint32_t step, std::vector<TexelGather>& values) {
  // Without the copy, a texel could read neighbours that other tasks have already overwritten.
  const std::vector<TexelGather> input = values;
  pool.parallel_for(values.size(), [&](std::size_t i) { denoise_texel(texels, input, width, height, step, i, values[i]); });
}

DirectionalTexel texel_to_directional(const TexelGather& g) {
  DirectionalTexel out;
  const Vec3 l0 = glm::max(g.light, Vec3(0.0f));
  const float m = luminance(l0);
  if (m <= 1e-8f) return out;
  const Vec3 P(luminance(Vec3(g.vectors[0].x, g.vectors[1].x, g.vectors[2].x)),
               luminance(Vec3(g.vectors[0].y, g.vectors[1].y, g.vectors[2].y)),
               luminance(Vec3(g.vectors[0].z, g.vectors[1].z, g.vectors[2].z)));
  auto share = [&](Vec3 d) {
    return std::clamp((glm::dot(P, d) - 2.0f / 3.0f * m * d.z) / std::max(1.0f - 2.0f / 3.0f * d.z, 0.001f), 0.0f, m);
  };
  Vec3 d = safe_normalise(P);
  float I = share(d);
  float a = 2.0f / 3.0f * (m - I);
  // Each round takes the ambient part a out of P.z, which turns d towards the remaining light and
  // so changes the share.
  for (int pass = 2; pass <= 4; ++pass) {
    d = above_surface(safe_normalise(P - a * Vec3(0, 0, 1)));
    I = share(d);
    a = 2.0f / 3.0f * (m - I);
  }
  d = above_surface(safe_normalise(P - a * Vec3(0, 0, 1)));
  for (int c = 0; c < 3; ++c) {
    const float ic = std::clamp((glm::dot(g.vectors[c], d) - 2.0f / 3.0f * d.z * l0[c]) /
                                    std::max(1.0f - 2.0f / 3.0f * d.z, 0.001f),
                                0.0f, l0[c]);
    out.ambient[c] = l0[c] - ic;
    // Undoes the cosine on the surface; the floor of 0.25 caps the gain at 4 for grazing light.
    out.directional[c] = ic / std::max(d.z, 0.25f);
  }
  out.direction = d;
  return out;
}

PackedPage page_dilate_pack(const std::vector<std::optional<TexelSample>>& texels, std::uint32_t width,
                            std::uint32_t height, const std::vector<TexelGather>& gathered) {
  const std::size_t n = std::size_t(width) * height;
  std::vector<std::array<float, 8>> values(n);
  std::vector<std::uint8_t> valid(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const DirectionalTexel t = texel_to_directional(gathered[i]);
    values[i] = {t.ambient.x, t.ambient.y, t.ambient.z, t.direction.x,
                 t.directional.x, t.directional.y, t.directional.z, t.direction.y};
    valid[i] = texels[i] ? 1 : 0;
  }
  static constexpr int kOrder[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
  for (int pass = 0; pass < 3; ++pass) {
    // Neighbours come from the state before this pass; reading fresh fills would let one pass run
    // along a whole row instead of growing by one texel.
    const auto mask = valid;
    const auto copy = values;
    bool filled = false;
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t i = y * width + x;
        if (mask[i]) continue;
        std::array<float, 8> sum{};
        int count = 0;
        for (const auto& o : kOrder) {
          const auto nx = std::ptrdiff_t(x) + o[0], ny = std::ptrdiff_t(y) + o[1];
          if (nx < 0 || ny < 0 || nx >= std::ptrdiff_t(width) || ny >= std::ptrdiff_t(height)) continue;
          const std::size_t j = std::size_t(ny) * width + std::size_t(nx);
          if (!mask[j]) continue;
          for (int c = 0; c < 8; ++c) sum[c] += copy[j][c];
          ++count;
        }
        if (count == 0) continue;
        for (int c = 0; c < 8; ++c) values[i][c] = sum[c] / float(count);
        valid[i] = 1;
        filled = true;
      }
    if (!filled) break;
  }
  PackedPage page;
  page.width = width;
  page.height = height;
  page.halves.resize(n * 8);
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) {
      page.halves[i * 4 + c] = world::float_to_half(values[i][c]);
      // Layer 1 starts after all of layer 0: on a 6 x 1 page, texel 1 has its directional red at
      // (6 + 1) * 4 = 28.
      page.halves[(n + i) * 4 + c] = world::float_to_half(values[i][4 + c]);
    }
  return page;
}

}  // namespace bake
