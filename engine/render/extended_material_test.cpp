// Extended materials: the standard material with a game extension's own
// block, texture slots (cube ones included) and fragment stage.
#include <array>
#include <cstring>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

// Renders a quad with materials that add a block, a cube texture and a 2-D texture to the standard
// material, and compares pixels with colours worked out by hand. The helpers build a block, a
// material description and a one-draw frame; a test changes one part of them, creates or updates
// the material, and renders. Most cases use an unlit base colour, so the result is plain
// arithmetic on the block's values. The renderer and its shader sources are shared by the tests,
// which is why a source used by several is added once.
class ExtendedMaterialTest : public RendererTest {
 protected:
  // A 336-byte block as the world material's: params[0] tints the standard
  // colour, params[1].x weighs the cube texture looked up along +z and
  // params[1].y the 2-D texture's red.
  static std::vector<std::uint8_t> block(glm::vec4 tint, float cube_weight, float mask_weight = 0) {
    // 21 vec4 of 16 bytes make the 336 bytes. The array must match params[21] in the shaders, and
    // the elements not set stay zero.
    std::array<glm::vec4, 21> params{};
    params[0] = tint;
    params[1] = {cube_weight, mask_weight, 0, 0};
    std::vector<std::uint8_t> bytes(sizeof params);
    std::memcpy(bytes.data(), params.data(), sizeof params);
    return bytes;
  }
  // Each test that needs the stage calls this first, so the tests can run alone or in any order;
  // the static flag keeps later calls from adding the source again.
  static void add_tint_shader() {
    static bool added = false;
    if (added) return;
    added = true;
    // The extension's resources are in set 2: the block at binding 0, then the textures in the
    // order of the description. With a tint of 1 and both weights 0 the stage gives the standard
    // colour unchanged.
    ASSERT_TRUE(r().shaders().add("embedded://test/tinted_world.frag", R"glsl(#version 460
// Test extension: reproduces the standard material tinted by the extension's
// block, plus a cube texture and a 2-D texture of its own.
#include "embedded://eng/render/standard_material.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 params[21]; } ext;
layout(set = 2, binding = 1) uniform samplerCube env;
layout(set = 2, binding = 2) uniform sampler2D mask;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 base = standard_base_color(v_uv0);
  standard_alpha_test(base, standard_alpha_mode(), material.params1.x);
  StandardInput s = standard_input(base, v_uv0);
  vec3 c = standard_lighting(s) * ext.params[0].rgb;
  c += texture(env, vec3(0.0, 0.0, 1.0)).rgb * ext.params[1].x;
  c += vec3(texture(mask, v_uv0).r * ext.params[1].y, 0.0, 0.0);
  out_color = standard_output(s, vec4(c, base.a));
}
)glsl"));
  }
  // The base colour is unlit, so the expected pixel is (0.2, 0.4, 0.6) times the tint plus the
  // weighted textures. The 2-D slot is declared without an image, and its weight is 0 until a test
  // sets it.
  ExtendedMaterialDesc desc(ImageId cube, glm::vec4 tint, float cube_weight) {
    ExtendedMaterialDesc d;
    d.standard.params.base_color = {0.2f, 0.4f, 0.6f, 1};
    d.standard.params.unlit = true;
    d.fragment_shader = "embedded://test/tinted_world.frag";
    d.uniform_data = block(tint, cube_weight);
    d.textures = {{TextureSlotKind::Cube, cube}, {TextureSlotKind::Texture2d, {}}};
    return d;
  }
  // The five other faces are red, so looking up a wrong face adds red, which +z does not have.
  ImageId cube_image() {
    // Faces +x, -x, +y, -y, +z, -z; only +z is looked up.
    const std::array<glm::u8vec4, 6> faces = {glm::u8vec4{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255},
                                              {255, 0, 0, 255}, {0, 51, 102, 255}, {255, 0, 0, 255}};
    auto id = r().create_image(Image::solid_cube(1, faces, ImageFormat::Rgba8Unorm));
    EXPECT_TRUE(id) << id.error().to_string();
    return *id;
  }
  Frame frame_of(ImageId t, MaterialId m) {
    Frame f;
    f.cameras.push_back(camera(t, 4.0f));
    f.draws.push_back(draw(quad_, m));
    return f;
  }
};

