// What a window overlay draws again over its own last frame: whether its
// picture owes nothing to what lies beneath, and the rectangle around what
// changed.
#include "engine/render/overlay_damage.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace eng::render {
namespace {

// A quad of two triangles (the order the UI's quads come in), in its own batch.
void quad(Overlay& o, glm::vec2 a, glm::vec2 b, glm::vec4 color, ImageId tex = {}, MaterialId material = {},
          std::optional<glm::ivec4> scissor = {}) {
  const auto first = static_cast<std::uint32_t>(o.vertices.size());
  const OverlayVertex v[4] = {
      {a, {0, 0}, color}, {{b.x, a.y}, {1, 0}, color}, {b, {1, 1}, color}, {{a.x, b.y}, {0, 1}, color}};
  for (int i : {0, 1, 2, 0, 2, 3}) o.vertices.push_back(v[i]);
  o.batches.push_back({first, 6, tex, material, scissor});
}

// A loading card of 320 x 180: an opaque backdrop, a picture, a bar.
Overlay card(float bar) {
  Overlay o;
  quad(o, {0, 0}, {320, 180}, {0.02f, 0.02f, 0.03f, 1});
  quad(o, {20, 20}, {300, 140}, {1, 1, 1, 0.5f}, ImageId{7});
  quad(o, {20, 160}, {20 + bar, 166}, {1, 0.5f, 0, 1});
  return o;
}

const std::function<bool(ImageId)> kNoneLive = [](ImageId) { return false; };

TEST(OverlayDamage, AnOverlayCoversItsTargetByAClearOrAnOpaquePlainQuadFirst) {
  const glm::uvec2 size{320, 180};
  struct Case {
    const char* what;
    Overlay overlay;
    bool covers;
  };
  Overlay cleared;
  cleared.clear_color = glm::vec4(0, 0, 0, 1);
  quad(cleared, {10, 10}, {20, 20}, {1, 1, 1, 0.5f});
  Overlay translucent;
  quad(translucent, {0, 0}, {320, 180}, {0, 0, 0, 0.9f});
  Overlay textured;
  quad(textured, {0, 0}, {320, 180}, {1, 1, 1, 1}, ImageId{3});
  Overlay short_of_edge;
  quad(short_of_edge, {0, 0}, {319, 180}, {0, 0, 0, 1});
  Overlay scissored;
  quad(scissored, {0, 0}, {320, 180}, {0, 0, 0, 1}, {}, {}, glm::ivec4(0, 0, 100, 100));
  Overlay twice_one_half;  // both triangles over the same half
  for (const glm::vec2& p : {glm::vec2(0, 0), glm::vec2(320, 0), glm::vec2(320, 180)})
    twice_one_half.vertices.push_back({p, {0, 0}, {0, 0, 0, 1}});
  for (const glm::vec2& p : {glm::vec2(0, 0), glm::vec2(320, 180), glm::vec2(320, 0)})
    twice_one_half.vertices.push_back({p, {0, 0}, {0, 0, 0, 1}});
  twice_one_half.batches.push_back({0, 6, {}, {}, {}});
  Overlay larger;
  quad(larger, {-4, -4}, {330, 190}, {0, 0, 0, 1});
  Overlay opaque_texture;  // the menus' fills sample a white picture
  quad(opaque_texture, {0, 0}, {320, 180}, {0, 0, 0, 1}, ImageId{4});
  const Case cases[] = {
      {"a clear colour", cleared, true},
      {"the card's opaque backdrop first", card(10), true},
      {"a backdrop over the target, larger", larger, true},
      {"a translucent backdrop", translucent, false},
      {"a backdrop textured by a picture that may show through", textured, false},
      {"a backdrop textured by an opaque picture", opaque_texture, true},
      {"a backdrop a pixel short", short_of_edge, false},
      {"a scissored backdrop", scissored, false},
      {"two triangles over one half", twice_one_half, false},
      {"nothing", Overlay{}, false},
  };
  const auto opaque = [](ImageId id) { return id == ImageId{4}; };
  for (const Case& c : cases) EXPECT_EQ(overlay_covers(c.overlay, size, opaque), c.covers) << c.what;
}

TEST(OverlayDamage, ASmallImageWithFullAlphaIsOpaque) {
  struct Case {
    const char* what;
    Image image;
    bool opaque;
  };
  Image see_through = Image::solid(4, 4, {255, 255, 255, 255});
  see_through.data[7] = 254;
  Image bordered = Image::solid(4, 4, {255, 255, 255, 255});
  bordered.sampler.address_v = AddressMode::ClampToBorder;
  const Case cases[] = {
      {"white, whole alpha", Image::solid(4, 4, {255, 255, 255, 255}), true},
      {"black, whole alpha, BGRA", Image::solid(4, 4, {0, 0, 0, 255}, ImageFormat::Bgra8Unorm), true},
      {"one texel short of whole", see_through, false},
      {"a border colour in reach", bordered, false},
      {"one channel, no alpha to tell", Image::solid(4, 4, {255, 255, 255, 255}, ImageFormat::R8Unorm), false},
      {"larger than is looked through", Image::solid(256, 128, {255, 255, 255, 255}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(image_opaque(c.image), c.opaque) << c.what;
}

TEST(OverlayDamage, OnlyWhatChangedIsDrawnAgain) {
  const glm::uvec2 size{320, 180};
  // The bar grows from 100 to 140 pixels: its old and new triangles, a pixel around.
  const auto grown = overlay_damage(card(100), card(140), size, kNoneLive);
  ASSERT_TRUE(grown);
  EXPECT_EQ(*grown, glm::ivec4(19, 159, 142, 8));
  // The same card: nothing.
  const auto same = overlay_damage(card(100), card(100), size, kNoneLive);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->z, 0);
  // A picture whose texture changed (a new id): its whole quad.
  Overlay retextured = card(100);
  retextured.batches[1].texture = ImageId{8};
  EXPECT_EQ(overlay_damage(card(100), retextured, size, kNoneLive), glm::ivec4(19, 19, 282, 122));
  // A texture that changes under its id (a render target): drawn each frame.
  const auto live = [](ImageId id) { return id == ImageId{7}; };
  EXPECT_EQ(overlay_damage(card(100), card(100), size, live), glm::ivec4(19, 19, 282, 122));
  // A custom material: its block may have changed.
  Overlay with_material = card(100);
  with_material.batches[2].material = MaterialId{5};
  Overlay with_material_again = with_material;
  EXPECT_EQ(overlay_damage(with_material, with_material_again, size, kNoneLive), glm::ivec4(19, 159, 102, 8));
  // Off the target: nothing to draw; a position not a number: everything.
  Overlay moved_off = card(100), moved_further = card(100);
  for (int k = 12; k < 18; ++k) moved_off.vertices[k].position += glm::vec2(1000, 0);
  for (int k = 12; k < 18; ++k) moved_further.vertices[k].position += glm::vec2(1200, 0);
  const auto off = overlay_damage(moved_off, moved_further, size, kNoneLive);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->z, 0);
  Overlay broken = card(100);
  broken.vertices[12].position.x = std::nanf("");
  EXPECT_EQ(overlay_damage(card(100), broken, size, kNoneLive), glm::ivec4(0, 0, 320, 180));
}

TEST(OverlayDamage, OverlaysNotComparableTriangleForTriangleAreDrawnWhole) {
  const glm::uvec2 size{320, 180};
  Overlay more = card(100);
  quad(more, {0, 0}, {4, 4}, {1, 1, 1, 1});
  Overlay cleared = card(100);
  cleared.clear_color = glm::vec4(0, 0, 0, 1);
  Overlay scissored = card(100);
  scissored.batches[2].scissor = glm::ivec4(0, 0, 50, 50);
  Overlay regrouped = card(100);
  regrouped.batches[1].vertex_count = 3;
  regrouped.batches[2].first_vertex = 9;
  for (const Overlay* o : {&more, &cleared, &scissored, &regrouped})
    EXPECT_FALSE(overlay_damage(card(100), *o, size, kNoneLive));
}

}  // namespace
}  // namespace eng::render
