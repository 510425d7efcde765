// Meshes placed in shared buffers and drawn as multi-draws, material
// changes made while a frame is in flight, and the reuse of freed mesh
// space, all checked by the pixels drawn.
#include <cmath>
#include <cstring>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

class SharedMeshRender : public RendererTest {
 protected:
  static constexpr glm::ivec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};
  // Pixel of world point (x, y) on the z = 0 plane, for camera(t, distance) on a size x size target.
  static glm::uvec2 px(float x, float y, float distance, std::uint32_t size) {
    const float per_unit = float(size) / (2 * distance * std::tan(0.7853982f / 2));
    return {std::uint32_t(float(size) / 2 + x * per_unit), std::uint32_t(float(size) / 2 - y * per_unit)};
  }
};

// A quad stored three ways: 16-bit indices, 32-bit indices, no indices.
Mesh quad_stored(float w, float h, int how) {
  Mesh m = Mesh::quad(w, h);
  if (how == 1) {
    m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  } else if (how == 2) {
    Mesh flat;
    for (int i : {0, 1, 2, 0, 2, 3}) {
      flat.positions.push_back(m.positions[i]);
      flat.normals.push_back(m.normals[i]);
      flat.uv0.push_back(m.uv0[i]);
    }
    m = flat;
  }
  return m;
}

TEST_F(SharedMeshRender, DistinctMeshesDrawAsOneSharedMeshScaledToEach) {
  // 49 quads of different sizes, each its own mesh stored one of three ways,
  // over three materials; then the same scene with one shared quad scaled
  // to each size: the pictures are the same.
  constexpr std::uint32_t size = 128;
  constexpr float distance = 8.0f;
  ImageId t = target(size, size);
  const MaterialId colours[3] = {unlit({1, 0, 0, 1}), unlit({0, 1, 0, 1}), unlit({0, 0, 1, 1})};
  Frame distinct, shared;
  distinct.cameras.push_back(camera(t, distance));
  shared.cameras.push_back(camera(t, distance));
  std::vector<MeshId> meshes;
  for (int i = 0; i < 49; ++i) {
    const float w = 0.2f + 0.013f * float(i), h = 0.75f - 0.011f * float(i);
    meshes.push_back(*r().create_mesh(quad_stored(w, h, i % 3)));
    const glm::mat4 at = glm::translate(glm::mat4(1), glm::vec3(float(i % 7) - 3.0f, float(i / 7) - 3.0f, 0));
    const MaterialId m = colours[(i / 5) % 3];
    distinct.draws.push_back(draw(meshes.back(), m, at));
    shared.draws.push_back(draw(quad_, m, glm::scale(at, glm::vec3(w / 2, h / 2, 1))));
  }
  const Image a = render(distinct, t);
  EXPECT_EQ(r().stats().draw_commands, 49u);
  if (r().device().multi_draw) {
    EXPECT_LT(r().stats().draws, 49u / 4);
  }
  const Image b = render(shared, t);
  ASSERT_EQ(a.data.size(), b.data.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.data.size(); i += 4)
    if (std::memcmp(&a.data[i], &b.data[i], 3) != 0) ++differ;
  EXPECT_EQ(differ, 0u);
  // And the quads are there: the middle of each in its colour, the gaps black.
  const glm::ivec3 rgb[3] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 49; ++i) {
    const glm::uvec2 p = px(float(i % 7) - 3.0f, float(i / 7) - 3.0f, distance, size);
    expect_rgb(a, p.x, p.y, rgb[(i / 5) % 3], 0, "a quad's middle");
  }
  const glm::uvec2 gap = px(-2.5f, -2.5f, distance, size);
  expect_rgb(a, gap.x, gap.y, kBlack, 0, "between the quads");
  for (MeshId m : meshes) r().destroy_mesh(m);
  r().destroy_image(t);
}

TEST_F(SharedMeshRender, MaterialChangedWhileAFrameIsInFlight) {
  ImageId t = target();
  const MaterialId m = unlit({1, 0, 0, 1});
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, m));
  StandardMaterialDesc green;
  green.params.base_color = {0, 1, 0, 1};
  green.params.unlit = true;
  StandardMaterialDesc half_blue = green;
  half_blue.params.base_color = {0, 0, 1, 0.5f};
  half_blue.params.alpha_mode = AlphaMode::blend();
  StandardMaterialDesc unknown_texture = green;
  unknown_texture.base_color_texture = ImageId{999999};
  struct Step {
    const char* what;
    const StandardMaterialDesc* desc;  // null: destroyed
    bool ok;
    glm::ivec3 in_flight, next;
  };
  const Step steps[] = {
      {"a new colour", &green, true, kRed, kGreen},
      {"a new alpha mode", &half_blue, true, kGreen, to_srgb8({0, 0, 0.5f})},
      {"a failed change keeps the material whole", &unknown_texture, false, to_srgb8({0, 0, 0.5f}),
       to_srgb8({0, 0, 0.5f})},
      {"destroyed", nullptr, true, to_srgb8({0, 0, 0.5f}), kBlack},
  };
  ASSERT_TRUE(r().render(f));
  for (const Step& step : steps) {
    // The frame just rendered is in flight while the material changes.
    if (step.desc) {
      EXPECT_EQ(r().update_material(m, *step.desc).has_value(), step.ok) << step.what;
    } else {
      r().destroy_material(m);
    }
    auto in_flight = r().read_target(t);
    ASSERT_TRUE(in_flight);
    expect_rgb(*in_flight, kSize / 2, kSize / 2, step.in_flight, 2, step.what);
    ASSERT_TRUE(r().render(f));
    auto next = r().read_target(t);
    ASSERT_TRUE(next);
    expect_rgb(*next, kSize / 2, kSize / 2, step.next, 2, step.what);
    ASSERT_TRUE(r().render(f));  // in flight for the next step
  }
  r().destroy_image(t);
}

