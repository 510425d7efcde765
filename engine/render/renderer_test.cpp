// Offscreen renders on whatever Vulkan device is present (the software
// driver in CI), checked pixel by pixel.
#include "engine/render/renderer.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/fs.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, UnlitQuadOverClearColour) {
  ImageId t = target();
  Frame f;
  CameraView cam = camera(t, 4.0f);
  cam.clear_color = glm::vec4(0, 0, 1, 1);
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, unlit({1, 0, 0, 1})));
  Image img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {255, 0, 0});
  expect_rgb(img, 0, 0, {0, 0, 255});
  // y is up: a quad moved up shows in the top rows only.
  f.draws[0].world_from_local = glm::translate(glm::mat4(1), glm::vec3(0, 1.5f, 0));
  img = render(f, t);
  expect_rgb(img, kSize / 2, 1, {255, 0, 0});
  expect_rgb(img, kSize / 2, kSize - 2, {0, 0, 255});
}

TEST_F(RendererTest, DirectionalLightOnQuadMatchesTheBrdf) {
  ImageId t = target();
  StandardMaterialDesc d;
  d.params.base_color = {0.5f, 0.25f, 0.125f, 1};
  d.params.perceptual_roughness = 1.0f;
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, material(d)));
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = {0, 0, -1};
  sun.intensity = 3.14159265f;
  f.lights.push_back(sun);
  Image img = render(f, t);
  // Facing the light and the eye with roughness 1: (0.96 albedo + 0.01) E / pi.
  auto lit = [](float albedo) { return 0.96f * albedo + 0.01f; };
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({lit(0.5f), lit(0.25f), lit(0.125f)}), 2, "lit");

  // Tilting the light by 60 degrees halves the diffuse term.
  f.lights[0].direction = glm::normalize(glm::vec3(0, std::sin(1.0472f), -std::cos(1.0472f)));
  img = render(f, t);
  const glm::ivec4 tilted = pixel(img, kSize / 2, kSize / 2);
  EXPECT_NEAR(tilted.r, to_srgb8({0.5f * lit(0.5f), 0, 0}).r, 4);

  // A light from behind leaves only the ambient term.
  f.lights[0].direction = {0, 0, 1};
  f.ambient_brightness = 0.4f;
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.2f, 0.1f, 0.05f}), 2, "ambient");
}

TEST_F(RendererTest, PointAndSpotLights) {
  ImageId t = target();
  StandardMaterialDesc d;
  d.params.perceptual_roughness = 1.0f;
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, material(d)));
  LightData point;
  point.kind = LightKind::Point;
  point.position = {0, 0, 1};
  point.intensity = 3.14159265f * 0.5f;  // at 1 m: illuminance pi/2
  point.range = 1000;
  f.lights.push_back(point);
  Image img = render(f, t);
  const int centre = pixel(img, kSize / 2, kSize / 2).r;
  EXPECT_NEAR(centre, to_srgb8(glm::vec3(0.5f * 0.97f)).r, 3);
  EXPECT_LT(pixel(img, 1, 1).r, centre);  // corners are farther and at a slant

  // Beyond its range a point light gives nothing.
  f.lights[0].range = 0.5f;
  img = render(f, t);
  EXPECT_EQ(pixel(img, kSize / 2, kSize / 2).r, 0);

  // A spot aimed at the quad lights its middle, not the edge outside its cone.
  LightData spot = point;
  spot.kind = LightKind::Spot;
  spot.range = 1000;
  spot.direction = {0, 0, -1};
  spot.inner_angle = 0.1f;
  spot.outer_angle = 0.3f;
  f.lights = {spot};
  img = render(f, t);
  EXPECT_NEAR(pixel(img, kSize / 2, kSize / 2).r, centre, 3);
  EXPECT_EQ(pixel(img, 2, kSize / 2).r, 0);
  f.lights[0].direction = {0, 0, 1};
  img = render(f, t);
  EXPECT_EQ(pixel(img, kSize / 2, kSize / 2).r, 0);
}

TEST_F(RendererTest, AlphaModesBlendOverTheBackground) {
  const glm::vec3 bg{0.2f, 0.4f, 0.6f};
  const glm::vec4 src{1.0f, 0.0f, 0.0f, 0.5f};
  struct Case {
    const char* name;
    AlphaMode mode;
    glm::vec3 expected;
  };
  const Case cases[] = {
      {"opaque", AlphaMode::opaque(), {1, 0, 0}},
      {"mask kept", AlphaMode::mask(0.4f), {1, 0, 0}},
      {"mask cut", AlphaMode::mask(0.6f), bg},
      {"alpha to coverage", AlphaMode::alpha_to_coverage(), {1, 0, 0}},
      {"blend", AlphaMode::blend(), glm::vec3(src) * 0.5f + bg * 0.5f},
      {"premultiplied", AlphaMode::premultiplied(), glm::vec3(src) + bg * 0.5f},
      {"add", AlphaMode::add(), bg + glm::vec3(src) * 0.5f},
      {"multiply", AlphaMode::multiply(), bg * glm::mix(glm::vec3(1), glm::vec3(src), 0.5f)},
  };
  ImageId t = target();
  for (const Case& c : cases) {
    Frame f;
    CameraView cam = camera(t);
    cam.clear_color = glm::vec4(bg, 1);
    f.cameras.push_back(cam);
    f.draws.push_back(draw(quad_, unlit(src, c.mode)));
    Image img = render(f, t);
    expect_rgb(img, kSize / 2, kSize / 2, to_srgb8(c.expected), 2, c.name);
  }
}

TEST_F(RendererTest, TransparentDrawsSortBackToFront) {
  ImageId t = target();
  Frame f;
  f.cameras.push_back(camera(t, 5.0f));
  // Listed near first: sorting must still draw the far one first.
  f.draws.push_back(draw(quad_, unlit({0, 0, 1, 0.5f}, AlphaMode::blend()),
                         glm::translate(glm::mat4(1), glm::vec3(0, 0, 1))));
  f.draws.push_back(draw(quad_, unlit({1, 0, 0, 0.5f}, AlphaMode::blend())));
  Image img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.25f, 0, 0.5f}));
}

