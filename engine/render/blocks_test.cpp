// The shader blocks as packed from cameras, lights and materials, without a GPU.
#include "engine/render/blocks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace eng::render {
namespace {

glm::vec3 project(const glm::mat4& clip_from_world, glm::vec3 p) {
  const glm::vec4 c = clip_from_world * glm::vec4(p, 1);
  return glm::vec3(c) / c.w;
}

TEST(ViewBlock, ProjectsWithDepthZeroToOneAndInvertsBack) {
  CameraView cam;
  cam.world_from_view = glm::translate(glm::mat4(1), glm::vec3(1, 2, 10));
  cam.fov_y = 1.0f;
  cam.near = 0.5f;
  cam.far = 50.0f;
  cam.exposure = 0.25f;
  cam.skybox_brightness = 3.0f;
  const ViewBlock vb = pack_view(cam, {200, 100});
  // Straight ahead lands in the middle; the near and far planes at depth 0 and 1.
  const glm::vec3 mid = project(vb.clip_from_world, {1, 2, 0});
  EXPECT_NEAR(mid.x, 0, 1e-5);
  EXPECT_NEAR(mid.y, 0, 1e-5);
  EXPECT_NEAR(project(vb.clip_from_world, {1, 2, 10 - 0.5f}).z, 0, 1e-5);
  EXPECT_NEAR(project(vb.clip_from_world, {1, 2, 10 - 50.0f}).z, 1, 1e-4);
  // The aspect ratio widens x: a point at the vertical edge of the view sits at y = 1.
  const float edge = std::tan(0.5f) * 10.0f;
  EXPECT_NEAR(project(vb.clip_from_world, {1, 2 + edge, 0}).y, 1, 1e-4);
  EXPECT_NEAR(project(vb.clip_from_world, {1 + edge, 2, 0}).x, 0.5f, 1e-4);
  const glm::mat4 round_trip = vb.world_from_clip * vb.clip_from_world;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(round_trip[c][r], c == r ? 1 : 0, 1e-4);
  EXPECT_EQ(vb.camera_position, glm::vec4(1, 2, 10, 1));
  EXPECT_EQ(vb.misc, glm::vec4(0.25f, 3.0f, 200, 100));
  EXPECT_EQ(vb.fog_params, glm::vec4(0));  // no fog
}

TEST(ViewBlock, OrthographicViewsKeepTheirExtentAtEveryDepth) {
  CameraView cam;
  cam.world_from_view = glm::translate(glm::mat4(1), glm::vec3(1, 2, 10));
  cam.ortho_height = 4.0f;
  cam.near = 0.0f;
  cam.far = 100.0f;
  const ViewBlock vb = pack_view(cam, {200, 100});
  for (float z : {9.0f, -50.0f}) {
    EXPECT_NEAR(project(vb.clip_from_world, {1, 4, z}).y, 1, 1e-5);   // two units up: the top edge
    EXPECT_NEAR(project(vb.clip_from_world, {5, 2, z}).x, 1, 1e-5);   // twice as wide: four units right
  }
  EXPECT_NEAR(project(vb.clip_from_world, {1, 2, 10}).z, 0, 1e-6);
  EXPECT_NEAR(project(vb.clip_from_world, {1, 2, -90}).z, 1, 1e-5);
  // A shadow cascade over an orthographic view covers the view's box.
  float texel = 0;
  const glm::mat4 cascade = cascade_clip_from_world(cam, 2.0f, 0.0f, 20.0f, {0, -1, 0}, 1024, 0.0f, texel);
  for (glm::vec3 corner : {glm::vec3(-3, 0, 10), glm::vec3(5, 4, -10)}) {
    const glm::vec3 c = project(cascade, corner);
    EXPECT_LE(std::abs(c.x), 1.0f + 1e-4f);
    EXPECT_LE(std::abs(c.y), 1.0f + 1e-4f);
  }
}

TEST(ViewBlock, FogKindsPackTheirParameters) {
  struct Case {
    FogFalloff falloff;
    glm::vec4 params;
  };
  const Case cases[] = {
      {FogFalloff::Linear, {1, 5, 40, 0}},
      {FogFalloff::Exponential, {2, 0.2f, 0, 0}},
      {FogFalloff::ExponentialSquared, {3, 0.2f, 0, 0}},
  };
  for (const Case& c : cases) {
    FogSettings fog;
    fog.color = {0.1f, 0.2f, 0.3f, 0.5f};
    fog.falloff = c.falloff;
    fog.start = 5;
    fog.end = 40;
    fog.density = 0.2f;
    glm::vec4 color, params;
    pack_fog(fog, color, params);
    EXPECT_EQ(params, c.params) << int(c.falloff);
    EXPECT_EQ(color, fog.color);
  }
}

TEST(ViewRect, ViewportsAreClippedToTheTarget) {
  struct Case {
    std::optional<Viewport> viewport;
    glm::uvec2 position, size;
  };
  const Case cases[] = {
      {std::nullopt, {0, 0}, {64, 32}},
      {Viewport{{8, 4}, {16, 8}, 0.0f, 1.0f}, {8, 4}, {16, 8}},
      {Viewport{{60, 30}, {16, 8}, 0.0f, 1.0f}, {60, 30}, {4, 2}},  // hangs over the edge
      {Viewport{{100, 50}, {16, 8}, 0.0f, 1.0f}, {64, 32}, {0, 0}},  // wholly outside: empty
  };
  for (const Case& c : cases) {
    CameraView cam;
    cam.viewport = c.viewport;
    const ViewRect r = camera_rect(cam, {64, 32});
    EXPECT_EQ(r.position, c.position);
    EXPECT_EQ(r.size, c.size);
  }
}

LightData point_at(glm::vec3 p, std::uint64_t layers = ~0ull) {
  LightData l;
  l.position = p;
  l.render_layers = layers;
  return l;
}

TEST(LightsBlock, KeepsTheNearestLocalLightsAndTheFirstDirectionalOnes) {
  std::vector<LightData> lights;
  // Far lights first, so keeping the first ones in frame order would be wrong.
  for (int i = 0; i < 40; ++i) lights.push_back(point_at({0, 0, 5000.0f + float(i)}));
  for (int i = 0; i < int(kMaxLocal) + 6; ++i) lights.push_back(point_at({float(i), 0, 0}));
  for (int i = 0; i < 10; ++i) {
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = {0, -2, 0};
    sun.intensity = float(i + 1);
    lights.push_back(sun);
  }
  const PackedLights packed = pack_lights(lights, 1, {0, 0, 0}, {0.1f, 0.2f, 0.3f});
  const LightsBlock& lb = packed.block;
  EXPECT_EQ(lb.counts.x, kMaxDirectional);
  EXPECT_EQ(lb.counts.y, kMaxLocal);
  for (std::uint32_t i = 0; i < kMaxDirectional; ++i) {
    EXPECT_EQ(lb.directional[i].direction_to_light, glm::vec4(0, 1, 0, 0));  // towards the light, unit
    EXPECT_EQ(lb.directional[i].color.r, float(i + 1));
  }
  std::vector<float> xs;
  for (std::uint32_t i = 0; i < lb.counts.y; ++i) xs.push_back(packed.local[i].position_range.x);
  std::sort(xs.begin(), xs.end());
  for (std::uint32_t i = 0; i < kMaxLocal; ++i) EXPECT_EQ(xs[i], float(i));
  EXPECT_EQ(lb.ambient, glm::vec4(0.1f, 0.2f, 0.3f, 0));
}

TEST(LightsBlock, DirectionalLightsGivingNothingAreLeftOut) {
  struct Case {
    const char* what;
    float intensity;
    glm::vec3 color;
    bool shadows, volumetric, contact;
    bool kept;
  };
  const Case cases[] = {
      {"dark", 0.0f, {1, 1, 1}, false, false, false, false},
      {"black", 5.0f, {0, 0, 0}, false, false, false, false},
      {"lit", 5.0f, {1, 1, 1}, false, false, false, true},
      {"dark with a shadow map", 0.0f, {1, 1, 1}, true, false, false, true},
      {"dark, lighting the fog", 0.0f, {1, 1, 1}, false, true, false, true},
      {"dark, the contact shadows' light", 0.0f, {1, 1, 1}, false, false, true, true},
  };
  for (const Case& c : cases) {
    LightData dark;
    dark.kind = LightKind::Directional;
    dark.intensity = c.intensity;
    dark.color = c.color;
    dark.shadows = c.shadows;
    dark.volumetric = c.volumetric;
    dark.contact_shadows = c.contact;
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.intensity = 3.0f;
    // The light after it takes the first entry when it is left out.
    const LightsBlock lb = pack_lights(std::vector<LightData>{dark, sun}, 1, {}, {}).block;
    EXPECT_EQ(lb.counts.x, c.kept ? 2u : 1u) << c.what;
    EXPECT_EQ(lb.directional[c.kept ? 1 : 0].color.r, 3.0f) << c.what;
  }
}

TEST(LightsBlock, RenderLayersRangeAndSpotCones) {
  std::vector<LightData> lights = {point_at({1, 0, 0}, 0b01), point_at({2, 0, 0}, 0b10)};
  lights[0].range = 0;  // kept positive for the shader's window
  LightData spot = point_at({3, 0, 0}, 0b11);
  spot.kind = LightKind::Spot;
  spot.direction = {0, 0, -4};
  spot.inner_angle = 0.2f;
  spot.outer_angle = 0.5f;
  lights.push_back(spot);

  const PackedLights only_first = pack_lights(lights, 0b01, {}, {});
  ASSERT_EQ(only_first.block.counts.y, 2u);
  EXPECT_EQ(only_first.local[0].position_range, glm::vec4(1, 0, 0, 1e-3f));
  EXPECT_EQ(only_first.local[0].spot_params.x, 0);  // a point light
  const LocalBlock& s = only_first.local[1];
  EXPECT_EQ(s.spot_direction, glm::vec4(0, 0, -1, 0));
  // The cone factor is 1 at the inner angle and 0 at the outer one.
  auto cone = [&](float angle) { return std::cos(angle) * s.spot_params.y + s.spot_params.z; };
  EXPECT_NEAR(cone(0.2f), 1, 1e-4);
  EXPECT_NEAR(cone(0.5f), 0, 1e-4);
  EXPECT_EQ(pack_lights(lights, 0b100, {}, {}).block.counts.y, 0u);
  EXPECT_EQ(pack_lights(lights, 0b10, {}, {}).block.counts.y, 2u);

  // An inner angle past the outer one is taken as the outer one, not a negative scale.
  lights[2].inner_angle = 0.9f;
  const LocalBlock hard = pack_lights(lights, 0b01, {}, {}).local[1];
  EXPECT_GT(hard.spot_params.y, 0);
}

TEST(StandardBlock, FlagsFollowTheSwitchesAndTextures) {
  struct Case {
    void (*set)(StandardMaterialDesc&);
    std::uint32_t flags;
  };
  const Case cases[] = {
      {[](StandardMaterialDesc&) {}, 2},
      {[](StandardMaterialDesc& d) { d.params.unlit = true; }, 1 | 2},
      {[](StandardMaterialDesc& d) { d.params.fog_enabled = false; }, 0},
      {[](StandardMaterialDesc& d) { d.normal_map_texture = ImageId{7}; }, 2 | 4},
      {[](StandardMaterialDesc& d) { d.lightmap_texture = ImageId{7}; }, 2 | 8},
      {[](StandardMaterialDesc& d) { d.params.flip_normal_map_y = true; }, 2 | 16},
      {[](StandardMaterialDesc& d) { d.params.double_sided = true; }, 2 | 32},
      {[](StandardMaterialDesc& d) { d.metallic_roughness_texture = ImageId{7}; }, 2 | 64},
  };
  for (const Case& c : cases) {
    StandardMaterialDesc d;
    c.set(d);
    EXPECT_EQ(pack_standard(d).flags.x, c.flags);
  }
  StandardMaterialDesc d;
  d.params.metallic = 0.25f;
  d.params.perceptual_roughness = 0.75f;
  d.params.alpha_mode = AlphaMode::mask(0.3f);
  d.params.emissive = {1, 2, 3};
  const StandardBlock b = pack_standard(d);
  EXPECT_EQ(b.params0.x, 0.25f);
  EXPECT_EQ(b.params0.y, 0.75f);
  EXPECT_EQ(b.params1.x, 0.3f);
  EXPECT_EQ(b.params1.w, float(int(AlphaModeKind::Mask)));
  EXPECT_EQ(b.emissive, glm::vec4(1, 2, 3, 0));
}

TEST(Frustum, SpheresInsideTouchingAndOutside) {
  CameraView cam;  // at the origin looking down -z
  cam.fov_y = 1.5707964f;  // 90 degrees: the side planes are at 45 degrees
  cam.near = 1;
  cam.far = 100;
  const Frustum planes = frustum_planes(pack_view(cam, {100, 100}).clip_from_world);
  struct Case {
    glm::vec3 center;
    float radius;
    bool outside;
  };
  const Case cases[] = {
      {{0, 0, -10}, 1, false},
      {{0, 0, 10}, 1, true},        // behind
      {{0, 0, 10}, 12, false},      // behind but reaching past the near plane
      {{0, 0, -200}, 1, true},      // past the far plane
      {{30, 0, -10}, 1, true},      // right of the view
      {{11, 0, -10}, 1, false},     // just past the side plane, but the radius reaches in
      {{0, -30, -10}, 5, true},     // below
  };
  for (const Case& c : cases)
    EXPECT_EQ(sphere_outside(planes, c.center, c.radius), c.outside)
        << c.center.x << "," << c.center.y << "," << c.center.z << " r " << c.radius;
}

}  // namespace
}  // namespace eng::render