TEST_F(SharedMeshRender, MaterialWhoseImageWasDestroyedTakesANewOneWhileAFrameIsInFlight) {
  // The material's old sets point at a destroyed image: the change made
  // while a frame is in flight must not read them.
  ImageId t = target();
  const ImageId red = *r().create_image(Image::solid(2, 2, {255, 0, 0, 255}));
  StandardMaterialDesc d;
  d.params.unlit = true;
  d.base_color_texture = red;
  const MaterialId m = material(d);
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, m));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, kRed, 2, "the first image");
  r().destroy_image(red);
  Frame without = f;
  without.draws.clear();
  ASSERT_TRUE(r().render(without));  // in flight while the material changes
  const ImageId green = *r().create_image(Image::solid(2, 2, {0, 255, 0, 255}));
  d.base_color_texture = green;
  ASSERT_TRUE(r().update_material(m, d));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, kGreen, 2, "the new image");
  r().destroy_image(green);
  r().destroy_image(t);
}

// A quad of w x h whose vertex list is padded to `vertices` entries (the
// extra ones unused), so that a few such meshes fill a block.
Mesh padded_quad(float w, float h, std::size_t vertices) {
  Mesh m = Mesh::quad(w, h);
  while (m.positions.size() < vertices) {
    m.positions.push_back({0, 0, 0});
    m.normals.push_back({0, 0, 1});
    m.tangents.push_back({1, 0, 0, 1});
    m.uv0.push_back({0, 0});
    m.uv1.push_back({0, 0});
  }
  return m;
}

TEST_F(SharedMeshRender, FreedMeshSpaceIsReusedWithoutOverwritingLiveMeshes) {
  constexpr std::uint32_t size = 64;
  constexpr float distance = 4.0f;
  ImageId t = target(size, size);
  const MaterialId red = unlit({1, 0, 0, 1}), green = unlit({0, 1, 0, 1}), blue = unlit({0, 0, 1, 1});
  // Two live meshes, left and right, and one made anew every round in the
  // middle, in a different size each round, the last one destroyed.
  const MeshId left = *r().create_mesh(padded_quad(1, 1, 5000));
  const MeshId right = *r().create_mesh(padded_quad(1, 1, 7000));
  Frame f;
  f.cameras.push_back(camera(t, distance));
  f.draws.push_back(draw(left, red, glm::translate(glm::mat4(1), glm::vec3(-1.5f, 0, 0))));
  f.draws.push_back(draw(right, green, glm::translate(glm::mat4(1), glm::vec3(1.5f, 0, 0))));
  f.draws.push_back(draw(quad_, blue));
  std::uint64_t bytes = 0;
  MeshId middle;
  for (int round = 0; round < 40; ++round) {
    const float half = round % 2 ? 0.6f : 0.3f;  // the middle quad's half size
    const MeshId made = *r().create_mesh(padded_quad(2 * half, 2 * half, 3000 + 500 * std::size_t(round % 5)));
    if (middle) r().destroy_mesh(middle);  // the previous frame may be in flight
    middle = made;
    f.draws[2].mesh = middle;
    const Image img = render(f, t);
    const glm::uvec2 l = px(-1.5f, 0, distance, size), rt = px(1.5f, 0, distance, size);
    const glm::uvec2 inner = px(0.2f, 0.2f, distance, size), outer = px(0.45f, 0.45f, distance, size);
    expect_rgb(img, l.x, l.y, kRed, 0, "the left mesh");
    expect_rgb(img, rt.x, rt.y, kGreen, 0, "the right mesh");
    expect_rgb(img, inner.x, inner.y, kBlue, 0, "the middle mesh");
    expect_rgb(img, outer.x, outer.y, half > 0.45f ? kBlue : kBlack, 0, "the middle mesh's size");
    // 40 rounds of middle meshes fill many blocks' worth; reused places keep the buffers as they were.
    if (round == 2) bytes = r().stats().mesh_buffer_bytes;
    if (round > 2) {
      EXPECT_EQ(r().stats().mesh_buffer_bytes, bytes) << "round " << round;
    }
  }
  r().destroy_mesh(middle);
  r().destroy_mesh(left);
  r().destroy_mesh(right);
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render::test