// Follows one material through creation and two updates, isolating the cube, the block and the 2-D
// texture in turn by setting the other weights to zero.
TEST_F(ExtendedMaterialTest, BlockAndCubeTextureChangeTheColour) {
  add_tint_shader();
  ImageId t = target();
  ImageId cube = cube_image();
  auto m = r().create_material(desc(cube, {1, 0.5f, 0, 1}, 1.0f));
  ASSERT_TRUE(m) << m.error().to_string();
  // Standard colour times the tint, plus the cube's +z face (0.2, 0.4, 0.6 in unorm).
  Image img = render(frame_of(t, *m), t);
  // Base (0.2, 0.4, 0.6) times tint (1, 0.5, 0) is (0.2, 0.2, 0). The +z face holds 0, 51 and 102
  // of 255 and adds (0, 0.2, 0.4), which makes (0.2, 0.4, 0.4).
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.2f, 0.2f + 0.2f, 0.4f}), 2, "tinted");
  expect_rgb(img, 0, 0, {0, 0, 0}, 0, "background");

  // A new block reaches the next frame; the standard part follows its own update.
  ExtendedMaterialDesc d = desc(cube, {0, 1, 1, 1}, 0.0f);
  d.standard.params.base_color = {0.5f, 0.5f, 0.5f, 1};
  // Both halves change in one call: grey 0.5 times tint (0, 1, 1), with the cube's weight now 0,
  // gives (0, 0.5, 0.5).
  ASSERT_TRUE(r().update_material(*m, d));
  img = render(frame_of(t, *m), t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0, 0.5f, 0.5f}), 2, "updated");

  // The 2-D slot samples its own image.
  ImageId red = *r().create_image(Image::solid(1, 1, {255, 0, 0, 255}, ImageFormat::Rgba8Unorm));
  d.textures[1].image = red;
  // A black tint removes the standard colour, so what is left is the mask's red, 1.0 times 0.5.
  d.uniform_data = block({0, 0, 0, 1}, 0.0f, 0.5f);
  ASSERT_TRUE(r().update_material(*m, d));
  img = render(frame_of(t, *m), t);
  expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.5f, 0, 0}), 2, "2-D slot");

  r().destroy_material(*m);
  r().destroy_image(red);
  r().destroy_image(cube);
  r().destroy_image(t);
}

// Renders one lit scene twice, with the standard material and with a neutral extension of it, and
// takes the first image as the reference. No lighting value is worked out here, so the test holds
// however the standard shading is tuned.
TEST_F(ExtendedMaterialTest, LitStandardPartMatchesTheStandardMaterial) {
  add_tint_shader();
  ImageId t = target();
  Frame f = frame_of(t, {});
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(0.3f, -0.2f, -1));
  sun.intensity = 2.0f;
  f.lights.push_back(sun);
  f.ambient_brightness = 0.1f;
  StandardMaterialDesc standard;
  standard.params.base_color = {0.7f, 0.3f, 0.2f, 1};
  standard.params.perceptual_roughness = 0.4f;
  standard.params.metallic = 0.2f;
  // The material is the one thing that changes between the two renders; lights, ambient and camera
  // stay in f.
  f.draws[0].material = material(standard);
  const Image want = render(f, t);
  ExtendedMaterialDesc d = desc({}, {1, 1, 1, 1}, 0.0f);  // a neutral extension, black cube
  // Replaces the unlit part that desc() filled in, so that the lighting code runs in the
  // extension's stage too.
  d.standard = standard;
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  f.draws[0].material = *m;
  const Image got = render(f, t);
  // Samples an 8-pixel grid starting at 4, background included, with one 8-bit step allowed for
  // rounding.
  for (std::uint32_t y = 4; y < kSize; y += 8)
    for (std::uint32_t x = 4; x < kSize; x += 8) {
      const glm::ivec4 w = pixel(want, x, y);
      expect_rgb(got, x, y, {w.r, w.g, w.b}, 1, "lit");
    }
  r().destroy_material(*m);
  r().destroy_image(t);
}