TEST_F(RendererTest, DrawsOutsideTheViewAreCulled) {
  ImageId t = target();
  Frame f;
  f.cameras.push_back(camera(t));
  MaterialId red = unlit({1, 0, 0, 1});
  f.draws.push_back(draw(quad_, red));                                                           // in view
  f.draws.push_back(draw(quad_, red, glm::translate(glm::mat4(1), glm::vec3(40, 0, 0))));        // far right
  f.draws.push_back(draw(quad_, red, glm::translate(glm::mat4(1), glm::vec3(0, 0, 5))));         // behind
  f.draws.push_back(draw(quad_, red, glm::translate(glm::mat4(1), glm::vec3(0, 0, -2000))));     // past far
  // A huge quad whose centre is off to the side still reaches into the view.
  f.draws.push_back(draw(quad_, red, glm::scale(glm::translate(glm::mat4(1), glm::vec3(30, 0, 0)), glm::vec3(40))));
  Image img = render(f, t);
  EXPECT_EQ(r().stats().instances, 2u);
  EXPECT_EQ(r().stats().draws, 1u);  // one mesh, one material: one instanced call
  expect_rgb(img, 1, kSize / 2, {255, 0, 0}, 0, "the big quad covers the left edge too");
}

TEST_F(RendererTest, UnchangedFramesFollowMeshAndMaterialChanges) {
  // The same frame drawn again keeps what was worked out for its draws,
  // until a mesh or material it names changes or goes.
  ImageId t = target();
  MeshId mesh = *r().create_mesh(Mesh::quad(2, 2));
  StandardMaterialDesc d;
  d.params.base_color = {1, 0, 0, 1};
  d.params.unlit = true;
  MaterialId m = material(d);
  Frame f;
  f.cameras.push_back(camera(t, 4.0f));
  f.draws.push_back(draw(mesh, m));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {255, 0, 0}, 0, "first");
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {255, 0, 0}, 0, "again");
  d.params.base_color = {0, 0, 1, 0.5f};
  d.params.alpha_mode = AlphaMode::blend();
  ASSERT_TRUE(r().update_material(m, d));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, to_srgb8({0, 0, 0.5f}), 2, "now blended");
  r().destroy_mesh(mesh);
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {0, 0, 0}, 0, "mesh gone");
  r().destroy_image(t);
}

TEST_F(RendererTest, KeptDrawListsFollowDrawsThatChange) {
  // Draws equal to last frame's keep their place in the sorted lists and
  // their instance records on the GPU; each step changes the frame the way
  // a world does and every quad must be drawn where its draw now says.
  ImageId t = target(64, 64);
  // Green through an image of its own: the two materials draw apart, so a swap moves a draw between calls.
  const MaterialId red = unlit({1, 0, 0, 1}), green = unlit_own_image({0, 1, 0, 1});
  MeshId small = *r().create_mesh(Mesh::quad(0.5f, 0.5f));
  const float per_unit = 64 / (2 * 8.0f * std::tan(0.7853982f / 2));
  auto at = [](float x, float y) { return glm::translate(glm::mat4(1), glm::vec3(x, y, 0)); };
  auto px = [&](float x, float y) {
    return glm::uvec2(std::uint32_t(32 + x * per_unit), std::uint32_t(32 - y * per_unit));
  };
  Frame f;
  f.cameras.push_back(camera(t, 8.0f));
  f.draws.push_back(draw(small, red, at(-1.5f, 0)));
  f.draws.push_back(draw(small, red, at(1.5f, 0)));
  f.draws.push_back(draw(small, green, at(0, -1.5f)));
  struct Step {
    const char* what;
    std::function<void(Frame&)> change;
    std::vector<std::pair<glm::vec2, glm::ivec3>> expect;  // a place and the colour there
  };
  const glm::ivec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
  const std::vector<Step> steps = {
      {"first frame", [](Frame&) {}, {{{-1.5f, 0}, kRed}, {{1.5f, 0}, kRed}, {{0, -1.5f}, kGreen}}},
      {"unchanged", [](Frame&) {}, {{{-1.5f, 0}, kRed}, {{1.5f, 0}, kRed}, {{0, -1.5f}, kGreen}}},
      {"one moves", [&](Frame& fr) { fr.draws[0].world_from_local = at(0, 1.5f); },
       {{{-1.5f, 0}, kBlack}, {{0, 1.5f}, kRed}, {{1.5f, 0}, kRed}}},
      {"one takes the other material", [&](Frame& fr) { fr.draws[1].material = green; },
       {{{1.5f, 0}, kGreen}, {{0, 1.5f}, kRed}, {{0, -1.5f}, kGreen}}},
      {"the first goes, the rest shift down", [&](Frame& fr) { fr.draws.erase(fr.draws.begin()); },
       {{{0, 1.5f}, kBlack}, {{1.5f, 0}, kGreen}, {{0, -1.5f}, kGreen}}},
      {"two come, sharing a call", [&](Frame& fr) {
         fr.draws.push_back(draw(small, red, at(-1.5f, 1.5f)));
         fr.draws.push_back(draw(small, red, at(1.5f, 1.5f)));
       },
       {{{-1.5f, 1.5f}, kRed}, {{1.5f, 1.5f}, kRed}, {{1.5f, 0}, kGreen}}},
      {"one leaves the camera's layers", [&](Frame& fr) { fr.draws[2].render_layers = 1ull << 3; },
       {{{-1.5f, 1.5f}, kBlack}, {{1.5f, 1.5f}, kRed}, {{0, -1.5f}, kGreen}}},
  };
  for (const Step& step : steps) {
    step.change(f);
    const Image img = render(f, t);
    for (const auto& [place, colour] : step.expect) {
      const glm::uvec2 p = px(place.x, place.y);
      expect_rgb(img, p.x, p.y, colour, 0, step.what);
    }
  }
  EXPECT_EQ(r().stats().draws, 2u);  // the two reds in one call, the green in another
  r().destroy_mesh(small);
  r().destroy_image(t);
}

