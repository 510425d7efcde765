/*
 * Decides whether a group of surfaces is big and flat enough for parallax, and rebuilds a height
 * map from a normal map. The rebuild decodes alpha and green from the BC3 blocks as two slopes,
 * shrinks them to a grid, and relaxes a height field until its curvature approaches that of the
 * slopes. The heights are then scaled to bytes and given a mip chain. The cached entry point reads
 * the file, runs these steps and stores the image, or remembers that none could be made.
 */
#include "game/world/parallax.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"
#include "game/pom/pom.hpp"

namespace world {
namespace {

// The alpha part of a BC3 block: 16 values.
std::array<std::uint8_t, 16> bc3_alpha(const std::uint8_t* b) {
  const unsigned a0 = b[0], a1 = b[1];
  std::array<unsigned, 8> pal{a0, a1};
  // The order of the endpoints picks the palette. With 200 and 60, six steps lie between them, the
  // first being (6 * 200 + 60) / 7 = 180. With equal or rising endpoints there are four steps,
  // plus fixed 0 and 255.
  if (a0 > a1) {
    for (unsigned k = 1; k <= 6; ++k) pal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  } else {
    for (unsigned k = 1; k <= 4; ++k) pal[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
  // Six bytes form one little-endian 48-bit number; texel 0 uses its lowest three bits.
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t{b[2 + i]} << (8 * i);
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(pal[(bits >> (3 * i)) & 7]);
  return out;
}

// The green channel of a BC3 block's colour part: 16 values (always four colours).
std::array<std::uint8_t, 16> bc3_green(const std::uint8_t* b) {
  // Endpoints are little-endian 5-6-5 colours with green in bits 5 to 10. A green of 32 widens to
  // (32 * 255 + 31) / 63 = 130.
  const unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
  const unsigned g0 = (((c0 >> 5) & 63) * 255 + 31) / 63, g1 = (((c1 >> 5) & 63) * 255 + 31) / 63;
  const std::array<unsigned, 4> pal{g0, g1, (2 * g0 + g1) / 3, (g0 + 2 * g1) / 3};
  const std::uint32_t idx = b[4] | (b[5] << 8) | (b[6] << 16) | (std::uint32_t{b[7]} << 24);
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(pal[(idx >> (2 * i)) & 3]);
  return out;
}

// In C++ the remainder of a negative number is negative, hence the added n: -1 with n = 4 gives 3.
// n must not be 0.
std::size_t wrap(long i, std::size_t n) { return static_cast<std::size_t>(((i % long(n)) + long(n)) % long(n)); }

}  // namespace

// Flatness is judged per surface against that surface's own mean normal, so two flat surfaces at
// different angles both count.
bool group_is_large_and_flat(const drelk::GfxWorldAsset& gfx, std::span<const std::size_t> surfaces) {
  double total = 0, flat_area = 0;
  for (std::size_t si : surfaces) {
    if (si >= gfx.surfaces.size()) continue;
    const auto& s = gfx.surfaces[si];
    const std::size_t base = static_cast<std::size_t>(std::max(s.base_index, 0));
    const std::size_t n = 3 * std::size_t{s.tri_count};
    // A surface whose index range overruns the buffer adds nothing to either total.
    if (base + n > gfx.indices.size()) continue;
    const std::size_t first = static_cast<std::size_t>(std::max(s.first_vertex, 0));
    std::vector<glm::vec3> crosses;
    double area = 0;
    glm::vec3 sum(0);
    for (std::size_t t = 0; t < n; t += 3) {
      const std::size_t v0 = first + gfx.indices[base + t], v1 = first + gfx.indices[base + t + 1],
                        v2 = first + gfx.indices[base + t + 2];
      if (v0 >= gfx.vertices.size() || v1 >= gfx.vertices.size() || v2 >= gfx.vertices.size()) continue;
      const auto p = [&](std::size_t v) {
        const auto& q = gfx.vertices[v].position;
        return glm::vec3(q[0], q[1], q[2]);
      };
      // The cross product is twice the triangle's area long, so the sum weights the mean normal by
      // area.
      const glm::vec3 c = glm::cross(p(v1) - p(v0), p(v2) - p(v0));
      crosses.push_back(c);
      area += 0.5 * glm::length(c);
      sum += c;
    }
    const float len = glm::length(sum);
    // A sum too small or too large to divide by leaves a zero mean, and then a triangle of real
    // size makes the surface not flat.
    const glm::vec3 mean = len > 0 && std::isfinite(len) && std::isfinite(1.0f / len) ? sum / len : glm::vec3(0);
    bool flat = true;
    for (const glm::vec3& c : crosses) {
      const float l = glm::length(c);
      // Slivers have no reliable direction and cannot spoil flatness.
      if (l < 0.000001f) continue;
      // Written as a negation so that a NaN also counts as not flat. The limit is about 8 degrees
      // from the mean. The test's lifted corner gives 0.87 and fails.
      if (!(glm::dot(c / l, mean) > 0.99f)) flat = false;
    }
    total += area;
    if (flat) flat_area += area;
  }
  return total > 6000.0 && flat_area > 0.9 * total;
}

// range must be above 0. With low 5 and range 10, the value 10 gives 0.5 and 20 is clamped to 1.
std::vector<float> normalize_to_range(std::span<const float> values, float low, float range) {
  std::vector<float> out;
  out.reserve(values.size());
  for (float v : values) out.push_back(std::clamp((v - low) / range, 0.0f, 1.0f));
  return out;
}

std::optional<HeightField> height_from_bc3_normals(std::span<const std::uint8_t> level0, std::uint32_t w,
                                                   std::uint32_t h) {
  if (w == 0 || h == 0 || w % 4 != 0 || h % 4 != 0) return std::nullopt;
  const std::size_t blocks_x = w / 4, blocks_y = h / 4;
  if (level0.size() < blocks_x * blocks_y * 16) return std::nullopt;
  std::vector<float> X(std::size_t{w} * h), Y(std::size_t{w} * h);
  for (std::size_t by = 0; by < blocks_y; ++by)
    for (std::size_t bx = 0; bx < blocks_x; ++bx) {
      // Blocks are 16 bytes in row order, the alpha half first and the colour half after it.
      const std::uint8_t* block = level0.data() + (by * blocks_x + bx) * 16;
      const auto a = bc3_alpha(block);
      const auto g = bc3_green(block + 8);
      for (int i = 0; i < 16; ++i) {
        const std::size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Alpha 130 gives 130 / 255 * 4.08 - 2.08 = 0, a level slope; 255 gives -2.
        X[y * w + x] = -(a[i] / 255.0f * 4.08f - 2.08f);
        Y[y * w + x] = -(g[i] / 255.0f * 4.064516f - 2.064516f);
      }
    }
  const pom::GridSize size = pom::pom_grid_size(w, h);
  const std::uint32_t W = static_cast<std::uint32_t>(size.w), H = static_cast<std::uint32_t>(size.h);
  const auto Xs = pom::pom_height_grid(X, w, size.n, size.w, size.h);
  const auto Ys = pom::pom_height_grid(Y, w, size.n, size.w, size.h);
  auto at = [&](const std::vector<float>& g, long x, long y) { return g[wrap(y, H) * W + wrap(x, W)]; };
  // D is the divergence of the slopes by central differences. Lookups wrap at the edges, so the
  // height field tiles as the texture repeats.
  std::vector<float> D(std::size_t{W} * H), F(std::size_t{W} * H, 0.0f);
  for (long y = 0; y < long(H); ++y)
    for (long x = 0; x < long(W); ++x)
      D[std::size_t(y) * W + std::size_t(x)] =
          (at(Xs, x + 1, y) - at(Xs, x - 1, y) + at(Ys, x, y + 1) - at(Ys, x, y - 1)) * 0.5f;
  // F is updated in place in a checkerboard: texels of one parity, then the other, which reads the
  // values just written. The pass count is fixed, so the result is an approximation. F is settled
  // only up to a constant, which the scaling below removes.
  for (int pass = 0; pass < 160; ++pass)
    for (long parity = 0; parity < 2; ++parity)
      for (long y = 0; y < long(H); ++y)
        for (long x = 0; x < long(W); ++x) {
          if (((x + y) & 1) != parity) continue;
          F[std::size_t(y) * W + std::size_t(x)] =
              (at(F, x - 1, y) + at(F, x + 1, y) + at(F, x, y - 1) + at(F, x, y + 1) - D[std::size_t(y) * W + std::size_t(x)]) *
              0.25f;
        }
  std::vector<float> sorted = F;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t N = sorted.size();
  // Percentiles 1 and 99 set the scale, so a few extreme texels cannot squash the rest. For 32768
  // values these are entries 327 and 32440.
  const float low = sorted[N / 100], high = sorted[N * 99 / 100];
  // The floor keeps a field without slopes from dividing by zero.
  const float range = std::max(high - low, 0.000001f);
  std::vector<float> level = normalize_to_range(F, low, range);

  HeightField out;
  out.width = W;
  out.height = H;
  std::uint32_t a = W, b = H;
  // Bytes are rounded from the float level, and the next level averages those floats, so rounding
  // errors do not pile up. From 256 x 128 down to 1 x 1 this writes 9 levels.
  for (;;) {
    for (float v : level) out.data.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0l, 255l)));
    ++out.levels;
    if (a < 2 && b < 2) break;
    const std::uint32_t na = std::max<std::uint32_t>(a / 2, 1), nb = std::max<std::uint32_t>(b / 2, 1);
    std::vector<float> next(std::size_t{na} * nb);
    for (std::uint32_t y = 0; y < nb; ++y)
      for (std::uint32_t x = 0; x < na; ++x) {
        // Once a side has shrunk to 1, the clamp reads its single row or column twice.
        const std::uint32_t x0 = std::min(2 * x, a - 1), x1 = std::min(2 * x + 1, a - 1);
        const std::uint32_t y0 = std::min(2 * y, b - 1), y1 = std::min(2 * y + 1, b - 1);
        next[std::size_t{y} * na + x] = 0.25f * (level[std::size_t{y0} * a + x0] + level[std::size_t{y0} * a + x1] +
                                                  level[std::size_t{y1} * a + x0] + level[std::size_t{y1} * a + x1]);
      }
    level = std::move(next);
    a = na;
    b = nb;
  }
  return out;
}

