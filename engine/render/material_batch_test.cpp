// Standard materials differing only in their values draw as one batch: their
// draws share binds, multi-draws and instanced calls, and each draw still
// shows its own material's values (read from the table by the entry its
// record names), through changes, destruction and reuse of entries.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, TenThousandMaterialsOfOneShaderBatchIntoFewDraws) {
  constexpr int kMaterials = 10000;
  ImageId t = target(64, 64);
  const MeshId small = *r().create_mesh(Mesh::quad(1, 1));
  const ImageId grey = *r().create_image(Image::solid(1, 1, {255, 255, 255, 255}, ImageFormat::Rgba8Unorm));
  const float per_unit = 64 / (2 * 8.0f * std::tan(0.7853982f / 2));
  const auto px = [&](glm::vec2 at) {
    return glm::uvec2(std::uint32_t(32 + at.x * per_unit), std::uint32_t(32 - at.y * per_unit));
  };
  // Four quads in front at known places, the rest behind them in a grid
  // filling the view (all drawn, most hidden by depth).
  const glm::vec2 front[4] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, 1.5f}};
  // Full or no channels, which the sRGB target stores as they are.
  const auto colour_of = [](int i) {
    const int k = i % 7 + 1;
    return glm::vec4(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1), 1);
  };
  struct Case {
    const char* what;
    int images;  // 0: none; 2: every other material through an image of its own
    std::uint32_t draws;
  };
  for (const Case& c : {Case{"no images", 0, 1}, Case{"two images", 2, 2}}) {
    std::vector<MaterialId> materials;
    for (int i = 0; i < kMaterials; ++i) {
      StandardMaterialDesc d;
      d.params.base_color = colour_of(i);
      d.params.unlit = true;
      if (c.images == 2 && i % 2 == 1) d.base_color_texture = grey;
      materials.push_back(material(d));
    }
    Frame f;
    f.cameras.push_back(camera(t, 8.0f));
    for (int i = 0; i < kMaterials; ++i) {
      const glm::vec3 at = i < 4 ? glm::vec3(front[i], 0)
                                 : glm::vec3(float(i % 100) * 0.08f - 4, float(i / 100) * 0.08f - 4, -1);
      f.draws.push_back(draw(small, materials[std::size_t(i)], glm::translate(glm::mat4(1), at)));
    }
    Image img = render(f, t);
    EXPECT_EQ(r().stats().instances, std::uint32_t(kMaterials)) << c.what;
    EXPECT_EQ(r().stats().draws, c.draws) << c.what;
    EXPECT_EQ(r().stats().draw_commands, c.draws) << c.what;
    for (int i = 0; i < 4; ++i) {
      const glm::uvec2 p = px(front[i]);
      expect_rgb(img, p.x, p.y, glm::ivec3(glm::vec3(colour_of(i)) * 255.0f), 2, c.what);
    }
    // A material's new values show in its draws, which stay in the batch.
    StandardMaterialDesc blue;
    blue.params.base_color = {0, 0, 1, 1};
    blue.params.unlit = true;
    ASSERT_TRUE(r().update_material(materials[0], blue));
    // A destroyed material's entry goes to the next one made, which its draw then shows.
    r().destroy_material(materials[1]);
    StandardMaterialDesc white;
    white.params.unlit = true;
    materials[1] = material(white);
    f.draws[1].material = materials[1];
    img = render(f, t);
    EXPECT_EQ(r().stats().draws, c.draws) << c.what;
    const glm::uvec2 p0 = px(front[0]), p1 = px(front[1]), p2 = px(front[2]);
    expect_rgb(img, p0.x, p0.y, {0, 0, 255}, 2, c.what);
    expect_rgb(img, p1.x, p1.y, {255, 255, 255}, 2, c.what);
    expect_rgb(img, p2.x, p2.y, glm::ivec3(glm::vec3(colour_of(2)) * 255.0f), 2, c.what);
    for (MaterialId m : materials) r().destroy_material(m);
  }
  r().destroy_image(grey);
  r().destroy_mesh(small);
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