TEST_F(RendererTest, AFrameNamingItsChangedDrawsIsDrawnAsItSays) {
  // A caller that knows which draws changed names them, and the renderer
  // looks at no others: named changes show, an unnamed one waits until a
  // frame is compared whole again.
  ImageId t = target(64, 64);
  const MaterialId red = unlit({1, 0, 0, 1}), green = unlit({0, 1, 0, 1});
  MeshId small = *r().create_mesh(Mesh::quad(0.5f, 0.5f));
  const float per_unit = 64 / (2 * 8.0f * std::tan(0.7853982f / 2));
  auto at = [](float x, float y) { return glm::translate(glm::mat4(1), glm::vec3(x, y, 0)); };
  Frame f;
  f.cameras.push_back(camera(t, 8.0f));
  f.draws.push_back(draw(small, red, at(-1.5f, 0)));
  f.draws.push_back(draw(small, red, at(1.5f, 0)));
  f.draws.push_back(draw(small, green, at(0, -1.5f)));
  struct Step {
    const char* what;
    bool listed;
    std::vector<std::uint32_t> changed;
    std::function<void(Frame&)> change;
    std::vector<std::pair<glm::vec2, glm::ivec3>> expect;  // a place and the colour there
  };
  const glm::ivec3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
  const std::vector<Step> steps = {
      {"first frame, compared", false, {}, [](Frame&) {},
       {{{-1.5f, 0}, kRed}, {{1.5f, 0}, kRed}, {{0, -1.5f}, kGreen}}},
      {"nothing named", true, {}, [](Frame&) {}, {{{-1.5f, 0}, kRed}, {{1.5f, 0}, kRed}, {{0, -1.5f}, kGreen}}},
      {"a named move", true, {0}, [&](Frame& fr) { fr.draws[0].world_from_local = at(0, 1.5f); },
       {{{-1.5f, 0}, kBlack}, {{0, 1.5f}, kRed}, {{1.5f, 0}, kRed}}},
      {"a named material swap and layer change", true, {2, 1},
       [&](Frame& fr) {
         fr.draws[1].material = green;
         fr.draws[2].render_layers = 1ull << 3;
       },
       {{{1.5f, 0}, kGreen}, {{0, 1.5f}, kRed}, {{0, -1.5f}, kBlack}}},
      {"a named draw emptied, a place past the end ignored", true, {1, 7},
       [&](Frame& fr) { fr.draws[1].mesh = MeshId{}; }, {{{1.5f, 0}, kBlack}, {{0, 1.5f}, kRed}}},
      {"an unnamed move is not seen", true, {},
       [&](Frame& fr) { fr.draws[0].world_from_local = at(-1.5f, 1.5f); }, {{{0, 1.5f}, kRed}, {{-1.5f, 1.5f}, kBlack}}},
      {"compared again", false, {}, [](Frame&) {}, {{{0, 1.5f}, kBlack}, {{-1.5f, 1.5f}, kRed}}},
      {"a draw added: compared whatever is named", true, {},
       [&](Frame& fr) { fr.draws.push_back(draw(small, green, at(1.5f, 1.5f))); },
       {{{1.5f, 1.5f}, kGreen}, {{-1.5f, 1.5f}, kRed}}},
  };
  for (const Step& step : steps) {
    step.change(f);
    f.draws_listed = step.listed;
    f.changed_draws = step.changed;
    const Image img = render(f, t);
    for (const auto& [place, colour] : step.expect)
      expect_rgb(img, std::uint32_t(32 + place.x * per_unit), std::uint32_t(32 - place.y * per_unit), colour, 0,
                 step.what);
  }
  r().destroy_mesh(small);
  r().destroy_image(t);
}

TEST_F(RendererTest, RepeatedMeshesShareOneCallPerMaterial) {
  // Two materials binding different images draw apart; two differing in
  // their values alone are one batch, whose draws of one mesh are one
  // instanced call however the materials mix.
  struct Case {
    const char* what;
    bool own_image;
    std::uint32_t commands, multi_draws, draws;
  };
  const Case cases[] = {
      {"different images", true, 3, 2, 3},  // small red, small green, big red; the two reds' runs in one multi-draw
      {"one batch", false, 2, 1, 2},        // the small quads of both, the big red
  };
  ImageId t = target(64, 64);
  MeshId small = *r().create_mesh(Mesh::quad(0.5f, 0.5f));
  for (const Case& c : cases) {
    Frame f;
    f.cameras.push_back(camera(t, 8.0f));
    const MaterialId red = unlit({1, 0, 0, 1});
    const MaterialId green = c.own_image ? unlit_own_image({0, 1, 0, 1}) : unlit({0, 1, 0, 1});
    // A 4 x 4 grid of small quads, alternating two materials by column, given
    // in an order that mixes them; and one big quad of the red material behind.
    for (int i = 0; i < 16; ++i) {
      const int x = (i * 7) % 4, y = (i * 7 / 4) % 4;
      f.draws.push_back(draw(small, x % 2 ? green : red,
                             glm::translate(glm::mat4(1), glm::vec3(float(x) - 1.5f, float(y) - 1.5f, 0))));
    }
    f.draws.push_back(draw(quad_, red, glm::translate(glm::mat4(1), glm::vec3(0, 3.5f, -1))));
    Image img = render(f, t);
    EXPECT_EQ(r().stats().instances, 17u) << c.what;
    EXPECT_EQ(r().stats().draw_commands, c.commands) << c.what;
    EXPECT_EQ(r().stats().draws, r().device().multi_draw ? c.multi_draws : c.draws) << c.what;
    // Every quad is where its own transform puts it, in its own material's colour.
    const float per_unit = 64 / (2 * 8.0f * std::tan(0.7853982f / 2));
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        const auto px = std::uint32_t(32 + (float(x) - 1.5f) * per_unit);
        const auto py = std::uint32_t(32 - (float(y) - 1.5f) * per_unit);
        expect_rgb(img, px, py, x % 2 ? glm::ivec3{0, 255, 0} : glm::ivec3{255, 0, 0}, 0, c.what);
      }
    expect_rgb(img, 32, 32, {0, 0, 0}, 0, c.what);
    r().destroy_material(red);
    r().destroy_material(green);
  }
  r().destroy_mesh(small);
  r().destroy_image(t);
}

