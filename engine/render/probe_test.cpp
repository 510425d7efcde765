// Reflection probes (a mirror floor reflecting a probe's cube map, with and
// without box projection) and irradiance volumes (plain and ambient-cube).
#include <initializer_list>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>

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

// Shared-exponent RGB (5-bit exponent, 9-bit mantissas) of one grey value in (0, 1].
std::uint32_t rgb9e5_grey(float v) {
  const int e = std::max(-16, int(std::floor(std::log2(v)))) + 1 + 15;
  const auto m = std::uint32_t(std::lround(v / std::exp2(float(e - 15 - 9))));
  return m | (m << 9) | (m << 18) | (std::uint32_t(e) << 27);
}

// Texels of half floats, four channels each, in the order given.
void push_half_texels(Image& img, std::initializer_list<glm::vec4> colors) {
  for (const glm::vec4& c : colors)
    for (int k = 0; k < 4; ++k) {
      const std::uint16_t h = glm::packHalf1x16(c[k]);
      img.data.push_back(std::uint8_t(h & 0xff));
      img.data.push_back(std::uint8_t(h >> 8));
    }
}

// The irradiance renders: a 64 x 32 target seen from 8 units away along +z,
// white rough quads, and the pixel where a point of the plane z = 0 lands.
class VolumeRender : public RendererTest {
 protected:
  void SetUp() override {
    target_ = target(64, 32);
    small_quad_ = *r().create_mesh(Mesh::quad(0.8f, 0.8f));
    StandardMaterialDesc white;
    white.params.perceptual_roughness = 1;
    white_ = material(white);
    frame_.cameras.push_back(camera(target_, 8.0f));
  }
  void TearDown() override {
    r().destroy_mesh(small_quad_);
    r().destroy_image(target_);
    for (ImageId v : volumes_) r().destroy_image(v);
    RendererTest::TearDown();
  }
  void add_quad(glm::mat4 world_from_local) { frame_.draws.push_back(draw(small_quad_, white_, world_from_local)); }
  // A volume texture, destroyed when the test ends.
  base::Result<ImageId> volume(const Image& img) {
    auto v = r().create_image(img);
    if (v) volumes_.push_back(*v);
    return v;
  }
  Image render_frame() { return render(frame_, target_); }
  static glm::uvec2 at(float x, float y) {
    const float per_unit = 16 / (8.0f * std::tan(0.7853982f / 2));
    return {std::uint32_t(32 + x * per_unit), std::uint32_t(16 - y * per_unit)};
  }

  Frame frame_;

 private:
  ImageId target_;
  MeshId small_quad_;
  MaterialId white_;
  std::vector<ImageId> volumes_;
};

TEST_F(VolumeRender, IrradianceVolumeTintsWhatIsInside) {
  // Two cells along x, two slices: orange on the left, blue on the right.
  Image warm_cold;
  warm_cold.format = ImageFormat::Rgba16Float;
  warm_cold.width = 2;
  warm_cold.height = 1;
  warm_cold.depth = 2;
  for (int slice = 0; slice < 2; ++slice) push_half_texels(warm_cold, {{1, 0.2f, 0, 1}, {0, 0.2f, 1, 1}});
  auto warm_cold_volume = volume(warm_cold);
  ASSERT_TRUE(warm_cold_volume) << warm_cold_volume.error().to_string();
  Image grey;  // a shared-exponent volume of 0.5 everywhere
  grey.format = ImageFormat::Rgb9e5Ufloat;
  grey.width = grey.height = grey.depth = 2;
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t t = rgb9e5_grey(0.5f);
    for (int b = 0; b < 4; ++b) grey.data.push_back(std::uint8_t(t >> (8 * b)));
  }
  auto grey_volume = volume(grey);
  ASSERT_TRUE(grey_volume) << grey_volume.error().to_string();

  Frame& f = frame_;
  f.ambient_brightness = 0.1f;
  for (glm::vec3 p : {glm::vec3(-1.5f, 0, 0), glm::vec3(1.5f, 0, 0), glm::vec3(0, 2.5f, 0), glm::vec3(-5, 2.5f, 0)})
    add_quad(glm::translate(glm::mat4(1), p));
  f.irradiance_volumes.push_back({*warm_cold_volume, glm::scale(glm::mat4(1), glm::vec3(2, 1, 1)), 1.0f, false});
  f.irradiance_volumes.push_back(
      {*grey_volume, glm::translate(glm::mat4(1), glm::vec3(-5, 2.5f, 0)) * glm::scale(glm::mat4(1), glm::vec3(1)), 2.0f, false});
  Image img = render_frame();
  glm::uvec2 p = at(-1.5f, 0);  // past the left cell's centre: all of it
  expect_rgb(img, p.x, p.y, to_srgb8({1, 0.2f, 0}), 3, "left cell");
  p = at(1.5f, 0);
  expect_rgb(img, p.x, p.y, to_srgb8({0, 0.2f, 1}), 3, "right cell");
  p = at(0, 2.5f);
  expect_rgb(img, p.x, p.y, to_srgb8({0.1f, 0.1f, 0.1f}), 3, "outside: the frame's ambient light");
  p = at(-5, 2.5f);
  expect_rgb(img, p.x, p.y, to_srgb8({1, 1, 1}), 3, "shared-exponent volume at twice 0.5");
}