// Two materials name the same broken stage. Creation must succeed for both, the compile error must
// appear once, and both must still draw.
TEST_F(ExtendedMaterialTest, BrokenShaderIsReportedOnceAndDrawsTheStandardMaterial) {
  ASSERT_TRUE(r().shaders().add("embedded://test/broken_world.frag", R"glsl(#version 460
// Test extension: reproduces nothing, it does not compile.
#include "embedded://eng/render/standard_material.glsl"
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(no_such_value); }
)glsl"));
  (void)r().take_shader_errors();
  ImageId t = target();
  // The red tint tells the two outcomes apart: with the extension applied the quad would be (0.2,
  // 0, 0), while the fallback shows the full base colour.
  ExtendedMaterialDesc d = desc({}, {1, 0, 0, 1}, 0.0f);
  d.fragment_shader = "embedded://test/broken_world.frag";
  auto first = r().create_material(d);
  auto second = r().create_material(d);
  ASSERT_TRUE(first) << first.error().to_string();
  ASSERT_TRUE(second) << second.error().to_string();
  const auto errors = r().take_shader_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken_world.frag"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("no_such_value"), std::string::npos) << errors[0];  // the compiler's own words
  // Drawn as the standard material (its unlit base colour, no tint), frame after frame.
  for (MaterialId m : {*first, *second}) {
    Image img = render(frame_of(t, m), t);
    expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.2f, 0.4f, 0.6f}), 2, "fallback");
  }
  // Updating with the same stage is accepted, and the error already taken above must not be
  // reported again.
  EXPECT_TRUE(r().update_material(*first, d));
  EXPECT_TRUE(r().take_shader_errors().empty());
  r().destroy_material(*first);
  r().destroy_material(*second);
  r().destroy_image(t);
}