TEST_F(RendererTest, RenderLayersHideWhatACameraDoesNotSee) {
  ImageId t = target();
  Frame f;
  CameraView cam = camera(t);
  cam.render_layers = 1ull << 5;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, unlit({1, 0, 0, 1}), glm::mat4(1), 1ull << 0));
  Image img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {0, 0, 0}, 0, "layer 0 hidden");
  f.draws[0].render_layers = (1ull << 5) | (1ull << 63);
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {255, 0, 0}, 0, "layer 5 seen");
  f.cameras[0].render_layers = 1ull << 63;
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {255, 0, 0}, 0, "layer 63 seen");
}

TEST_F(RendererTest, TwoCamerasWithViewportsAndOrder) {
  ImageId t = target(32, 16);
  Frame f;
  CameraView full = camera(t);
  full.clear_color = glm::vec4(1, 0, 0, 1);
  full.order = 0;
  CameraView left = camera(t);
  left.clear_color = glm::vec4(0, 0, 1, 1);
  left.order = 1;
  left.viewport = Viewport{{0, 0}, {16, 16}};
  // Listed out of order: the order field decides.
  f.cameras = {left, full};
  Image img = render(f, t);
  expect_rgb(img, 4, 8, {0, 0, 255}, 0, "left");
  expect_rgb(img, 28, 8, {255, 0, 0}, 0, "right");

  f.cameras[0].order = -1;  // now the full camera clears over it
  img = render(f, t);
  expect_rgb(img, 4, 8, {255, 0, 0}, 0, "covered");

  // A camera that clears nothing draws over what the earlier one left.
  CameraView overlay = camera(t);
  overlay.clear_color.reset();
  overlay.order = 5;
  overlay.viewport = Viewport{{16, 0}, {16, 16}};
  f.cameras = {full, overlay};
  f.draws.push_back(draw(quad_, unlit({0, 1, 0, 1}), glm::scale(glm::mat4(1), glm::vec3(0.2f)), 2));
  f.cameras[1].render_layers = 2;
  img = render(f, t);
  expect_rgb(img, 24, 8, {0, 255, 0}, 0, "overlay quad");
  expect_rgb(img, 17, 1, {255, 0, 0}, 0, "kept");
  expect_rgb(img, 8, 8, {255, 0, 0}, 0, "full camera does not see layer 1");
}

TEST_F(RendererTest, AtmosphericFogAndDirectionalGlow) {
  // Every pixel at nearly 5 m; red seen through a fog that takes light away
  // by channel and adds blue.
  ImageId t = target();
  FogSettings fog;
  fog.falloff = FogFalloff::Atmospheric;
  fog.color = {0, 0, 1, 1};
  fog.extinction = {0.2f, 0.1f, 0.0f};
  fog.inscattering = {0.1f, 0.1f, 0.1f};
  MaterialId red = unlit({1, 0, 0, 1});
  Frame f;
  CameraView cam = camera(t, 5.0f);
  cam.fov_y = 0.2f;
  cam.fog = fog;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, red));
  const float lost_r = 1.0f - std::exp(-1.0f), gained = 1.0f - std::exp(-0.5f);
  Image img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1.0f - lost_r, 0, gained}), 3, "atmospheric");
  // A sun behind the quad (the view looks straight at it) glows in the fog's colour.
  f.cameras[0].fog->directional_light_color = {0, 1, 0, 0.5f};
  f.cameras[0].fog->directional_light_exponent = 4.0f;
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = {0, 0, 1};  // shining towards the camera: the camera looks at it
  f.lights.push_back(sun);
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1.0f - lost_r, 0.5f * gained, gained}), 4, "glow towards the sun");
  f.lights[0].direction = {0, 0, -1};  // behind the camera: no glow
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1.0f - lost_r, 0, gained}), 3, "no glow away from the sun");
}

TEST_F(RendererTest, FogFadesTowardsItsColour) {
  ImageId t = target();
  const glm::vec3 fog_colour{0.0f, 1.0f, 0.0f};
  struct Case {
    FogSettings fog;
    float amount;  // at 5 m
  };
  FogSettings linear;
  linear.color = glm::vec4(fog_colour, 1);
  linear.start = 0;
  linear.end = 10;
  FogSettings expo = linear;
  expo.falloff = FogFalloff::Exponential;
  expo.density = 0.2f;
  FogSettings squared = expo;
  squared.falloff = FogFalloff::ExponentialSquared;
  squared.density = 0.1f;
  FogSettings half = linear;
  half.color.a = 0.5f;
  const Case cases[] = {
      {linear, 0.5f}, {expo, 1.0f - std::exp(-1.0f)}, {squared, 1.0f - std::exp(-0.25f)}, {half, 0.25f}};
  MaterialId red = unlit({1, 0, 0, 1});
  for (const Case& c : cases) {
    Frame f;
    CameraView cam = camera(t, 5.0f);
    cam.fov_y = 0.2f;  // every pixel at nearly 5 m
    cam.fog = c.fog;
    f.cameras.push_back(cam);
    f.draws.push_back(draw(quad_, red));
    Image img = render(f, t);
    expect_rgb(img, kSize / 2, kSize / 2, to_srgb8(glm::mix(glm::vec3(1, 0, 0), fog_colour, c.amount)), 3, "fog");
  }
  // The material's fog switch turns it off.
  StandardMaterialDesc d;
  d.params.base_color = {1, 0, 0, 1};
  d.params.unlit = true;
  d.params.fog_enabled = false;
  Frame f;
  CameraView cam = camera(t, 5.0f);
  cam.fog = linear;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, material(d)));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {255, 0, 0}, 0, "no fog");
}