TEST(VolumeImage, ChecksItsShape) {
  Image v;
  v.format = ImageFormat::Rgba8Unorm;
  v.width = v.height = 2;
  v.depth = 3;
  v.data.resize(2 * 2 * 3 * 4);
  EXPECT_TRUE(v.validate());
  Image short_data = v;
  short_data.data.pop_back();
  EXPECT_FALSE(short_data.validate());
  Image layered = v;
  layered.layers = 2;
  layered.data.resize(layered.data.size() * 2);
  EXPECT_FALSE(layered.validate());
  Image deep = v;
  deep.depth = 5000;
  EXPECT_FALSE(deep.validate());
}

TEST_F(VolumeRender, AmbientCubeVolumeLightsEachSideFromItsFace) {
  // One cell: six faces in a 1 x 2 x 3 texture, the face of axis a and sign h
  // at row h of slice a. Light from +z is red, from -z green, from the other sides blue.
  Image cube;
  cube.format = ImageFormat::Rgba16Float;
  cube.width = 1;
  cube.height = 2;
  cube.depth = 3;
  const glm::vec4 blue(0, 0, 1, 1);
  push_half_texels(cube, {blue, blue, blue, blue, {1, 0, 0, 1}, {0, 1, 0, 1}});
  auto cube_volume = volume(cube);
  ASSERT_TRUE(cube_volume) << cube_volume.error().to_string();
  Frame& f = frame_;
  f.ambient_brightness = 0.0f;
  // Facing the camera (+z), and turned 45 degrees towards +x.
  add_quad(glm::translate(glm::mat4(1), glm::vec3(-1.5f, 0, 0)));
  add_quad(glm::translate(glm::mat4(1), glm::vec3(1.5f, 0, 0)) * glm::rotate(glm::mat4(1), 0.7853982f, glm::vec3(0, 1, 0)));
  IrradianceVolume v{*cube_volume, glm::scale(glm::mat4(1), glm::vec3(4, 2, 2)), 1.0f};
  v.ambient_cube = true;
  f.irradiance_volumes.push_back(v);
  Image img = render_frame();
  glm::uvec2 p = at(-1.5f, 0);
  expect_rgb(img, p.x, p.y, to_srgb8({1, 0, 0}), 3, "facing +z: the +z face");
  p = at(1.5f, 0);
  expect_rgb(img, p.x, p.y, to_srgb8({0.5f, 0, 0.5f}), 4, "half way to +x: half of each face");
  // As a plain volume the same texture would not depend on the normal.
  f.irradiance_volumes[0].ambient_cube = false;
  img = render_frame();
  EXPECT_EQ(pixel(img, at(-1.5f, 0).x, at(-1.5f, 0).y).g, pixel(img, at(1.5f, 0).x, at(1.5f, 0).y).g);
}

}  // namespace
}  // namespace eng::render
