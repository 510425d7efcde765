/*
 * Computes small white RGBA images in memory, with the shape held in alpha. One template walks the
 * pixels and asks a formula for each alpha, and each shape supplies its name, size and formula.
 * The full list and the lookup by name call the same functions, so both give equal pixels.
 */
#include "game/ui/frontend/kit_textures.hpp"

#include <algorithm>
#include <cmath>

namespace ui::frontend {
namespace {

template <class F>
KitTexture make(std::string name, std::uint32_t w, std::uint32_t h, F value) {
  // Every byte starts at 255, so the loop only has to write alpha.
  KitTexture t{std::move(name), w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const double f = value(static_cast<double>(x), static_cast<double>(y));
      const double a = std::clamp(std::round(std::min(f, 1.0) * 255.0), 0.0, 255.0);
      t.rgba[(std::size_t(y) * w + x) * 4 + 3] = static_cast<std::uint8_t>(a);
    }
  return t;
}

KitTexture ramp() {
  return make("next:ramp", 256, 4, [](double x, double) { return std::pow((x + 0.5) / 256.0, 2.2); });
}
KitTexture solid() {
  return make("next:solid", 4, 4, [](double, double) { return 1.0; });
}
KitTexture tri() {
  return make("next:tri", 128, 128, [](double x, double y) {
    // Half a pixel of slope on each side softens the diagonal: x + y = 126 gives 0, 127 gives 0.5
    // and 128 gives 1.
    return std::max(((x + 0.5) / 128.0 + (y + 0.5) / 128.0 - 1.0) * 64.0 + 0.5, 0.0);
  });
}
KitTexture disc() {
  return make("next:disc", 128, 128, [](double x, double y) {
    const double u = (x + 0.5) / 128.0 - 0.5, v = (y + 0.5) / 128.0 - 0.5;
    return std::max((0.5 - std::sqrt(u * u + v * v)) * 128.0 + 0.5, 0.0);
  });
}
KitTexture glow() {
  return make("next:glow", 128, 128, [](double x, double y) {
    const double u = (x + 0.5) / 128.0 - 0.5, v = (y + 0.5) / 128.0 - 0.5;
    // Subtracting 0.03 lets the spot fade to zero by the texture's edge, so no square outline
    // shows.
    return std::max(std::exp(-14.0 * (u * u + v * v)) - 0.03, 0.0);
  });
}

}  // namespace

std::vector<KitTexture> build_next_kit_textures() { return {ramp(), solid(), tri(), disc(), glow()}; }

std::optional<KitTexture> next_kit_texture(std::string_view name) {
  if (name == "next:ramp") return ramp();
  if (name == "next:solid") return solid();
  if (name == "next:tri") return tri();
  if (name == "next:disc") return disc();
  if (name == "next:glow") return glow();
  return std::nullopt;
}

}  // namespace ui::frontend