namespace eng::render {
namespace {

TEST(CascadeBounds, GeometricBetweenTheFirstBoundAndTheMaximum) {
  struct Case {
    CascadeSettings settings;
    std::uint32_t count;
    std::vector<float> near, far;
  };
  const Case cases[] = {
      {{4, 0.1f, 80.0f, 10.0f, 0.2f}, 4, {0.1f, 8.0f, 16.0f, 32.0f}, {10.0f, 20.0f, 40.0f, 80.0f}},
      {{2, 0.1f, 60.0f, 12.0f, 0.2f}, 2, {0.1f, 9.6f}, {12.0f, 60.0f}},
      {{1, 0.1f, 30.0f, 12.0f, 0.2f}, 1, {0.1f}, {30.0f}},  // one cascade reaches the maximum
      {{9, 0.1f, 80.0f, 10.0f, 0.0f}, 4, {0.1f, 10.0f, 20.0f, 40.0f}, {10.0f, 20.0f, 40.0f, 80.0f}},  // at most four
      {{0, 0.1f, 30.0f, 12.0f, 0.2f}, 1, {0.1f}, {30.0f}},
      // A first bound past the maximum is the maximum.
      {{2, 0.1f, 20.0f, 50.0f, 0.5f}, 2, {0.1f, 10.0f}, {20.0f, 20.0f}},
  };
  for (const Case& c : cases) {
    const CascadeBounds b = cascade_bounds(c.settings);
    ASSERT_EQ(b.count, c.count);
    for (std::uint32_t i = 0; i < b.count && i < c.far.size(); ++i) {
      EXPECT_NEAR(b.near[i], c.near[i], 1e-3) << i;
      EXPECT_NEAR(b.far[i], c.far[i], 1e-3) << i;
    }
  }
}

TEST(LightsBlock, ShadowSlotsGoToTheFirstSunsAndTheNearestLocalLights) {
  CameraView cam;
  const ShadowContext context{&cam, 1.0f, 1024};
  std::vector<LightData> lights;
  for (int i = 0; i < 3; ++i) {
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = {0, -1, 0};
    sun.shadows = true;
    sun.cascades.count = 3;
    lights.push_back(sun);
  }
  // Ten shadowed spots and ten shadowed points, nearer the later they come.
  for (int i = 0; i < 20; ++i) {
    LightData l;
    l.kind = i < 10 ? LightKind::Spot : LightKind::Point;
    l.position = {0, 0, -float(20 - i)};  // the last ones are nearest
    l.shadows = true;
    lights.push_back(l);
  }
  std::vector<ShadowView> views;
  const PackedLights packed = pack_lights(lights, 1, {0, 0, 0}, {}, &context, &views);
  const LightsBlock& lb = packed.block;
  EXPECT_EQ(lb.directional[0].shadow.x, 1u);
  EXPECT_EQ(lb.directional[1].shadow.x, 2u);
  EXPECT_EQ(lb.directional[2].shadow.x, 0u);  // past the two shadowed suns
  EXPECT_EQ(lb.directional_shadows[1].params.z, 3.0f);
  EXPECT_EQ(lb.directional_shadows[1].params.w, float(kMaxCascades));  // its first layer
  std::uint32_t spots = 0, points = 0;
  for (std::uint32_t i = 0; i < lb.counts.y; ++i) {
    const LocalBlock& b = packed.local[i];
    if (b.shadow.x == 0) continue;
    (b.shadow.y ? points : spots)++;
    // Spots 0..9 are the farthest lights: the nearest eight (2..9) have maps;
    // so do the nearest eight points (12..19).
    if (!b.shadow.y) EXPECT_GE(-b.position_range.z, 20.0f - 9.0f);
    else EXPECT_LE(-b.position_range.z, 20.0f - 12.0f);
  }
  EXPECT_EQ(spots, kMaxShadowedSpot);
  EXPECT_EQ(points, kMaxShadowedPoint);
  EXPECT_EQ(packed.unshadowed, 4u);  // two spots and two points past the maps
  EXPECT_EQ(views.size(), 2 * 3 + kMaxShadowedSpot + 6 * kMaxShadowedPoint);
  // Without a shadow context nothing is shadowed.
  views.clear();
  const PackedLights plain = pack_lights(lights, 1, {0, 0, 0}, {}, nullptr, &views);
  EXPECT_EQ(plain.block.directional[0].shadow.x, 0u);
  EXPECT_TRUE(views.empty());
}

// The game's lamp shadows place up to eight lamps, omni or spot lights or
// both: each of them gets its shadow map, and only past eight of one kind
// does one go without (counted, so that it is said).
TEST(LightsBlock, EightShadowedLampsOfEitherKindAllGetMaps) {
  struct Case {
    const char* what;
    int points, spots;
    std::uint32_t mapped_points, mapped_spots, unshadowed;
  };
  const Case cases[] = {
      {"eight omni lamps", 8, 0, 8, 0, 0},
      {"eight spot lamps", 0, 8, 0, 8, 0},
      {"five omni and three spot lamps", 5, 3, 5, 3, 0},
      {"nine omni lamps", 9, 0, 8, 0, 1},
  };
  CameraView cam;
  const ShadowContext context{&cam, 1.0f, 1024};
  for (const Case& c : cases) {
    std::vector<LightData> lights;
    for (int i = 0; i < c.points + c.spots; ++i) {
      LightData l;
      l.kind = i < c.points ? LightKind::Point : LightKind::Spot;
      l.position = {float(i), 2, -5};
      l.range = 6;
      l.intensity = 0.01f;
      l.shadows = true;
      lights.push_back(l);
    }
    std::vector<ShadowView> views;
    const PackedLights packed = pack_lights(lights, 1, {0, 0, 0}, {}, &context, &views);
    std::uint32_t points = 0, spots = 0;
    std::vector<std::uint32_t> firsts;
    for (std::uint32_t i = 0; i < packed.block.counts.y; ++i) {
      const LocalBlock& b = packed.local[i];
      if (b.shadow.x == 0) continue;
      (b.shadow.y ? points : spots)++;
      firsts.push_back(b.shadow.x - 1);
    }
    EXPECT_EQ(points, c.mapped_points) << c.what;
    EXPECT_EQ(spots, c.mapped_spots) << c.what;
    EXPECT_EQ(packed.unshadowed, c.unshadowed) << c.what;
    EXPECT_EQ(views.size(), c.mapped_spots + 6 * c.mapped_points) << c.what;
    // No two lights share a layer, and every layer is one the block holds.
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end()) << c.what;
    for (const ShadowView& v : views) EXPECT_LT(v.layer, kLocalShadowLayers) << c.what;
  }
}

// A view's cascades end with the first one reaching its far plane: the
// later ones would hold maps no fragment of it reads.
TEST(LightsBlock, CascadesPastTheFarPlaneAreNotDrawn) {
  struct Case {
    float far;
    std::uint32_t cascades;
  };
  // Far bounds 12, 30.98 and 80 m.
  const Case cases[] = {{10.0f, 1}, {12.0f, 1}, {20.0f, 2}, {80.0f, 3}, {1000.0f, 3}};
  for (const Case& c : cases) {
    CameraView cam;
    cam.far = c.far;
    const ShadowContext context{&cam, 1.0f, 1024};
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = {0, -1, 0};
    sun.shadows = true;
    sun.cascades = {3, 0.1f, 80.0f, 12.0f, 0.2f};
    std::vector<ShadowView> views;
    const LightsBlock lb = pack_lights(std::vector<LightData>{sun}, 1, {0, 0, 0}, {}, &context, &views).block;
    EXPECT_EQ(views.size(), c.cascades) << c.far;
    EXPECT_EQ(lb.directional_shadows[0].params.z, float(c.cascades)) << c.far;
  }
}

// The sun's soft size and contact flag reach its block; a local light's
// shadow near plane moves where its map starts.
TEST(LightsBlock, SoftSizeContactFlagAndShadowNearPlane) {
  CameraView cam;
  const ShadowContext context{&cam, 1.0f, 1024};
  struct Case {
    float soft;
    bool contact;
    float tan_radius;  // expected in direction_to_light.w
  };
  const Case cases[] = {
      {0.0f, false, 0.0f},
      {0.6f, true, std::tan(0.3f * 0.017453292f)},
      {-1.0f, true, 0.0f},                         // no soft size below 0
      {90.0f, false, std::tan(10.0f * 0.017453292f)},  // capped at 20 degrees
  };
  for (const Case& c : cases) {
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = {0, -1, 0};
    sun.shadows = true;
    sun.soft_shadow_size = c.soft;
    sun.contact_shadows = c.contact;
    const LightsBlock lb = pack_lights(std::vector<LightData>{sun}, 1, {0, 0, 0}, {}, &context, nullptr).block;
    EXPECT_NEAR(lb.directional[0].direction_to_light.w, c.tan_radius, 1e-6f) << c.soft;
    EXPECT_EQ(lb.directional[0].shadow.z, c.contact ? 1u : 0u) << c.soft;
    EXPECT_EQ(glm::vec3(lb.directional[0].direction_to_light), glm::vec3(0, 1, 0));
  }
  // A point 0.08 m in front of a spot: behind a 0.1 m near plane, in front of the default one.
  LightData spot;
  spot.kind = LightKind::Spot;
  spot.direction = {0, -1, 0};
  spot.range = 10;
  const glm::vec4 p(0, -0.08f, 0, 1);
  const glm::vec4 near_default = spot_clip_from_world(spot) * p;
  spot.shadow_near = 0.1f;
  const glm::vec4 near_far = spot_clip_from_world(spot) * p;
  EXPECT_GE(near_default.z / near_default.w, 0.0f);
  EXPECT_LT(near_far.z / near_far.w, 0.0f);
  const glm::vec4 face = point_face_clip_from_world({0, 0, 0}, 10, 3, 0.1f) * p;
  EXPECT_LT(face.z / face.w, 0.0f);
  // A near plane beyond the far one is kept in front of it.
  spot.shadow_near = 50.0f;
  const glm::vec4 mid = spot_clip_from_world(spot) * glm::vec4(0, -7.5f, 0, 1);
  EXPECT_GT(mid.z / mid.w, 0.0f);
  EXPECT_LT(mid.z / mid.w, 1.0f);
}

TEST(ViewBlock, CarriesTheCameraContactShadows) {
  CameraView cam;
  EXPECT_EQ(pack_view(cam, {64, 64}).contact, glm::vec4(0));
  cam.post.contact_shadows = ContactShadows{8, 0.15f, 0.35f, 0.6f};
  EXPECT_EQ(pack_view(cam, {64, 64}).contact, glm::vec4(8, 0.15f, 0.35f, 0.6f));
  cam.post.contact_shadows->linear_steps = 0;  // no steps: none
  EXPECT_EQ(pack_view(cam, {64, 64}).contact, glm::vec4(0));
}

}  // namespace
}  // namespace eng::render

