// The UI drawn through an app offscreen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/hierarchy.hpp"
#include "engine/ui/plugin.hpp"

namespace eng {
namespace {

constexpr std::uint32_t kSize = 64;

// Runs the transform, render and UI plugins against a 64 x 64 image as the default target, so no
// window is needed and node pixels match image pixels. The target clears to opaque black, which is
// what the tests expect wherever nothing is drawn.
class UiRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<TransformPlugin>();
    RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    app.add_plugin<UiPlugin>();
    // Needs RenderAssets, so it comes after the plugins have been added.
    target = w().resource_mut<RenderAssets>().add_render_target({kSize, kSize});
    w().insert_resource(UiDefaultTarget{target, {kSize, kSize}, glm::vec4(0, 0, 0, 1)});
  }
  // Fails any test whose frames raised validation errors, even if its pixels were right.
  void TearDown() override { EXPECT_EQ(w().resource<const RenderStats>().validation_errors, 0u); }
  World& w() { return app.world(); }
  // Runs one update and reads the target back. Render errors become test failures; a failed
  // read-back is reported too and gives an empty image.
  Image frame() {
    app.update();
    for (const RenderError& e : w().read<RenderError>()) ADD_FAILURE() << e.message;
    auto img = read_render_target(w(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }
  static glm::ivec4 px(const Image& img, std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel, row by row: pixel (5, 2) of a 64 pixel wide image starts at byte (2 *
    // 64 + 5) * 4 = 532.
    const std::uint8_t* p = &img.data[(y * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static Node box(float x, float y, float wd, float ht) {
    Node n;
    n.position_type = PositionType::Absolute;
    n.left = Val::px(x);
    n.top = Val::px(y);
    n.width = Val::px(wd);
    n.height = Val::px(ht);
    return n;
  }
  App app;
  ImageId target;
};

TEST_F(UiRenderTest, NodesDrawInStackingOrderWithTheirTint) {
  w().spawn(box(0, 0, 40, 40), BackgroundColor{{1, 0, 0, 1}});
  const Entity green = w().spawn(box(20, 20, 40, 40), BackgroundColor{{0, 1, 0, 1}});
  w().spawn(box(30, 0, 10, 10), BackgroundColor{{0, 0, 1, 0.5f}});
  Image img = frame();
  EXPECT_EQ(px(img, 5, 5), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(px(img, 30, 30), glm::ivec4(0, 255, 0, 255));  // the later node lies on top
  EXPECT_EQ(px(img, 50, 50), glm::ivec4(0, 255, 0, 255));
  const glm::ivec4 mix = px(img, 35, 5);  // half blue over red, blended in linear light
  // Linear 0.5 encodes to about 0.735 in sRGB, which is 188 of 255; blending the encoded bytes
  // would give about 128.
  EXPECT_NEAR(mix.r, 188, 2);
  EXPECT_NEAR(mix.b, 188, 2);
  // A global z-index below the others sends the green node under the red one.
  w().insert(green, GlobalZIndex{-1});
  img = frame();
  // Both nodes cover (30, 30), so red here shows that the order was reversed.
  EXPECT_EQ(px(img, 30, 30), glm::ivec4(255, 0, 0, 255));
  // Hidden nodes are not drawn.
  *w().get_mut<Visibility>(green) = Visibility::Hidden;
  img = frame();
  // Only the green node covered (50, 50), so the clear colour is back.
  EXPECT_EQ(px(img, 50, 50), glm::ivec4(0, 0, 0, 255));
}

TEST_F(UiRenderTest, ImageNodesTurnAboutTheirCentre) {
  Image white = Image::solid(2, 2, {255, 255, 255, 255});
  const ImageId image = w().resource_mut<UiImages>().add(w().resource_mut<RenderAssets>(), "white", white);
  EXPECT_EQ(w().resource<const UiImages>().find("white")->image, image);
  // The bar covers x 12 to 52 and y 30 to 34, with its centre at (32, 32). A quarter turn makes it
  // cover x 30 to 34 and y 12 to 52.
  const Entity bar = w().spawn(box(12, 30, 40, 4), ImageNode{image, {1, 1, 0, 1}, std::nullopt});
  Image img = frame();
  EXPECT_EQ(px(img, 14, 31), glm::ivec4(255, 255, 0, 255));
  EXPECT_EQ(px(img, 31, 14), glm::ivec4(0, 0, 0, 255));
  w().get_mut<UiTransform>(bar)->rotation = 3.14159265f / 2;
  img = frame();
  EXPECT_EQ(px(img, 14, 31), glm::ivec4(0, 0, 0, 255));
  EXPECT_EQ(px(img, 31, 14), glm::ivec4(255, 255, 0, 255));
  // The far end of the turned bar: a turn about a corner instead of the centre would not cover
  // both this pixel and (31, 14).
  EXPECT_EQ(px(img, 31, 48), glm::ivec4(255, 255, 0, 255));
}

TEST_F(UiRenderTest, ClippingNodesScissorTheirChildren) {
  Node clip = box(8, 8, 20, 20);
  clip.overflow = Overflow::Clip;
  clip.border = UiRect::all(Val::px(2));
  const Entity parent = w().spawn(clip);
  // The child is placed inside the parent's padding box, so it starts at (10, 10) and would reach
  // (60, 60); the clip ends it at (26, 26).
  w().spawn(box(0, 0, 50, 50), BackgroundColor{{1, 0, 0, 1}}, ChildOf{parent});
  const Image img = frame();
  EXPECT_EQ(px(img, 15, 15), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(px(img, 9, 15), glm::ivec4(0, 0, 0, 255));   // inside the border: clipped
  EXPECT_EQ(px(img, 40, 40), glm::ivec4(0, 0, 0, 255));  // beyond the parent
}

TEST_F(UiRenderTest, TextIsDrawnAtItsMeasuredWidthWithAShadow) {
  // Width and height stay automatic, so the text's measured size decides the box.
  Node n;
  n.position_type = PositionType::Absolute;
  n.left = Val::px(4);
  n.top = Val::px(10);
  const Entity e = w().spawn(n, Text{"Wide"}, TextFont{FontId{}, 20, 700}, TextColor{{1, 1, 1, 1}});
  Image img = frame();
  // Must use the same font, size and weight as the node's TextFont for the widths to be
  // comparable.
  const float measured = w().resource_mut<UiFonts>().measure("Wide", FontId{}, 20, 700).x;
  ASSERT_GT(measured, 20);
  EXPECT_FLOAT_EQ(w().get<const ComputedNode>(e)->size.x, measured);
  // Finds the leftmost and rightmost columns with bright ink. The outer loop runs over x, so first
  // is set once and last ends on the rightmost column.
  int first = -1, last = -1;
  for (std::uint32_t x = 0; x < kSize; ++x)
    for (std::uint32_t y = 0; y < kSize; ++y)
      if (px(img, x, y).r > 128) {
        if (first < 0) first = int(x);
        last = int(x);
      }
  ASSERT_GE(first, 0) << "no text drawn";
  // The node starts at x = 4; up to two more pixels are allowed for the first glyph's side
  // bearing.
  EXPECT_GE(first, 4);
  EXPECT_LE(first, 6);
  // The ink ends within a pixel or two of the advance (the last glyph's side bearing).
  EXPECT_NEAR(float(last + 1), 4 + measured, 2.5f);

  w().insert(e, TextShadow{{3, 3}, {1, 0, 0, 1}});
  img = frame();
  int red = 0;
  for (std::uint32_t x = 0; x < kSize; ++x)
    for (std::uint32_t y = 0; y < kSize; ++y) {
      const glm::ivec4 p = px(img, x, y);
      // White text has a high green value too, so high red with low green picks out the shadow
      // alone.
      red += p.r > 200 && p.g < 60;
    }
  EXPECT_GT(red, 10);
}

TEST_F(UiRenderTest, RenderTargetsShowInImagesAndUiTreesDrawIntoThem) {
  auto& assets = w().resource_mut<RenderAssets>();
  const ImageId screen = w().resource_mut<UiImages>().add_render_target(assets, "screen", {16, 16});
  // A camera fills it with blue; an image node shows it.
  Camera cam;
  cam.target = RenderTarget::to_image(screen);
  cam.clear_color = ClearColorConfig::custom({0, 0, 1, 1});
  // The scene has nothing for this camera to draw, so the image shows just its blue clear colour.
  w().spawn(cam, Transform::from_xyz(0, 0, 5));
  w().spawn(box(0, 0, 32, 32), ImageNode{screen, {1, 1, 1, 1}, std::nullopt});
  // A UI tree of its own draws into a second target, shown beside it.
  const ImageId panel = w().resource_mut<UiImages>().add_render_target(assets, "panel", {8, 8});
  Node root;
  // The percentages refer to the root's own 8 x 8 target, so the yellow background fills the whole
  // panel.
  root.width = Val::percent(100);
  root.height = Val::percent(100);
  w().spawn(root, BackgroundColor{{1, 1, 0, 1}}, UiTargetImage{panel, {8, 8}});
  w().spawn(box(32, 32, 32, 32), ImageNode{panel, {1, 1, 1, 1}, std::nullopt});
  app.update();  // the targets are drawn before the frame that samples them
  const Image img = frame();
  EXPECT_EQ(px(img, 10, 10), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(px(img, 40, 40), glm::ivec4(255, 255, 0, 255));
}

TEST_F(UiRenderTest, UiMaterialsShadeWithTheirOwnShaderUniformsAndTexture) {
  auto& assets = w().resource_mut<RenderAssets>();
  assets.add_shader("embedded://test/ui_tint.frag", R"glsl(#version 460
// Test UI material: its texture times a colour from its uniform block.
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 0) uniform Params { vec4 color; } params;
layout(set = 1, binding = 1) uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * params.color * v_color; }
)glsl");
  UiMaterial m;
  m.fragment_shader = "embedded://test/ui_tint.frag";
  const glm::vec4 color{0, 1, 1, 1};
  m.uniform_data.resize(sizeof color);
  std::memcpy(m.uniform_data.data(), &color, sizeof color);
  // Magenta texture times cyan uniform leaves blue. The texture alone would give magenta and the
  // uniform alone cyan, so the expected pixel proves that both reached the shader.
  m.texture = assets.add_image(Image::solid(1, 1, {255, 0, 255, 255}));
  const MaterialId material = add_ui_material(assets, m);
  w().spawn(box(0, 0, 16, 16), UiMaterialNode{material});
  const Image img = frame();
  EXPECT_EQ(px(img, 8, 8), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(px(img, 30, 30), glm::ivec4(0, 0, 0, 255));
}

TEST_F(UiRenderTest, AdditiveUiMaterialsAddToWhatIsBeneath) {
  auto& assets = w().resource_mut<RenderAssets>();
  // Green with alpha 0: straight alpha would leave the red beneath untouched.
  assets.add_shader("embedded://test/ui_green.frag", R"glsl(#version 460
// Test UI material: a constant green of zero alpha.
#include "embedded://eng/render/overlay_io.glsl"
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(0, 1, 0, 0); }
)glsl");
  w().spawn(box(0, 0, 64, 64), BackgroundColor{{1, 0, 0, 1}});
  // The additive material covers the left half of the top 32 rows and the straight-alpha one the
  // right half. ZIndex 1 puts both above the red node.
  for (const bool additive : {true, false}) {
    UiMaterial m;
    m.fragment_shader = "embedded://test/ui_green.frag";
    m.texture = assets.add_image(Image::solid(1, 1, {255, 255, 255, 255}));
    m.additive = additive;
    w().spawn(box(additive ? 0 : 32, 0, 32, 32), UiMaterialNode{add_ui_material(assets, m)}, ZIndex{1});
  }
  const Image img = frame();
  EXPECT_EQ(px(img, 8, 8), glm::ivec4(255, 255, 0, 255));  // added, the target's alpha kept
  EXPECT_EQ(px(img, 40, 8), glm::ivec4(255, 0, 0, 255));   // straight alpha 0 adds nothing
  // Below both material nodes the red background is unchanged.
  EXPECT_EQ(px(img, 8, 40), glm::ivec4(255, 0, 0, 255));
}

TEST_F(UiRenderTest, SpritesAndTheImmediateDrawList) {
  // With the camera at the origin, the world's origin lies at (32, 32) in the target. The sprite's
  // centre is therefore at (22, 22), and it covers 17 to 27 on both axes.
  w().spawn(Camera2d{}, Transform::from_xyz(0, 0, 0));
  Sprite s;
  s.color = {1, 0, 0, 1};
  s.custom_size = glm::vec2(10, 10);
  w().spawn(s, Transform::from_xyz(-10, 10, 0));  // left of and above the centre
  UiQuad q;
  q.position = {40, 40};
  q.size = {8, 8};
  q.color = {0, 1, 0, 1};
  // The quad is in target pixels with y down, unaffected by the camera: it covers 40 to 48 on both
  // axes.
  w().resource_mut<UiDrawList>().push(q);
  Image img = frame();
  EXPECT_EQ(px(img, 22, 22), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(px(img, 44, 44), glm::ivec4(0, 255, 0, 255));
  // The list holds one frame.
  img = frame();
  // Nothing was pushed for this second frame, so the clear colour shows where the quad was.
  EXPECT_EQ(px(img, 44, 44), glm::ivec4(0, 0, 0, 255));
}

}  // namespace
}  // namespace eng
