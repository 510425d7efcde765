// The pictures the sprite-sheet HUD carries: each sheet holds a drawn
// sprite in every manifest rectangle and nothing outside the rectangles
// shrunk by 6 pixels, the frame's map area and the crosshair's middle stay
// clear, the icons are drawn inside their edges, and the PNG bytes decode
// to the painted pixels.
#include "game/ui/hud/modern/art.hpp"

#include <gtest/gtest.h>

#include "engine/render/image.hpp"
#include "game/ui/hud/modern/sprites.hpp"

namespace ui::hud::modern {
namespace {

std::uint8_t alpha_at(const HudPicture& p, std::uint32_t x, std::uint32_t y) {
  return p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3];
}

struct PixelRect {
  std::uint32_t x, y, w, h;
};
PixelRect rect_of(const HudSprite& s) {
  return {static_cast<std::uint32_t>(std::lround(s.uv[0] * 1254)), static_cast<std::uint32_t>(std::lround(s.uv[1] * 1254)),
          static_cast<std::uint32_t>(s.size[0]), static_cast<std::uint32_t>(s.size[1])};
}

TEST(HudArt, TheKeysAndTheirSizes) {
  const auto keys = hud_embedded_image_keys();
  ASSERT_EQ(keys.size(), 15u);
  for (std::string_view key : keys) {
    SCOPED_TRACE(std::string(key));
    EXPECT_TRUE(hud_embedded_image_known(key));
    const bool sheet = key.starts_with("hudm:");
    EXPECT_TRUE(sheet || key.starts_with("oh:") || key.starts_with("ks:"));
    if (sheet) continue;  // the sheets below
    const auto picture = hud_embedded_picture(key);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 256u);
    EXPECT_EQ(picture->height, 256u);
    // Drawn, and clear along the edges.
    std::size_t drawn = 0;
    for (std::uint32_t y = 0; y < 256; ++y)
      for (std::uint32_t x = 0; x < 256; ++x) {
        const std::uint8_t a = alpha_at(*picture, x, y);
        drawn += a > 0;
        if (x < 8 || y < 8 || x >= 248 || y >= 248) {
          ASSERT_EQ(a, 0) << x << "," << y;
        }
      }
    EXPECT_GT(drawn, 256u * 256 / 10);
  }
  for (const char* other : {"KS:UAV", "ks:", "hudm:other", "oh:frag2", ""}) {
    EXPECT_FALSE(hud_embedded_image_known(other)) << other;
    EXPECT_FALSE(hud_embedded_picture(other)) << other;
    EXPECT_FALSE(hud_embedded_image(other)) << other;
  }
}

TEST(HudArt, EverySpriteIsDrawnInsideItsRectangle) {
  for (std::string_view key : {"hudm:elements", "hudm:glyphs"}) {
    SCOPED_TRACE(std::string(key));
    const auto sheet = hud_embedded_picture(key);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->width, 1254u);
    ASSERT_EQ(sheet->height, 1254u);
    std::vector<bool> core(std::size_t(1254) * 1254, false);
    std::size_t sprites = 0;
    for (const auto& [name, s] : hud_sprites()) {
      if (s.image != key) continue;
      ++sprites;
      const PixelRect r = rect_of(s);
      std::size_t drawn = 0;
      for (std::uint32_t y = r.y + 6; y < r.y + r.h - 6; ++y)
        for (std::uint32_t x = r.x + 6; x < r.x + r.w - 6; ++x) {
          core[std::size_t(y) * 1254 + x] = true;
          drawn += alpha_at(*sheet, x, y) > 0;
        }
      EXPECT_GT(drawn, (r.w - 12) * (r.h - 12) / 20) << name;
    }
    EXPECT_EQ(sprites, 16u);
    // Nothing outside the shrunk rectangles, so no sprite reaches into its neighbour's cut.
    std::size_t stray = 0;
    for (std::size_t i = 0; i < core.size(); ++i)
      if (!core[i] && sheet->rgba[i * 4 + 3] != 0) ++stray;
    EXPECT_EQ(stray, 0u);
  }
}

TEST(HudArt, TheFramesLeaveTheirMiddlesClear) {
  const auto sheet = hud_embedded_picture("hudm:elements");
  ASSERT_TRUE(sheet);
  for (const char* name : {"minimap_frame", "crosshair", "hit_marker"}) {
    const PixelRect r = rect_of(hud_sprites().at(name));
    // A middle square a tenth of the sprite wide.
    for (std::uint32_t y = r.y + r.h * 9 / 20; y < r.y + r.h * 11 / 20; ++y)
      for (std::uint32_t x = r.x + r.w * 9 / 20; x < r.x + r.w * 11 / 20; ++x)
        ASSERT_EQ(alpha_at(*sheet, x, y), 0) << name << " at " << x << "," << y;
  }
  // The minimap's map area (the frame's rectangle less 8 pixels a side, and less its corner brackets) is clear.
  const PixelRect m = rect_of(hud_sprites().at("minimap_frame"));
  std::size_t clear = 0, total = 0;
  for (std::uint32_t y = m.y + 14; y < m.y + m.h - 14; ++y)
    for (std::uint32_t x = m.x + 14; x < m.x + m.w - 14; ++x) {
      ++total;
      clear += alpha_at(*sheet, x, y) == 0;
    }
  EXPECT_GT(clear, total * 95 / 100);
}

TEST(HudArt, ThePngBytesDecodeToThePaintedPixels) {
  for (std::string_view key : {"hudm:glyphs", "ks:uav"}) {
    const auto bytes = hud_embedded_image(key);
    ASSERT_TRUE(bytes) << key;
    auto decoded = eng::decode_png(*bytes);
    ASSERT_TRUE(decoded) << key;
    const auto painted = hud_embedded_picture(key);
    EXPECT_EQ(decoded->width, painted->width);
    EXPECT_EQ(decoded->height, painted->height);
    EXPECT_TRUE(decoded->data == painted->rgba) << key;
    // The same bytes on a second call: encoded once.
    EXPECT_EQ(hud_embedded_image(key)->data(), bytes->data());
  }
}

}  // namespace
}  // namespace ui::hud::modern