eng::Image height_image(const HeightField& f) {
  eng::Image img;
  img.format = eng::ImageFormat::R8Unorm;
  img.width = f.width;
  img.height = f.height;
  img.mip_levels = f.levels;
  img.data = f.data;
  img.sampler.mipmap_filter = eng::FilterMode::Nearest;
  return img;
}

std::optional<eng::Handle<eng::Image>> rebuilt_height_map(ParallaxHeightMaps& cache, const std::string& name,
                                                          const drelk::QzdArchiveSet* archives,
                                                          eng::Assets<eng::Image>& images) {
  // A stored none is returned as well, so a name that failed is not read again.
  if (auto it = cache.by_name.find(name); it != cache.by_name.end()) return it->second;
  std::optional<eng::Handle<eng::Image>> made;
  if (archives) {
    auto bytes = drelk::qzd_read_file(*archives, "images/" + name + ".qzi");
    if (bytes && *bytes) {
      auto qzi = drelk::parse_qzi(**bytes);
      if (qzi && qzi->format == drelk::QziFormat::Dxt5 && !qzi->levels.empty())
        if (auto field = height_from_bc3_normals(qzi->levels[0], qzi->width, qzi->height))
          made = images.add(height_image(*field));
    }
  }
  cache.by_name.emplace(name, made);
  return made;
}

}  // namespace world