// One 4x4 block of each BC kind holding a single colour (RGB565 `c`, alpha 255).
std::vector<std::uint8_t> bc_block(ImageFormat f, std::uint16_t c) {
  std::vector<std::uint8_t> color = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 8),
                                     0, 0, 0, 0};
  switch (f) {
    case ImageFormat::Bc1Srgb:
    case ImageFormat::Bc1Unorm:
      return color;
    case ImageFormat::Bc2Srgb:
    case ImageFormat::Bc2Unorm: {
      std::vector<std::uint8_t> b(8, 0xFF);
      b.insert(b.end(), color.begin(), color.end());
      return b;
    }
    default: {
      std::vector<std::uint8_t> b = {255, 0, 0, 0, 0, 0, 0, 0};  // alpha endpoint 0 everywhere
      b.insert(b.end(), color.begin(), color.end());
      return b;
    }
  }
}

TEST_F(RendererTest, BcTexturesSampleTheirColour) {
  if (!r().device().bc_textures) GTEST_SKIP() << "device without BC textures";
  // RGB565 (31, 32, 8): 255, 130, 66 after expansion.
  const std::uint16_t c = (31 << 11) | (32 << 5) | 8;
  const glm::ivec3 stored{255, 130, 66};
  const ImageFormat formats[] = {ImageFormat::Bc1Srgb, ImageFormat::Bc1Unorm, ImageFormat::Bc2Srgb,
                                 ImageFormat::Bc2Unorm, ImageFormat::Bc3Srgb, ImageFormat::Bc3Unorm};
  ImageId t = target();
  for (ImageFormat format : formats) {
    Image tex;
    tex.format = format;
    tex.width = tex.height = 8;
    tex.mip_levels = 2;  // 2x2 blocks, then one block
    for (int i = 0; i < 5; ++i) {
      auto b = bc_block(format, c);
      tex.data.insert(tex.data.end(), b.begin(), b.end());
    }
    tex.sampler = ImageSampler::nearest_clamp();
    auto id = r().create_image(tex);
    ASSERT_TRUE(id) << id.error().to_string();
    StandardMaterialDesc d;
    d.params.unlit = true;
    d.base_color_texture = *id;
    Frame f;
    f.cameras.push_back(camera(t, 1.5f));
    f.draws.push_back(draw(quad_, material(d)));
    Image img = render(f, t);
    // sRGB texels come back as stored; linear ones are encoded on the way out.
    glm::ivec3 want = stored;
    if (!format_is_srgb(format)) want = to_srgb8(glm::vec3(stored) / 255.0f);
    expect_rgb(img, kSize / 2, kSize / 2, want, 2, "bc");
  }
}

// BC1 with one-bit alpha: when the first endpoint is not above the second,
// index 3 is transparent black, which a mask cuts.
TEST_F(RendererTest, Bc1OneBitAlphaCutsUnderAMask) {
  if (!r().device().bc_textures) GTEST_SKIP() << "device without BC textures";
  const std::uint16_t black = 0, red = 0xF800;
  // Rows 0 and 1 pick index 1 (red), rows 2 and 3 index 3 (transparent).
  const std::vector<std::uint8_t> block = {std::uint8_t(black), std::uint8_t(black >> 8), std::uint8_t(red),
                                           std::uint8_t(red >> 8), 0x55, 0x55, 0xFF, 0xFF};
  ImageId t = target();
  for (ImageFormat format : {ImageFormat::Bc1Srgb, ImageFormat::Bc1Unorm}) {
    Image tex;
    tex.format = format;
    tex.width = tex.height = 4;
    tex.data = block;
    tex.sampler = ImageSampler::nearest_clamp();
    auto id = r().create_image(tex);
    ASSERT_TRUE(id) << id.error().to_string();
    StandardMaterialDesc d;
    d.params.unlit = true;
    d.params.alpha_mode = AlphaMode::mask(0.5f);
    d.base_color_texture = *id;
    Frame f;
    CameraView cam = camera(t, 1.0f / std::tan(0.3926991f));  // quad fills the view
    cam.clear_color = glm::vec4(0, 0, 1, 1);
    f.cameras.push_back(cam);
    f.draws.push_back(draw(quad_, material(d)));
    Image img = render(f, t);
    expect_rgb(img, kSize / 2, kSize / 4, {255, 0, 0}, 0, "opaque texels");
    expect_rgb(img, kSize / 2, kSize * 3 / 4, {0, 0, 255}, 0, "transparent texels cut");
  }
}

// A camera's mip bias moves the standard material's textures to coarser
// (or finer) levels: a texture whose levels have their own colours shows
// level 0 on a quad that magnifies it, the last level under a large bias.
TEST_F(RendererTest, MipBiasPicksTheTextureLevel) {
  const glm::u8vec4 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  Image tex;
  tex.format = ImageFormat::Rgba8Srgb;
  tex.width = tex.height = 8;
  tex.mip_levels = 4;
  tex.sampler.mipmap_filter = FilterMode::Nearest;
  for (std::uint32_t level = 0; level < 4; ++level) {
    const Image one = Image::solid(8u >> level, 8u >> level, colours[level]);
    tex.data.insert(tex.data.end(), one.data.begin(), one.data.end());
  }
  auto id = r().create_image(tex);
  ASSERT_TRUE(id) << id.error().to_string();
  StandardMaterialDesc d;
  d.params.unlit = true;
  d.base_color_texture = *id;
  const MaterialId m = material(d);
  ImageId t = target();
  struct Case {
    float bias;
    int level;
  };
  for (const Case c : {Case{0.0f, 0}, Case{-4.0f, 0}, Case{12.0f, 3}}) {
    Frame f;
    f.cameras.push_back(camera(t));
    f.cameras[0].mip_bias = c.bias;
    f.draws.push_back(draw(quad_, m));
    const glm::ivec4 got = pixel(render(f, t), kSize / 2, kSize / 2);
    EXPECT_EQ(glm::ivec3(got), glm::ivec3(colours[c.level])) << "bias " << c.bias;
  }
  r().destroy_material(m);
  r().destroy_image(*id);
}

