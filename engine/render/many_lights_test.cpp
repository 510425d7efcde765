// Many point lights: each fragment reads the lights of its cluster.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, TwoHundredPointLightsLightAFloor) {
  // A 20 x 10 grid of small lights 0.3 in front of a grey floor, each
  // reaching 0.45: a lit disc under every light, dark between them.
  ImageId t = target(128, 64);
  MeshId floor = *r().create_mesh(Mesh::quad(24, 12));
  StandardMaterialDesc grey;
  grey.params.base_color = {0.8f, 0.8f, 0.8f, 1};
  grey.params.perceptual_roughness = 1.0f;
  Frame f;
  f.cameras.push_back(camera(t, 12.0f));
  f.draws.push_back(draw(floor, material(grey)));
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i) {
      LightData l;
      l.position = {float(i) - 9.5f, float(j) - 4.5f, 0.3f};
      l.range = 0.45f;
      l.intensity = 1.0f;
      l.color = (i + j) % 2 ? glm::vec3(1, 0.2f, 0.2f) : glm::vec3(0.2f, 0.2f, 1);
      f.lights.push_back(l);
    }
  Image img = render(f, t);
  const float per_unit = 32 / (12.0f * std::tan(0.7853982f / 2));
  auto at = [&](float x, float y) {
    return pixel(img, std::uint32_t(64 + x * per_unit), std::uint32_t(32 - y * per_unit));
  };
  int lit = 0;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i) {
      const glm::ivec4 p = at(float(i) - 9.5f, float(j) - 4.5f);
      const bool red = (i + j) % 2;
      // Each light shows in its own colour.
      if ((red ? p.r : p.b) > 100 && (red ? p.b : p.r) < (red ? p.r : p.b)) ++lit;
    }
  EXPECT_EQ(lit, 200);
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 19; ++i) {
      const glm::ivec4 p = at(float(i) - 9.0f, float(j) - 4.0f);  // between four lights
      EXPECT_LT(std::max(p.r, p.b), 5) << i << "," << j;
    }
  r().destroy_mesh(floor);
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