// An own vertex stage moves the vertices by the extension's block (read in
// the vertex stage), in the main pass and in the prepass alike.
TEST_F(ExtendedMaterialTest, OwnVertexStageMovesTheMesh) {
  add_tint_shader();
  // Reads the same block as the fragment stage, from set 2 binding 0. The shift is added after
  // world_from_local, so it is in world units whatever the mesh's transform.
  ASSERT_TRUE(r().shaders().add("embedded://test/shifted_world.vert", R"glsl(#version 460
// Test vertex stage: the standard placement, then along world x by params[2].x.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 params[21]; } ext;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec2 a_uv0;
void main() {
  vec4 world = mesh.world_from_local * vec4(a_position, 1.0);
  world.x += ext.params[2].x;
  v_world_position = world.xyz;
  v_world_normal = normalize(mat3(mesh.normal_matrix[0].xyz, mesh.normal_matrix[1].xyz, mesh.normal_matrix[2].xyz) * a_normal);
  v_world_tangent = vec4(1.0, 0.0, 0.0, 1.0);
  v_uv0 = a_uv0;
  v_uv1 = a_uv0;
  v_color = vec4(1.0);
  v_mesh_flags = mesh.skin.z;
  v_mesh_tag = 0u;
  v_clip = view.clip_from_world * world;
  v_previous_clip = v_clip;
  gl_Position = v_clip;
}
)glsl"));
  ImageId t = target();
  struct Case {
    const char* what;
    float shift;
    bool prepass;
    bool left_covered, right_covered;
  };
  // The quad spans -1 to 1 in x, so a shift of 1.2 moves it to 0.2 to 2.2: the left sample is
  // uncovered and the right one covered. The last case repeats this with a prepass, whose depth
  // would lie at the old place if it used the standard vertex stage.
  const Case cases[] = {
      {"in place", 0.0f, false, true, false},
      {"moved right", 1.2f, false, false, true},
      {"moved right behind a prepass", 1.2f, true, false, true},
  };
  for (const Case& c : cases) {
    ExtendedMaterialDesc d = desc({}, {1, 1, 1, 1}, 0.0f);
    d.vertex_shader = "embedded://test/shifted_world.vert";
    d.uniform_data = block({1, 1, 1, 1}, 0.0f);
    // block() sets just the first two elements, so the bytes are copied out, params[2].x is
    // changed, and they are copied back; that float is at byte 32.
    std::array<glm::vec4, 21> params{};
    std::memcpy(params.data(), d.uniform_data.data(), sizeof params);
    params[2].x = c.shift;
    std::memcpy(d.uniform_data.data(), params.data(), sizeof params);
    auto m = r().create_material(d);
    ASSERT_TRUE(m) << m.error().to_string();
    // Without this check the "in place" case could pass on the fallback, as the standard material
    // draws the same colour at the same place.
    EXPECT_TRUE(r().take_shader_errors().empty()) << c.what;
    Frame f = frame_of(t, *m);
    f.cameras[0].depth_prepass = c.prepass;
    Image img = render(f, t);
    const glm::ivec3 colour = to_srgb8({0.2f, 0.4f, 0.6f}), clear{0, 0, 0};
    // World x -0.83 (inside the unmoved quad) and +1.25 (inside the moved one only).
    expect_rgb(img, kSize / 4, kSize / 2, c.left_covered ? colour : clear, 2, c.what);
    expect_rgb(img, kSize * 7 / 8, kSize / 2, c.right_covered ? colour : clear, 2, c.what);
    r().destroy_material(*m);
  }
  r().destroy_image(t);
}

// Checks that creation refuses an image whose shape does not fit its slot, and that an update
// refuses a description that differs from the material in block size, slot count or kind.
TEST_F(ExtendedMaterialTest, RejectsMismatchedSlotsAndShapes) {
  add_tint_shader();
  ImageId flat = *r().create_image(Image::solid(1, 1, {255, 255, 255, 255}));
  ImageId cube = cube_image();
  struct Case {
    const char* what;
    ImageId cube_slot, flat_slot;
  };
  // Each case has one wrong slot: in the second the cube slot gets a proper cube, so the refusal
  // must come from the 2-D one.
  const Case cases[] = {
      {"2-D image in a cube slot", flat, {}},
      {"cube image in a 2-D slot", cube, cube},
      {"unknown image", ImageId{999999}, {}},
  };
  for (const Case& c : cases) {
    ExtendedMaterialDesc d = desc(c.cube_slot, {1, 1, 1, 1}, 0.0f);
    d.textures[1].image = c.flat_slot;
    EXPECT_FALSE(r().create_material(d)) << c.what;
  }
  // The extension's shape is fixed at creation; a standard update does not apply to it.
  auto m = r().create_material(desc(cube, {1, 1, 1, 1}, 0.0f));
  ASSERT_TRUE(m);
  ExtendedMaterialDesc shorter = desc(cube, {1, 1, 1, 1}, 0.0f);
  // 16 bytes instead of 336, a valid length in itself but not the one the material was created
  // with.
  shorter.uniform_data.resize(16);
  EXPECT_FALSE(r().update_material(*m, shorter));
  ExtendedMaterialDesc fewer = desc(cube, {1, 1, 1, 1}, 0.0f);
  fewer.textures.pop_back();
  EXPECT_FALSE(r().update_material(*m, fewer));
  EXPECT_FALSE(r().update_material(*m, StandardMaterialDesc{}));
  EXPECT_FALSE(r().update_material(*m, CustomMaterialDesc{}));
  r().destroy_material(*m);
  r().destroy_image(cube);
  r().destroy_image(flat);
}

// Materials animate by the frame's clock, which wraps every hour so that it
// keeps its precision in long sessions.
TEST_F(ExtendedMaterialTest, ShadersReadTheFrameClock) {
  // Reads view.clock.x and ignores the lighting, so the pixel is either full white or black and
  // the test can compare exactly.
  ASSERT_TRUE(r().shaders().add("embedded://test/clock.frag", R"glsl(#version 460
// Test extension: white while the clock reads between 1 and 2 seconds.
#include "embedded://eng/render/standard_material.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 params[21]; } ext;
layout(location = 0) out vec4 out_color;
void main() {
  float on = view.clock.x >= 1.0 && view.clock.x < 2.0 ? 1.0 : 0.0;
  out_color = vec4(vec3(on), 1.0);
}
)glsl"));
  ImageId t = target();
  ExtendedMaterialDesc d;
  d.standard.params.unlit = true;
  d.fragment_shader = "embedded://test/clock.frag";
  d.uniform_data = block({1, 1, 1, 1}, 0.0f);
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  // 3601.5 wraps to 1.5 and must be white; without the wrap it would be black. 7200.25 is two
  // whole hours and wraps to 0.25, which is below the window.
  const struct {
    double seconds;
    bool white;
  } cases[] = {{0.5, false}, {1.5, true}, {2.5, false}, {3601.5, true}, {7200.25, false}};
  for (const auto& c : cases) {
    Frame f = frame_of(t, *m);
    f.elapsed_seconds = c.seconds;
    const Image img = render(f, t);
    EXPECT_EQ(pixel(img, img.width / 2, img.height / 2).r, c.white ? 255 : 0) << c.seconds;
  }
  r().destroy_material(*m);
}

}  // namespace
}  // namespace eng::render