// Each mip level and cube layer reaches the GPU where the layout says: a
// custom material reads an explicit level of a texture.
TEST_F(RendererTest, MipLevelsAndLayersLandWhereTheyBelong) {
  ASSERT_TRUE(r().shaders().add("embedded://test/lod.frag", R"glsl(// Test material: reproduces one mip level of a texture.
#version 460
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 0, std140) uniform Block { vec4 lod; } block;
layout(set = 1, binding = 1) uniform sampler2D tex;
layout(location = 0) out vec4 o;
void main() { o = vec4(textureLod(tex, v_uv0, block.lod.x).rgb, 1.0); }
)glsl"));
  const glm::u8vec4 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  Image uncompressed;
  uncompressed.format = ImageFormat::Rgba8Srgb;
  uncompressed.width = uncompressed.height = 8;
  uncompressed.mip_levels = 4;
  Image bc = uncompressed;
  bc.format = ImageFormat::Bc1Srgb;
  for (std::uint32_t level = 0; level < 4; ++level) {
    const std::uint32_t size = 8u >> level;
    Image one = Image::solid(size, size, colours[level]);
    uncompressed.data.insert(uncompressed.data.end(), one.data.begin(), one.data.end());
    const glm::u8vec4 c = colours[level];
    const std::uint16_t c565 = std::uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    const std::uint32_t blocks = std::max(1u, size / 4) * std::max(1u, size / 4);
    for (std::uint32_t b = 0; b < blocks; ++b)
      for (std::uint8_t byte : {std::uint8_t(c565), std::uint8_t(c565 >> 8), std::uint8_t(c565), std::uint8_t(c565 >> 8),
                                std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), std::uint8_t(0)})
        bc.data.push_back(byte);
  }
  ImageId t = target();
  std::vector<Image> images = {uncompressed};
  if (r().device().bc_textures) images.push_back(bc);
  for (const Image& img : images) {
    auto tex = r().create_image(img);
    ASSERT_TRUE(tex) << tex.error().to_string();
    for (int level = 0; level < 4; ++level) {
      CustomMaterialDesc d;
      d.fragment_shader = "embedded://test/lod.frag";
      const float lod[4] = {float(level), 0, 0, 0};
      d.uniform_data.resize(sizeof lod);
      std::memcpy(d.uniform_data.data(), lod, sizeof lod);
      d.textures = {*tex};
      auto m = r().create_material(d);
      ASSERT_TRUE(m) << m.error().to_string();
      Frame f;
      f.cameras.push_back(camera(t));
      f.draws.push_back(draw(quad_, *m));
      const glm::ivec4 got = pixel(render(f, t), kSize / 2, kSize / 2);
      EXPECT_EQ(glm::ivec3(got), glm::ivec3(colours[level])) << "level " << level << " format " << int(img.format);
    }
  }
}

TEST_F(RendererTest, UncompressedFormatsAndSamplers) {
  ImageId t = target();
  struct Case {
    Image image;
    glm::ivec3 want;
  };
  Image bgra = Image::solid(2, 2, {200, 100, 50, 255}, ImageFormat::Bgra8Srgb);
  Image r8 = Image::solid(2, 2, {128, 0, 0, 255}, ImageFormat::R8Unorm);
  Image half;
  half.format = ImageFormat::Rgba16Float;
  half.width = half.height = 1;
  const std::uint16_t one_half = 0x3800, zero = 0, one = 0x3C00;
  for (std::uint16_t v : {one_half, zero, one, one}) {
    half.data.push_back(std::uint8_t(v));
    half.data.push_back(std::uint8_t(v >> 8));
  }
  const Case cases[] = {
      {bgra, {200, 100, 50}},
      {r8, to_srgb8({128 / 255.0f, 0, 0})},
      {half, to_srgb8({0.5f, 0, 1})},
  };
  for (const Case& c : cases) {
    auto id = r().create_image(c.image);
    ASSERT_TRUE(id) << id.error().to_string();
    StandardMaterialDesc d;
    d.params.unlit = true;
    d.base_color_texture = *id;
    Frame f;
    f.cameras.push_back(camera(t));
    f.draws.push_back(draw(quad_, material(d)));
    expect_rgb(render(f, t), kSize / 2, kSize / 2, c.want, 2, "format");
  }
  // Repeat versus clamp: a 2x1 texture with the quad's UVs scaled by 2.
  Image stripes;
  stripes.format = ImageFormat::Rgba8Srgb;
  stripes.width = 2;
  stripes.height = 1;
  stripes.data = {255, 0, 0, 255, 0, 0, 255, 255};
  Mesh wide = Mesh::quad(2, 2);
  for (auto& uv : wide.uv0) uv *= 2.0f;
  MeshId wide_id = *r().create_mesh(wide);
  for (AddressMode mode : {AddressMode::Repeat, AddressMode::ClampToEdge}) {
    stripes.sampler = ImageSampler::nearest_clamp();
    stripes.sampler.address_u = mode;
    stripes.sampler.anisotropy = 1000.0f;  // clamped to the device's limit
    StandardMaterialDesc d;
    d.params.unlit = true;
    d.base_color_texture = *r().create_image(stripes);
    Frame f;
    f.cameras.push_back(camera(t, 1.0f / std::tan(0.3926991f)));  // quad fills the view
    f.draws.push_back(draw(wide_id, material(d)));
    Image img = render(f, t);
    // u runs 0..2: the right half repeats (red then blue) or clamps (blue).
    const glm::ivec3 right_half_first = mode == AddressMode::Repeat ? glm::ivec3{255, 0, 0} : glm::ivec3{0, 0, 255};
    expect_rgb(img, kSize * 5 / 8, kSize / 2, right_half_first, 0, "address mode");
  }
}

// A CPU device offers no anisotropic filtering: its filter can run without
// end on a pixel whose texture-coordinate derivatives are not finite, so a
// sampler asking for it gets plain trilinear filtering there.
TEST_F(RendererTest, CpuDeviceSamplesWithoutAnisotropy) {
  const DeviceInfo& info = r().device();
  if (info.kind == "cpu") EXPECT_EQ(info.max_anisotropy, 1.0f) << info.name;
  else EXPECT_GE(info.max_anisotropy, 1.0f) << info.name;
}

