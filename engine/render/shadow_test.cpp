// Shadows: a box floating over a floor, lit by a sun (cascaded maps), a
// spot and a point light, seen from straight above.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

constexpr std::uint32_t kShadowSize = 64;

class ShadowTest : public RendererTest {
 protected:
  void SetUp() override {
    floor_ = *r().create_mesh(Mesh::quad(12, 12));
    box_ = *r().create_mesh(Mesh::cuboid(1, 1, 1));
    StandardMaterialDesc grey;
    grey.params.base_color = {0.8f, 0.8f, 0.8f, 1};
    grey.params.perceptual_roughness = 1.0f;
    grey_ = material(grey);
  }
  void TearDown() override {
    r().destroy_mesh(floor_);
    r().destroy_mesh(box_);
    r().destroy_material(grey_);
    RendererTest::TearDown();
  }
  // The floor in the xz plane facing up, a unit box 1.5 to 2.5 above it, a
  // camera 10 above looking down (image right is +x, image down is +z).
  Frame scene(ImageId t) {
    Frame f;
    CameraView cam = camera(t);
    cam.world_from_view =
        glm::inverse(glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1)));
    f.cameras.push_back(cam);
    f.draws.push_back(draw(floor_, grey_, glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0))));
    f.draws.push_back(draw(box_, grey_, glm::translate(glm::mat4(1), glm::vec3(0, 2, 0))));
    f.directional_shadow_map_size = 512;
    return f;
  }
  // Red channel of the floor point (x, 0, z).
  static int floor_at(const Image& img, float x, float z) {
    const float per_unit = (kShadowSize / 2) / (10.0f * std::tan(0.7853982f / 2));
    return pixel(img, std::uint32_t(kShadowSize / 2 + x * per_unit), std::uint32_t(kShadowSize / 2 + z * per_unit)).r;
  }
  // A shadowed sun shining down and towards +x at 45 degrees.
  static LightData slanted_sun() {
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = glm::normalize(glm::vec3(1, -1, 0));
    sun.intensity = 4.0f;
    sun.shadows = true;
    sun.cascades.max_distance = 30;
    return sun;
  }
  MeshId floor_, box_;
  MaterialId grey_;
};

// The camera's shadow filter: every method keeps the core of the shadow
// dark and the open floor lit; over coarse map texels the Gaussian's edge is
// wider than one hardware lookup's, and the temporal one's turned taps soften
// it too.
TEST_F(ShadowTest, ShadowFilterWidensTheEdgeAsTheCameraSays) {
  ImageId t = target(kShadowSize, kShadowSize);
  LightData sun = slanted_sun();
  sun.cascades.count = 1;
  sun.cascades.max_distance = 40;
  sun.shadow_normal_bias = 0.5f;
  int partial[3] = {};
  for (const ShadowFilter filter : {ShadowFilter::Hardware2x2, ShadowFilter::Gaussian, ShadowFilter::Temporal}) {
    Frame f = scene(t);
    f.directional_shadow_map_size = 256;
    f.lights = {sun};
    f.cameras[0].shadow_filter = filter;
    const Image img = render(f, t);
    const int lit = floor_at(img, -2, 0);
    EXPECT_GT(lit, 100) << int(filter) << ": lit, the other side";
    EXPECT_LT(floor_at(img, 2, 0), lit / 4) << int(filter) << ": the shadow's core";
    // Pixels along the shadow's length (z = 0, x from 0 to 4) that are neither lit nor dark.
    for (float x = 0.0f; x <= 4.0f; x += 0.05f) {
      const int v = floor_at(img, x, 0.0f);
      if (v > lit * 15 / 100 && v < lit * 85 / 100) ++partial[int(filter)];
    }
  }
  EXPECT_GT(partial[1], partial[0]) << "the Gaussian's edge is wider";
  EXPECT_GT(partial[2], 0) << "the temporal taps soften the edge";
}

TEST_F(ShadowTest, SunShadowFallsWhereTheLightSays) {
  ImageId t = target(kShadowSize, kShadowSize);
  // The box's shadow lies on the floor from x = 1 to 3, across z = -0.5 to 0.5.
  LightData sun = slanted_sun();
  sun.cascades.first_cascade_far_bound = 8;
  for (std::uint32_t cascades : {1u, 2u, 4u}) {
    Frame f = scene(t);
    sun.cascades.count = cascades;
    f.lights = {sun};
    Image img = render(f, t);
    EXPECT_LT(floor_at(img, 2, 0), 10) << cascades << " cascades: in the shadow";
    EXPECT_GT(floor_at(img, -2, 0), 100) << cascades << " cascades: lit, the other side";
    EXPECT_GT(floor_at(img, 2, 1.5f), 100) << cascades << " cascades: lit, beside the shadow";
    EXPECT_GT(floor_at(img, 3.6f, 0), 100) << cascades << " cascades: lit, past the shadow's end";
  }
  // A floor that does not receive shadows, or a box that does not cast them, shows none.
  for (int which = 0; which < 2; ++which) {
    Frame f = scene(t);
    f.lights = {sun};
    (which == 0 ? f.draws[0].receives_shadows : f.draws[1].casts_shadows) = false;
    Image img = render(f, t);
    EXPECT_GT(floor_at(img, 2, 0), 100) << (which == 0 ? "floor does not receive" : "box does not cast");
  }
  // Without the light's shadow switch nothing is dark.
  Frame f = scene(t);
  sun.shadows = false;
  f.lights = {sun};
  EXPECT_GT(floor_at(render(f, t), 2, 0), 100);
  r().destroy_image(t);
}

