// Reflection probes: a mirror floor reflecting a probe's cube map, with and
// without box projection.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, BoxProjectedProbeReflection) {
  // Faces +x red, -x dark, +y green, -y dark, +z and -z dark.
  const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{255, 0, 0, 255}, {10, 10, 10, 255}, {0, 255, 0, 255},
                                            {10, 10, 10, 255},           {10, 10, 10, 255}, {10, 10, 10, 255}};
  Image sky = Image::solid_cube(8, faces, ImageFormat::Rgba8Unorm);
  sky.sampler = ImageSampler::nearest_clamp();
  ImageId cube = *r().create_image(sky);
  ImageId t = target();
  MeshId floor = *r().create_mesh(Mesh::quad(4, 4));
  StandardMaterialDesc mirror;
  mirror.params.base_color = {1, 1, 1, 1};
  mirror.params.metallic = 1;
  mirror.params.perceptual_roughness = 0;
  // The camera looks at the floor point (0.9, 0, 0) so that it sees the
  // reflection r = (0.5, 1, 0): straight, that is the sky's +y face; from a
  // box around the origin, the ray leaves through the box's +x side first.
  const glm::vec3 p{0.9f, 0, 0};
  const glm::vec3 incoming = glm::normalize(glm::vec3(0.5f, -1, 0));
  Frame f;
  CameraView cam = camera(t);
  cam.world_from_view = glm::inverse(glm::lookAt(p - incoming * 3.0f, p, glm::vec3(0, 0, -1)));
  cam.fov_y = 0.2f;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(floor, material(mirror), glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0))));
  ReflectionProbe probe;
  probe.cube = cube;
  probe.world_from_local = glm::mat4(1);  // the box [-1, 1]^3
  f.reflection_probes.push_back(probe);
  Image img = render(f, t);
  glm::ivec4 px = pixel(img, kSize / 2, kSize / 2);
  EXPECT_GT(px.r, 200) << "box projected: the +x face";
  EXPECT_LT(px.g, 60);
  f.reflection_probes[0].box_projection = false;
  img = render(f, t);
  px = pixel(img, kSize / 2, kSize / 2);
  EXPECT_GT(px.g, 200) << "straight: the +y face";
  EXPECT_LT(px.r, 60);
  // A mesh outside every probe's box reflects nothing.
  f.reflection_probes[0].world_from_local = glm::translate(glm::mat4(1), glm::vec3(50, 0, 0));
  img = render(f, t);
  px = pixel(img, kSize / 2, kSize / 2);
  EXPECT_LT(std::max(px.r, px.g), 5) << "no probe";
  r().destroy_mesh(floor);
  r().destroy_image(t);
  r().destroy_image(cube);
}

}  // namespace
}  // namespace eng::render