TEST_F(RendererTest, CubeSkyboxBehindTheScene) {
  ImageId t = target();
  const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                            {255, 255, 0, 255},         {0, 255, 255, 255}, {255, 0, 255, 255}};
  auto sky = r().create_image(Image::solid_cube(4, faces));
  ASSERT_TRUE(sky) << sky.error().to_string();
  Frame f;
  CameraView cam = camera(t, 10.0f);
  cam.skybox = *sky;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, unlit({1, 1, 1, 1}), glm::scale(glm::mat4(1), glm::vec3(0.5f))));
  Image img = render(f, t);
  expect_rgb(img, 1, 1, {255, 0, 255}, 0, "-z face");
  expect_rgb(img, kSize / 2, kSize / 2, {255, 255, 255}, 0, "scene in front");
  // Looking up (+y).
  f.cameras[0].world_from_view = glm::rotate(glm::mat4(1), 1.5707963f, glm::vec3(1, 0, 0));
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {0, 0, 255}, 0, "+y face");
}

// The sky's rotation turns the view direction before the lookup: looking
// down -z, each turn shows the face the turned direction points at.
TEST_F(RendererTest, SkyboxRotationTurnsTheSky) {
  ImageId t = target();
  const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                            {255, 255, 0, 255},         {0, 255, 255, 255}, {255, 0, 255, 255}};
  auto sky = r().create_image(Image::solid_cube(4, faces));
  ASSERT_TRUE(sky) << sky.error().to_string();
  struct Case {
    const char* name;
    glm::quat turn;
    glm::ivec3 seen;
  };
  const Case cases[] = {
      {"identity: -z", glm::quat(1, 0, 0, 0), {255, 0, 255}},
      {"quarter turn about y: -x", glm::angleAxis(1.5707963f, glm::vec3(0, 1, 0)), {0, 255, 0}},
      {"half turn about y: +z", glm::angleAxis(3.1415927f, glm::vec3(0, 1, 0)), {0, 255, 255}},
      {"quarter turn about x: +y", glm::angleAxis(1.5707963f, glm::vec3(1, 0, 0)), {0, 0, 255}},
  };
  for (const Case& c : cases) {
    Frame f;
    CameraView cam = camera(t, 10.0f);
    cam.skybox = *sky;
    cam.skybox_rotation = {c.turn.x, c.turn.y, c.turn.z, c.turn.w};
    f.cameras.push_back(cam);
    Image img = render(f, t);
    expect_rgb(img, kSize / 2, kSize / 2, c.seen, 0, c.name);
  }
}

TEST_F(RendererTest, HdrCameraMatchesAndKeepsWhatItDoesNotClear) {
  ImageId t = target();
  Frame f;
  CameraView base = camera(t);
  base.clear_color = glm::vec4(0, 0, 1, 1);
  CameraView hdr = camera(t);
  hdr.hdr = true;
  hdr.order = 1;
  hdr.clear_color.reset();
  f.cameras = {base, hdr};
  f.draws.push_back(draw(quad_, unlit({4.0f, 0.5f, 0, 1}), glm::scale(glm::mat4(1), glm::vec3(0.5f))));
  Image img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1, 0.5f, 0}), 2, "hdr");
  expect_rgb(img, 1, 1, {0, 0, 255}, 0, "kept");
}

TEST_F(RendererTest, CustomMaterialWithItsOwnShaderBlockAndTexture) {
  ASSERT_TRUE(r().shaders().add("embedded://test/tint.glsl",
                                "// Test tint module: reproduces a colour scale.\nvec3 tint(vec3 c, vec4 k) { return c * k.rgb; }\n"));
  ASSERT_TRUE(r().shaders().add("embedded://test/tinted.frag", R"glsl(// Test material: reproduces a tinted texture.
#version 460
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://test/tint.glsl"
layout(set = 1, binding = 0, std140) uniform Block { vec4 k; } block;
layout(set = 1, binding = 1) uniform sampler2D tex;
layout(location = 0) out vec4 o;
void main() { o = vec4(tint(texture(tex, v_uv0).rgb, block.k), 1.0); }
)glsl"));
  auto tex = r().create_image(Image::solid(1, 1, {255, 255, 255, 255}, ImageFormat::Rgba8Unorm));
  ASSERT_TRUE(tex);
  CustomMaterialDesc d;
  d.fragment_shader = "embedded://test/tinted.frag";
  const float k[4] = {0.0f, 1.0f, 0.25f, 1.0f};
  d.uniform_data.resize(sizeof k);
  std::memcpy(d.uniform_data.data(), k, sizeof k);
  d.textures = {*tex};
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  ImageId t = target();
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, *m));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, to_srgb8({0, 1, 0.25f}), 2, "custom");

  // Updating the block changes the next frame.
  const float k2[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(d.uniform_data.data(), k2, sizeof k2);
  ASSERT_TRUE(r().update_material(*m, d));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {255, 0, 0}, 0, "updated");

  CustomMaterialDesc broken;
  broken.fragment_shader = "embedded://test/missing.frag";
  EXPECT_FALSE(r().create_material(broken));
}

TEST_F(RendererTest, CullModeAndDepthOrder) {
  ImageId t = target();
  StandardMaterialDesc d;
  d.params.unlit = true;
  d.params.base_color = {1, 0, 0, 1};
  Frame f;
  f.cameras.push_back(camera(t));
  // Seen from behind, a back-culled quad disappears; with no culling it shows.
  const glm::mat4 flipped = glm::rotate(glm::mat4(1), 3.14159265f, glm::vec3(0, 1, 0));
  f.draws.push_back(draw(quad_, material(d), flipped));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {0, 0, 0}, 0, "culled");
  d.params.cull_mode = CullMode::None;
  f.draws[0].material = material(d);
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {255, 0, 0}, 0, "both sides");
  // The nearer opaque quad wins whatever the draw order.
  f.draws.push_back(draw(quad_, unlit({0, 1, 0, 1}), glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.5f))));
  expect_rgb(render(f, t), kSize / 2, kSize / 2, {0, 255, 0}, 0, "nearer");
}