namespace eng::render {
namespace {

TEST(ClusterGrid, LightsReachTheClustersTheirSpheresTouch) {
  CameraView cam;  // at the origin looking down -z, 90 degrees
  cam.fov_y = 1.5707964f;
  cam.near = 0.5f;
  cam.far = 200;
  const glm::uvec2 size{160, 90};
  const ViewBlock vb = pack_view(cam, size);
  auto light = [](glm::vec3 p, float range) {
    LocalBlock b{};
    b.position_range = glm::vec4(p, range);
    return b;
  };
  const std::vector<LocalBlock> lights = {
      light({0, 0, -10}, 1),     // small, straight ahead
      light({0, 0, 10}, 2),      // behind the camera, out of reach
      light({0, 0, 0}, 3),       // around the camera: every tile of the near slices
      light({500, 0, -10}, 5),   // far off to the side
      light({0, 0, -300}, 50),   // past the far plane
  };
  ClusterGrid grid;
  cluster_lights(lights, vb.view_from_world, vb.clip_from_view, cam.near, cam.far, {0, 0}, size, grid);
  auto lights_at = [&](glm::vec2 pixel, float depth) {
    std::vector<std::uint32_t> out;
    const glm::uvec2 c = grid.clusters[cluster_of(grid, pixel, size, depth)];
    for (std::uint32_t k = 0; k < c.y; ++k) out.push_back(grid.indices[c.x + k]);
    return out;
  };
  EXPECT_EQ(lights_at({80, 45}, 10), std::vector<std::uint32_t>{0});
  EXPECT_TRUE(lights_at({80, 45}, 30).empty()) << "behind the small light";
  EXPECT_TRUE(lights_at({5, 5}, 10).empty()) << "a corner tile at the small light's depth";
  EXPECT_EQ(lights_at({5, 5}, 1), std::vector<std::uint32_t>{2}) << "the light around the camera";
  EXPECT_EQ(lights_at({155, 85}, 2.5f), std::vector<std::uint32_t>{2});
  for (const glm::uvec2& c : grid.clusters)
    for (std::uint32_t k = 0; k < c.y; ++k) {
      EXPECT_NE(grid.indices[c.x + k], 1u);
      EXPECT_NE(grid.indices[c.x + k], 3u);
      EXPECT_NE(grid.indices[c.x + k], 4u);
    }
  EXPECT_FALSE(grid.overflowed);
  EXPECT_EQ(grid.params.w, grid.indices.size());

  // More light-cluster pairs than the index list holds: cut, and said.
  std::vector<LocalBlock> many(100, light({0, 0, 0}, 1000));
  cluster_lights(many, vb.view_from_world, vb.clip_from_view, cam.near, cam.far, {0, 0}, size, grid);
  EXPECT_TRUE(grid.overflowed);
  EXPECT_EQ(grid.indices.size(), kMaxClusterIndices);
}

}  // namespace
}  // namespace eng::render