// A sun with a soft size blurs the box's shadow edge over several pixels
// where the hard one changes at once, and still leaves its middle dark and
// the open floor as lit as the hard shadow does.
TEST_F(ShadowTest, SoftSunShadowWidensTheEdge) {
  ImageId t = target(kShadowSize, kShadowSize);
  LightData sun = slanted_sun();
  sun.cascades.count = 1;
  int middle[2] = {}, open[2] = {};  // hard, soft
  auto between = [&](float soft) {
    Frame f = scene(t);
    sun.soft_shadow_size = soft;
    f.lights = {sun};
    Image img = render(f, t);
    middle[soft > 0] = floor_at(img, 2, 0);
    open[soft > 0] = floor_at(img, -2.5f, -2.5f);
    EXPECT_LT(floor_at(img, 2, 0), 40) << soft << ": the shadow's middle";
    EXPECT_GT(floor_at(img, 2, 2.0f), 100) << soft << ": lit well beside it";
    // Along z across the shadow's side edge (z = 0.5), counted over x 1.5 to 2.5.
    int lit = 0;
    for (std::uint32_t x = 0; x < kShadowSize; ++x)
      for (std::uint32_t y = 0; y < kShadowSize; ++y) {
        const int v = pixel(img, x, y).r;
        lit = std::max(lit, v);
      }
    int count = 0;
    for (float x = 1.5f; x <= 2.5f; x += 0.125f)
      for (float z = 0.0f; z <= 1.5f; z += 0.125f) {
        const int v = floor_at(img, x, z);
        if (v > lit * 0.15f && v < lit * 0.85f) ++count;
      }
    return count;
  };
  // Hard, soft, then hard again: the renderer keeps no stale light block between frames.
  const int hard = between(0.0f);
  const int soft = between(20.0f);
  EXPECT_EQ(between(0.0f), hard);
  EXPECT_GT(soft, hard + 4) << "hard " << hard << ", soft " << soft;
  // Away from the edges the soft lookup gives the hard one's light exactly.
  EXPECT_EQ(middle[1], middle[0]);
  EXPECT_EQ(open[1], open[0]);
  r().destroy_image(t);
}

// A shadowed spot light 4 m over the floor, pointing down.
LightData overhead_spot() {
  LightData spot;
  spot.kind = LightKind::Spot;
  spot.position = {0, 4, 0};
  spot.direction = {0, -1, 0};
  spot.inner_angle = 0.7f;
  spot.outer_angle = 1.0f;
  spot.range = 30;
  spot.intensity = 60;
  spot.shadows = true;
  spot.shadow_normal_bias = 0.6f;
  return spot;
}

TEST_F(ShadowTest, SpotAndPointShadowsFallUnderTheBox) {
  ImageId t = target(kShadowSize, kShadowSize);
  // A light 4 above the floor: the box (1.5 to 2.5 up) throws a shadow out
  // to x = +-1.33; the box itself hides x within +-0.67 from the camera.
  const LightData spot = overhead_spot();
  LightData point = spot;
  point.kind = LightKind::Point;
  for (const LightData& light : {spot, point}) {
    const char* what = light.kind == LightKind::Spot ? "spot" : "point";
    Frame f = scene(t);
    f.lights = {light};
    Image img = render(f, t);
    EXPECT_LT(floor_at(img, 1.0f, 0), 10) << what << ": in the shadow";
    EXPECT_LT(floor_at(img, 0, -1.0f), 10) << what << ": in the shadow, the other way";
    EXPECT_GT(floor_at(img, 2.0f, 0), 100) << what << ": lit past the shadow";
    EXPECT_GT(floor_at(img, 0, 2.0f), 100) << what << ": lit past the shadow";
    f.draws[1].casts_shadows = false;
    img = render(f, t);
    EXPECT_GT(floor_at(img, 1.0f, 0), 100) << what << ": the box casts none";
  }
  r().destroy_image(t);
}

// The box lies 1.5 to 2.5 m from a light 4 m over the floor: a near plane
// beyond it leaves the box out of the light's map (the floor stays lit under
// it), one of 0.1 m keeps it in, for the spot's map and the point's cube alike.
TEST_F(ShadowTest, ACasterNearerThanTheShadowNearPlaneCastsNone) {
  ImageId t = target(kShadowSize, kShadowSize);
  const LightData spot = overhead_spot();
  LightData point = spot;
  point.kind = LightKind::Point;
  struct Case {
    float near;
    bool shadowed;
  };
  for (const LightData& base : {spot, point})
    for (const Case c : {Case{0.1f, true}, Case{3.0f, false}, Case{0.1f, true}}) {
      const char* what = base.kind == LightKind::Spot ? "spot" : "point";
      LightData light = base;
      light.shadow_near = c.near;
      Frame f = scene(t);
      f.lights = {light};
      const Image img = render(f, t);
      if (c.shadowed) {
        EXPECT_LT(floor_at(img, 1.0f, 0), 10) << what << ", near " << c.near;
      } else {
        EXPECT_GT(floor_at(img, 1.0f, 0), 100) << what << ", near " << c.near;
        EXPECT_GT(floor_at(img, 0, -1.0f), 100) << what << ", near " << c.near;
      }
    }
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