TEST_F(RendererTest, StandardMaterialTextureSlots) {
  ImageId t = target();
  auto lit_frame = [&](MaterialId m, float ambient, std::optional<MeshId> mesh = std::nullopt) {
    Frame f;
    f.cameras.push_back(camera(t));
    f.draws.push_back(draw(mesh.value_or(quad_), m));
    f.ambient_brightness = ambient;
    return pixel(render(f, t), kSize / 2, kSize / 2);
  };
  // Emissive adds light of its own.
  StandardMaterialDesc emissive;
  emissive.params.base_color = {0, 0, 0, 1};
  emissive.params.emissive = {0.5f, 0, 0};
  EXPECT_NEAR(lit_frame(material(emissive), 0).r, to_srgb8({0.5f, 0, 0}).r, 1);

  // The lightmap is read through the second UV set and replaces the ambient term.
  Image lightmap;
  lightmap.format = ImageFormat::Rgba8Unorm;
  lightmap.width = 2;
  lightmap.height = 1;
  lightmap.data = {0, 0, 0, 255, 255, 255, 255, 255};
  lightmap.sampler = ImageSampler::nearest_clamp();
  StandardMaterialDesc lightmapped;
  lightmapped.lightmap_texture = *r().create_image(lightmap);
  lightmapped.params.lightmap_exposure = 0.5f;
  Mesh mesh = Mesh::quad(2, 2);
  mesh.uv1.assign(4, {0.75f, 0.5f});  // the white texel
  MeshId on_white = *r().create_mesh(mesh);
  mesh.uv1.assign(4, {0.25f, 0.5f});
  MeshId on_black = *r().create_mesh(mesh);
  const MaterialId lm = material(lightmapped);
  EXPECT_NEAR(lit_frame(lm, 5.0f, on_white).r, to_srgb8(glm::vec3(0.5f)).r, 1);
  EXPECT_EQ(lit_frame(lm, 5.0f, on_black).r, 0);

  // Occlusion darkens the ambient term, by its strength.
  StandardMaterialDesc occluded;
  occluded.occlusion_texture = *r().create_image(Image::solid(1, 1, {0, 0, 0, 255}, ImageFormat::Rgba8Unorm));
  occluded.params.occlusion_strength = 1.0f;
  EXPECT_EQ(lit_frame(material(occluded), 0.5f).r, 0);
  occluded.params.occlusion_strength = 0.5f;
  EXPECT_NEAR(lit_frame(material(occluded), 0.5f).r, to_srgb8(glm::vec3(0.25f)).r, 1);
}

TEST_F(RendererTest, NormalMapTurnsTheSurfaceTowardsTheLight) {
  ImageId t = target();
  // Light from 60 degrees towards +x; the map's normal leans the same way.
  const float s60 = std::sin(1.0471976f), c60 = std::cos(1.0471976f);
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = {-s60, 0, -c60};
  sun.intensity = 3.14159265f;
  StandardMaterialDesc d;
  d.params.perceptual_roughness = 1.0f;
  d.params.base_color = {0.5f, 0.5f, 0.5f, 1};
  auto shade = [&](const StandardMaterialDesc& desc) {
    Frame f;
    f.cameras.push_back(camera(t));
    f.draws.push_back(draw(quad_, material(desc)));
    f.lights.push_back(sun);
    return pixel(render(f, t), kSize / 2, kSize / 2).r;
  };
  const int flat = shade(d);
  const auto enc = [](float v) { return std::uint8_t(std::lround((v * 0.5f + 0.5f) * 255)); };
  d.normal_map_texture = *r().create_image(Image::solid(1, 1, {enc(s60), enc(0), enc(c60), 255}, ImageFormat::Rgba8Unorm));
  const int mapped = shade(d);
  EXPECT_NEAR(flat, to_srgb8(glm::vec3(0.5f * 0.5f)).r, 4);
  EXPECT_GT(mapped, flat + 20);
}

TEST_F(RendererTest, DepthBiasPullsACoplanarSurfaceForward) {
  ImageId t = target();
  StandardMaterialDesc green;
  green.params.unlit = true;
  green.params.base_color = {0, 1, 0, 1};
  Frame f;
  f.cameras.push_back(camera(t));
  f.draws.push_back(draw(quad_, unlit({1, 0, 0, 1})));
  f.draws.push_back(draw(quad_, material(green)));
  const int without = pixel(render(f, t), kSize / 2, kSize / 2).g;
  green.params.depth_bias = -1000.0f;
  f.draws[1].material = material(green);
  const int with = pixel(render(f, t), kSize / 2, kSize / 2).g;
  EXPECT_EQ(with, 255);
  EXPECT_EQ(without, 0);
}

TEST_F(RendererTest, ScreenshotWrittenAsPng) {
  ImageId t = target(16, 8);
  Frame f;
  CameraView cam = camera(t);
  cam.clear_color = glm::vec4(1, 1, 0, 1);
  f.cameras.push_back(cam);
  Image img = render(f, t);
  const auto path = std::filesystem::temp_directory_path() / ("tarnwick_render_test_shot_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(write_png(path, img.width, img.height, img.data));
  auto bytes = base::read_file(path);
  ASSERT_TRUE(bytes);
  auto back = decode_png(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 16u);
  EXPECT_EQ(back->height, 8u);
  EXPECT_EQ(back->data, img.data);
  EXPECT_EQ(pixel(*back, 3, 3), glm::ivec4(255, 255, 0, 255));
  std::filesystem::remove(path);
}

TEST_F(RendererTest, RejectsBadResources) {
  Mesh bad = Mesh::quad(1, 1);
  bad.colors.resize(1);
  EXPECT_FALSE(r().create_mesh(bad));
  Image short_image = Image::solid(2, 2, {0, 0, 0, 255});
  short_image.data.pop_back();
  EXPECT_FALSE(r().create_image(short_image));
  StandardMaterialDesc d;
  d.base_color_texture = ImageId{999999};
  EXPECT_FALSE(r().create_material(d));
  EXPECT_FALSE(r().read_target(ImageId{999999}));
  EXPECT_FALSE(r().read_window());
}

}  // namespace
}  // namespace eng::render
