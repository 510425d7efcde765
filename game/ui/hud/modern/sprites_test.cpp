/*
 * Checks the built-in sprite table, the parser's handling of damaged manifests, and the layout of
 * glyph numbers. The first part pins values of the real manifest, so changed artwork needs new
 * numbers here. The parser cases use small texts of their own, and the number cases compare
 * recorded images with widths taken from the glyph run.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/hud/modern/sprites.hpp"

#include <gtest/gtest.h>

#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud::modern {
namespace {

using ui::hud::testing_support::PanelFixture;

TEST(HudSprites, BuiltInManifest) {
  const HudSpriteTable& t = hud_sprites();
  EXPECT_EQ(t.size(), 32u);
  const HudSprite& ammo = t.at("ammo_counter_panel");
  EXPECT_EQ(ammo.image, "hudm:elements");
  EXPECT_EQ(ammo.size, (std::array<float, 2>{257, 84}));
  // The u range is the sprite's 257 pixels over the sheet's width and the v range its 84 over the
  // height, so size and uv must be updated together.
  const std::array<float, 4> uv{0.03110048f, 0.34848485f, 0.23604466f, 0.41547049f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ammo.uv[i], uv[i], 1e-7f) << i;
  EXPECT_EQ(t.at("multiply").image, "hudm:glyphs");
  EXPECT_FLOAT_EQ(hud_sprite_height_for_width(hud_sprites(), "compass_rail", 150), 28.125f);
  // An unknown name gives the width back, which amounts to a square.
  EXPECT_FLOAT_EQ(hud_sprite_height_for_width(hud_sprites(), "no_such_sprite", 150), 150);
  // Every glyph of the glyph table has its sprite.
  for (char32_t c : std::u32string(U"0123456789+-./:x")) EXPECT_TRUE(t.contains(std::string(hud_glyph_for_char(c)->sprite)));
}

TEST(HudSprites, ManifestsWithBadParts) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> sprites;
  };
  const std::string good = R"("ok": {"rect": [10, 20, 30, 40]})";
  const std::vector<Case> cases = {
      {"not JSON", "{\"sheets\": ", {}},
      {"no sheets", "{}", {}},
      {"sheet without sprites", R"({"sheets": {"hud_elements": {"size": [100, 100]}}})", {}},
      {"size of one number", R"({"sheets": {"hud_elements": {"size": [100], "sprites": {)" + good + "}}}}", {}},
      {"size not numbers", R"({"sheets": {"hud_elements": {"size": ["a", 1], "sprites": {)" + good + "}}}}", {}},
      {"three-number rect", R"({"sheets": {"hud_elements": {"size": [100, 100], "sprites": {"bad": {"rect": [1, 2, 3]}, )" + good + "}}}}",
       {"ok"}},
      {"text in the rect dropped", R"({"sheets": {"hud_elements": {"size": [100, 100], "sprites": {"mixed": {"rect": [1, "x", 2, 3, 4]}}}}})",
       {"mixed"}},
      {"unknown sheet ignored", R"({"sheets": {"other": {"size": [100, 100], "sprites": {)" + good + "}}}}", {}},
  };
  for (const Case& c : cases) {
    const HudSpriteTable t = hud_sprite_table_from(c.text);
    std::vector<std::string> names;
    for (const auto& [n, s] : t) names.push_back(n);
    // The table is unordered, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.sprites) << c.name;
  }
  const HudSpriteTable t = hud_sprite_table_from(
      R"({"sheets": {"numeric_glyphs": {"size": [200, 100], "sprites": {"flip": {"rect": [50, 50, -20, 10]}}}}})");
  ASSERT_TRUE(t.contains("flip"));
  EXPECT_EQ(t.at("flip").image, "hudm:glyphs");
  // u runs from (50 - 20) / 200 = 0.15 to 50 / 200 = 0.25, and v from 50 / 100 to 60 / 100.
  EXPECT_EQ(t.at("flip").uv, (std::array<float, 4>{0.15f, 0.5f, 0.25f, 0.6f}));  // min and max per axis
}

TEST(HudSprites, GlyphRunAndNumbers) {
  // The space and the letters "a" and "b" have no glyph, which leaves three of the six characters.
  const auto run = hud_glyph_run(hud_sprites(), "x12 ab", 10);
  ASSERT_EQ(run.size(), 3u);
  EXPECT_EQ(run[0].sprite, "multiply");
  EXPECT_FLOAT_EQ(run[0].offset, 2.0f);
  EXPECT_FLOAT_EQ(run[0].height, 6.2f);
  EXPECT_FLOAT_EQ(run[0].width, 6.2f);  // the multiply sprite is square
  EXPECT_EQ(run[1].sprite, "1");
  EXPECT_FLOAT_EQ(run[1].offset, 0);
  EXPECT_FLOAT_EQ(run[1].height, 10);
  // The "1" sprite is 81 by 224 pixels, so a full line height of 10 makes it about 3.6 wide.
  EXPECT_FLOAT_EQ(run[1].width, 10 * 81.0f / 224.0f);
  EXPECT_EQ(run[2].sprite, "2");

  const float total = run[1].width + run[2].width + 0.6f;  // "12": two glyphs, one gap of 0.06 x 10
  struct Case {
    float anchor, first_left;
  };
  for (const Case& c : std::vector<Case>{{0, 100}, {0.5f, 100 - total / 2}, {1, 100 - total}}) {
    PanelFixture fx;
    ui::hud::HudPainter painter = fx.painter();
    hud_draw_glyph_number(painter, hud_sprites(), "12", 100, 50, 10, 1, 1, c.anchor, {1, 1, 1, 1});
    const auto images = fx.images_named("hudm:glyphs");
    ASSERT_EQ(images.size(), 2u) << c.anchor;
    EXPECT_NEAR(images[0].x, c.first_left, 1e-4f) << c.anchor;
    // The right end of the last glyph shows that the run spans exactly `total`, with no gap added
    // after it.
    EXPECT_NEAR(images[1].x + images[1].w, c.first_left + total, 1e-4f) << c.anchor;
  }
  PanelFixture fx;
  ui::hud::HudPainter painter = fx.painter();
  hud_draw_glyph_number(painter, hud_sprites(), "abc", 100, 50, 10, 1, 1, 0, {1, 1, 1, 1});
  hud_draw_glyph_number(painter, hud_sprites(), "", 100, 50, 10, 1, 1, 0, {1, 1, 1, 1});
  // A text without any known glyph and an empty text both give an empty run and push nothing.
  EXPECT_TRUE(fx.items.empty());
  // Keys must match exactly, upper and lower case included.
  EXPECT_FALSE(hud_embedded_image("KS:UAV"));
}

}  // namespace
}  // namespace ui::hud::modern
