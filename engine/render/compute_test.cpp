// Compute passes read back against the same functions worked out on the CPU:
// storage buffers (read-only and read-write), storage images, textures in a
// compute stage, passes in the render world's and a camera's phase, the
// barriers to later passes and materials, and their GPU spans. Synchronisation
// validation is on for the suite.
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/packing.hpp>

#include "engine/render/compute_world.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

// The fixture builds one validated renderer, a quad and small compute and fragment stages, and its
// tests run frames on the GPU and compare the results with values worked out in C++. A test fills
// storage buffers or images, lists dispatches and copies in a Frame, renders it, and reads the
// resource back or samples pixels of a camera's target. The helpers below turn C++ values into
// bytes and bindings, and the position of a binding in a dispatch is its binding number in the
// shader. The renderer outlives each test of the suite, so resources and settings carry over
// unless a test undoes them. A last test runs the same path through an app, with assets and an
// Extract system.
class ComputeTest : public RendererTest {
 protected:
  static void SetUpTestSuite() {
    RendererConfig config;
    config.validation = true;  // used when the layers are installed
    // A missing or wrong barrier may still give the right numbers on one device. With this on it
    // also shows up as a validation message, which TearDown turns into a failure.
    config.sync_validation = true;
    auto made = Renderer::create(config);
    ASSERT_TRUE(made) << made.error().to_string();
    renderer_ = std::move(*made);
    quad_ = *renderer_->create_mesh(Mesh::quad(2, 2));
    add_shaders();
  }
  void TearDown() override {
    // The failure is non-fatal, so each message is listed and the base class still gets its
    // TearDown. Reading them after every test ties a message to the test that caused it.
    for (const std::string& m : r().take_validation_messages()) ADD_FAILURE() << m;
    RendererTest::TearDown();
  }

  static void add_shaders() {
    // The return for i >= n matters when the last group is partly used: 1000 elements take 16
    // groups, 1024 invocations, and the last 24 must write nothing.
    ASSERT_TRUE(r().shaders().add("embedded://test/scale.comp",
                                  R"glsl(// Test stage: out[i] = in[i] * k.x + i * k.y, and a count of the runs.
#version 460
layout(local_size_x = 64) in;
layout(set = 0, binding = 0, std140) uniform Block { vec4 k; uint n; } block;
layout(set = 0, binding = 1, std430) readonly buffer In { float v[]; } src;
layout(set = 0, binding = 2, std430) buffer Out { float v[]; } dst;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= block.n) return;
  dst.v[i] = src.v[i] * block.k.x + float(i) * block.k.y;
}
)glsl"));
    // There is no bounds check here, so a dispatch must match its buffers: groups times 64 has to
    // equal the element count. Since += reads the old value, a dispatch that misses an earlier
    // write leaves a sum that is too small in magnitude.
    ASSERT_TRUE(r().shaders().add("embedded://test/accumulate.comp", R"glsl(// Test stage: acc[i] += add[i].
#version 460
layout(local_size_x = 64) in;
layout(set = 0, binding = 0, std430) readonly buffer Add { float v[]; } add;
layout(set = 0, binding = 1, std430) buffer Acc { float v[]; } acc;
void main() { acc.v[gl_GlobalInvocationID.x] += add.v[gl_GlobalInvocationID.x]; }
)glsl"));
    // The local size in z is 1, so the group count in z is the number of layers and p.z is the
    // layer. The tint's blue is added to that channel, which makes a wrong or unread texture
    // visible in every texel.
    ASSERT_TRUE(r().shaders().add("embedded://test/pattern.comp",
                                  R"glsl(// Test stage: a pattern of texel and layer, tinted by a texture's texel.
#version 460
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, std140) uniform Block { uvec4 size; } block;
layout(set = 0, binding = 1) uniform sampler2D tint;
layout(set = 0, binding = 2, rgba16f) uniform writeonly image2DArray dst;
void main() {
  uvec3 p = gl_GlobalInvocationID;
  if (p.x >= block.size.x || p.y >= block.size.y) return;
  vec3 t = texelFetch(tint, ivec2(0), 0).rgb;
  vec4 v = vec4(float(p.x) / 8.0, float(p.y) / 4.0, float(p.z) * 0.5 + t.b, 1.0);
  imageStore(dst, ivec3(p), v);
}
)glsl"));
    // The term (x + y) / 64 makes neighbouring texels differ, so a shifted or partial copy is
    // caught as well as a missing one. The history texture's own size bounds the writes, and layer
    // 0 is the one written.
    ASSERT_TRUE(r().shaders().add("embedded://test/step.comp",
                                  R"glsl(// Test stage: out = last frame's copy + (1, 2, 3, 4) / 16 per texel.
#version 460
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform sampler2D history;
layout(set = 0, binding = 1, rgba16f) uniform writeonly image2DArray dst;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, textureSize(history, 0)))) return;
  vec4 v = texelFetch(history, p, 0) + vec4(1.0, 2.0, 3.0, 4.0) / 16.0 + float(p.x + p.y) / 64.0;
  imageStore(dst, ivec3(p, 0), v);
}
)glsl"));
    ASSERT_TRUE(r().shaders().add("embedded://test/show.frag", R"glsl(// Test material: shows its texture's texel.
#version 460
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 1) uniform sampler2D tex;
layout(location = 0) out vec4 o;
void main() { o = vec4(textureLod(tex, vec2(0.5), 0.0).rgb, 1.0); }
)glsl"));
    // One 8x8 group covers the 4x4 image this is used on; stores beyond the image's edge have no
    // effect.
    ASSERT_TRUE(r().shaders().add("embedded://test/fill.comp", R"glsl(// Test stage: fills an image with one colour.
#version 460
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, std140) uniform Block { vec4 c; } block;
layout(set = 0, binding = 1, rgba16f) uniform writeonly image2DArray dst;
void main() { imageStore(dst, ivec3(gl_GlobalInvocationID), block.c); }
)glsl"));
    // Adding the source succeeds although nope() is not declared: the text is stored here, and the
    // compile error comes when a dispatch needs the stage.
    ASSERT_TRUE(r().shaders().add("embedded://test/broken.comp", "#version 460\nvoid main() { nope(); }\n"));
  }

  // Copies the elements' raw memory, so T must be trivially copyable. The length is the element
  // count times sizeof(T): 64 floats give 256 bytes.
  template <class T>
  static std::vector<std::uint8_t> bytes(const std::vector<T>& v) {
    std::vector<std::uint8_t> out(v.size() * sizeof(T));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
  }
  // Takes one value, with any padding it has, so a struct passed here must already be laid out as
  // the shader's block expects.
  template <class T>
  static std::vector<std::uint8_t> block_bytes(const T& v) {
    std::vector<std::uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &v, sizeof(T));
    return out;
  }
  // Reads the first n floats and ignores the rest; b must hold at least n * 4 bytes. Copying
  // avoids reading floats through a byte pointer.
  static std::vector<float> floats(const std::vector<std::uint8_t>& b, std::size_t n) {
    std::vector<float> out(n);
    std::memcpy(out.data(), b.data(), n * sizeof(float));
    return out;
  }
  static ComputeBinding uniform(std::vector<std::uint8_t> data) {
    ComputeBinding b;
    b.kind = ComputeBindingKind::Uniform;
    b.uniform_data = std::move(data);
    return b;
  }
  // The flag has to agree with the shader: blocks declared readonly are bound with false, those it
  // writes with true.
  static ComputeBinding buffer(StorageBufferId id, bool writable) {
    ComputeBinding b;
    b.kind = writable ? ComputeBindingKind::ReadWriteBuffer : ComputeBindingKind::ReadOnlyBuffer;
    b.buffer = id;
    return b;
  }
  // The kind is passed in because one image can play both parts: history_b below is created as a
  // storage image but is sampled as a Texture.
  static ComputeBinding image_binding(ImageId id, ComputeBindingKind kind) {
    ComputeBinding b;
    b.kind = kind;
    b.image = id;
    return b;
  }
  // Makes a zeroed Rgba16Float image that a stage can write and a test can read back. A failure is
  // recorded with EXPECT, as ASSERT cannot be used in a function that returns a value, and the
  // caller then gets a default id.
  static ImageId storage_image(std::uint32_t w, std::uint32_t h, std::uint32_t layers) {
    Image img;
    img.format = ImageFormat::Rgba16Float;
    img.width = w;
    img.height = h;
    img.layers = layers;
    img.storage = true;
    img.sampler = ImageSampler::nearest_clamp();
    // The size is worked out from the fields above, so this must come after them. At 8 bytes a
    // texel, 20 x 12 x 3 layers needs 5760 bytes.
    img.data.assign(img.expected_bytes(), 0);
    auto id = r().create_image(img);
    EXPECT_TRUE(id) << id.error().to_string();
    return id ? *id : ImageId{};
  }
};

// Mirrors the std140 block of scale.comp: k at byte 0, n at byte 16, and padding up to 32 because
// std140 rounds a block's size up to a multiple of 16.
struct ScaleBlock {
  glm::vec4 k;
  std::uint32_t n;
  std::uint32_t pad[3];
};

// A read-only input, a read-write output and a uniform block: the output is
// the CPU's function of the input, for counts that fill workgroups exactly
// and partly, and a second frame's new input reaches the pass.
TEST_F(ComputeTest, BuffersHoldWhatTheCpuWorksOut) {
  // 64 fills one workgroup exactly; 1000 rounds up to 16 groups and leaves 24 invocations past the
  // count.
  for (std::uint32_t n : {64u, 1000u}) {
    std::vector<float> in(n);
    for (std::uint32_t i = 0; i < n; ++i) in[i] = std::sin(float(i)) * 10.0f;
    auto src = r().create_storage_buffer(bytes(in));
    // Eight extra floats of -1 follow the output. Without the shader's early return, the run of
    // 1000 would overwrite them, since its invocations go up to index 1023.
    auto dst = r().create_storage_buffer(bytes(std::vector<float>(n + 8, -1.0f)));
    ASSERT_TRUE(src && dst);
    const ScaleBlock block{{1.5f, 0.25f, 0, 0}, n, {}};
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        // The new input changes the results, so output left from round 0 cannot pass: element 0
        // goes from 0 to 3, and its output from 0 to 4.5.
        for (float& v : in) v = -v + 3.0f;
        ASSERT_TRUE(r().write_storage_buffer(*src, 0, bytes(in)));
      }
      // The frame has no cameras. With nullopt the pass belongs to the render world's phase, which
      // has to run even when nothing is drawn.
      Frame f;
      f.compute_passes.push_back({"scale",
                                  std::nullopt,
                                  {{"embedded://test/scale.comp",
                                    {uniform(block_bytes(block)), buffer(*src, false), buffer(*dst, true)},
                                    {(n + 63) / 64, 1, 1}}}});
      ASSERT_TRUE(r().render(f));
      auto back = r().read_storage_buffer(*dst);
      ASSERT_TRUE(back) << back.error().to_string();
      const std::vector<float> got = floats(*back, n + 8);
      for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(got[i], in[i] * 1.5f + float(i) * 0.25f) << "n " << n << " i " << i << " round " << round;
      for (std::uint32_t i = n; i < n + 8; ++i) EXPECT_EQ(got[i], -1.0f) << "past the count";
    }
    r().destroy_storage_buffer(*src);
    r().destroy_storage_buffer(*dst);
  }
}

// Dispatches that read what earlier ones wrote, within a pass, across the
// render world's and a camera's phase and from frame to frame, see every
// write: the accumulator ends at the CPU's sum.
TEST_F(ComputeTest, LaterPassesSeeEarlierWrites) {
  // Must stay a multiple of 64, as accumulate.comp has no bounds check: 256 / 64 gives 4 full
  // groups.
  constexpr std::uint32_t n = 256;
  std::vector<float> add(n), acc(n, 0.0f);
  // Whole numbers from -2 to 4, so nine additions in float are exact and a lost or doubled one
  // shows clearly.
  for (std::uint32_t i = 0; i < n; ++i) add[i] = float(i % 7) - 2.0f;
  auto add_buf = r().create_storage_buffer(bytes(add));
  auto acc_buf = r().create_storage_buffer(bytes(acc));
  ASSERT_TRUE(add_buf && acc_buf);
  const ComputeDispatch step{
      "embedded://test/accumulate.comp", {buffer(*add_buf, false), buffer(*acc_buf, true)}, {n / 64, 1, 1}};
  ImageId t = target();
  for (int frame = 0; frame < 3; ++frame) {
    Frame f;
    f.cameras.push_back(camera(t));
    // Two equal dispatches in one pass: the second reads what the first has just written, with no
    // pass boundary between them.
    f.compute_passes.push_back({"world", std::nullopt, {step, step}});
    // The 0 is the order of the camera whose phase the pass joins. It reads the sums left by the
    // world phase of the same frame.
    f.compute_passes.push_back({"camera", 0, {step}});
    f.compute_passes.push_back({"absent camera", 7, {step}});  // no camera of order 7: not recorded
    ASSERT_TRUE(r().render(f));
  }
  auto back = r().read_storage_buffer(*acc_buf);
  ASSERT_TRUE(back);
  const std::vector<float> got = floats(*back, n);
  // Two dispatches in the world pass and one in the camera pass over 3 frames make 9. If the pass
  // for order 7 ran too, the factor would be 12. Element 0 ends at -2 * 9 = -18.
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(got[i], add[i] * 9.0f) << i;
  r().destroy_storage_buffer(*add_buf);
  r().destroy_storage_buffer(*acc_buf);
}

// A storage image of several layers written texel by texel, with a texture
// read in the stage, reads back as the CPU's pattern in every layer; a
// camera's material samples a storage image a pass filled earlier in the
// same frame.
TEST_F(ComputeTest, StorageImagesHoldThePatternAndMaterialsSeeIt) {
  // Neither side is a multiple of 8: the dispatch takes 3 x 2 groups per layer, 24 x 16
  // invocations, and the shader drops those outside 20 x 12.
  constexpr std::uint32_t w = 20, h = 12, layers = 3;
  const ImageId dst = storage_image(w, h, layers);
  // Blue 51 of 255 is 0.2. The image is created as Unorm, so the shader reads that value without
  // sRGB decoding.
  const glm::u8vec4 tint_rgba{0, 0, 51, 255};
  auto tint = r().create_image(Image::solid(1, 1, tint_rgba, ImageFormat::Rgba8Unorm));
  ASSERT_TRUE(tint);
  const glm::uvec4 size{w, h, 0, 0};
  Frame f;
  f.compute_passes.push_back({"pattern",
                              std::nullopt,
                              {{"embedded://test/pattern.comp",
                                {uniform(block_bytes(size)), image_binding(*tint, ComputeBindingKind::Texture),
                                 image_binding(dst, ComputeBindingKind::StorageImage)},
                                {(w + 7) / 8, (h + 7) / 8, layers}}}});
  ASSERT_TRUE(r().render(f));
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    auto back = r().read_image_layer(dst, layer);
    ASSERT_TRUE(back) << back.error().to_string();
    // Rows are tightly packed at four 16-bit halves a texel: 20 * 12 * 8 = 1920 bytes for one
    // layer.
    ASSERT_EQ(back->size(), std::size_t{w} * h * 8);
    const auto* half = reinterpret_cast<const std::uint16_t*>(back->data());
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        // The same formula as pattern.comp. Texel (19, 11) of layer 2 should hold 2.375, 2.75, 1.2
        // and 1.
        const glm::vec4 want{x / 8.0f, y / 4.0f, layer * 0.5f + 51.0f / 255.0f, 1.0f};
        for (int c = 0; c < 4; ++c) {
          const float got = glm::unpackHalf1x16(half[(std::size_t{y} * w + x) * 4 + c]);
          // Half floats have a relative precision, so the allowance grows with the value; the
          // constant part covers expected zeros.
          ASSERT_NEAR(got, want[c], std::abs(want[c]) * 1e-3f + 1e-3f) << x << "," << y << " layer " << layer;
        }
      }
  }

  // Filled and drawn in one frame, then filled otherwise and drawn again.
  const ImageId shown = storage_image(4, 4, 1);
  CustomMaterialDesc d;
  d.fragment_shader = "embedded://test/show.frag";
  // The first texture of the material is binding 1 of set 1, where show.frag reads it. The
  // material is made while the image is still all zero, so the colours seen later must come from
  // the passes.
  d.textures = {shown};
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  ImageId t = target();
  // The second round needs the image to go from being sampled back to being written. A draw that
  // saw last frame's content would show red instead of the new colour.
  for (const glm::vec4 colour : {glm::vec4(1, 0, 0, 1), glm::vec4(0, 0.5f, 1, 1)}) {
    Frame g;
    g.cameras.push_back(camera(t));
    g.draws.push_back(draw(quad_, *m));
    // Adding the pass after the draw does not change the order of work: the world phase comes
    // before the cameras.
    g.compute_passes.push_back(
        {"fill",
         std::nullopt,
         {{"embedded://test/fill.comp",
           {uniform(block_bytes(colour)), image_binding(shown, ComputeBindingKind::StorageImage)},
           {1, 1, 1}}}});
    // The pass writes linear values, so the expected pixel is encoded to sRGB first; 2 is the
    // tolerance in 8-bit steps. The texture is one flat colour, so the pixel does not depend on
    // where it is sampled.
    expect_rgb(render(g, t), kSize / 2, kSize / 2, to_srgb8(glm::vec3(colour)), 2, "filled this frame");
  }
  r().destroy_image(dst);
  r().destroy_image(shown);
}

// Image copies after a pass's dispatches: a dispatch that adds to last
// frame's copy (into a plain sampled image, and into a storage image that
// can be read back) accumulates frame after frame, and after each frame the
// copy holds that frame's output, so it landed after the dispatch; every
// layer of a layered image is copied, by a pass of copies alone, after an
// earlier pass wrote it; unlike images and missing ones are skipped whole.
TEST_F(ComputeTest, ImageCopiesFollowTheDispatchesOfTheirPass) {
  constexpr std::uint32_t w = 12, h = 9;
  const ImageId out = storage_image(w, h, 1), out_b = storage_image(w, h, 1), history_b = storage_image(w, h, 1);
  // Unlike storage_image, this leaves the storage flag unset: the image is a copy target and a
  // sampled texture. Its content is judged by the next frame's output, which is built on it.
  Image plain;
  plain.format = ImageFormat::Rgba16Float;
  plain.width = w;
  plain.height = h;
  plain.sampler = ImageSampler::nearest_clamp();
  plain.data.assign(plain.expected_bytes(), 0);
  auto history = r().create_image(plain);
  ASSERT_TRUE(history) << history.error().to_string();
  // Compares one layer with want(x, y, channel). An ASSERT in here leaves the lambda and not the
  // test, so later checks still run. The tolerance takes expected without abs, so want must not
  // return negative values.
  const auto expect_texels = [&](ImageId id, std::uint32_t layer, auto want, const char* what) {
    auto back = r().read_image_layer(id, layer);
    ASSERT_TRUE(back) << back.error().to_string();
    const auto* half = reinterpret_cast<const std::uint16_t*>(back->data());
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          const float expected = want(x, y, c);
          const float got = glm::unpackHalf1x16(half[(std::size_t{y} * w + x) * 4 + c]);
          ASSERT_NEAR(got, expected, expected * 2e-3f + 1e-3f) << what << " at " << x << "," << y << " channel " << c;
        }
  };
  // Reads one image as a texture and writes another as storage. The result reaches the next frame
  // only through the pass's copy, because no dispatch reads the image it writes.
  const auto step = [&](ImageId from, ImageId to) {
    return ComputeDispatch{
        "embedded://test/step.comp",
        {image_binding(from, ComputeBindingKind::Texture), image_binding(to, ComputeBindingKind::StorageImage)},
        {(w + 7) / 8, (h + 7) / 8, 1}};
  };
  for (int frames = 1; frames <= 4; ++frames) {
    Frame f;
    // The last list holds copies, source first. In the first frame the history is still zero, so
    // out gets exactly one step.
    f.compute_passes.push_back({"step", std::nullopt, {step(*history, out)}, {{out, *history}}});
    f.compute_passes.push_back({"step_b", std::nullopt, {step(history_b, out_b)}, {{out_b, history_b}}});
    ASSERT_TRUE(r().render(f));
    // Texel (3, 2) in channel 1 gains 2/16 + 5/64 = 0.203125 a frame and reaches 0.8125 after
    // four. The sums are multiples of 1/64 that a half float holds exactly.
    const auto want = [&](std::uint32_t x, std::uint32_t y, int c) {
      return frames * ((c + 1) / 16.0f + (x + y) / 64.0f);
    };
    expect_texels(out, 0, want, "accumulated through a plain image");
    expect_texels(out_b, 0, want, "accumulated through a storage image");
    // This check fixes the order of copy and dispatch. If the copy ran first, out_b would still
    // add up correctly, but history_b would be one frame behind and hold 0 after the first frame.
    expect_texels(history_b, 0, want, "the copy of this frame's output");
  }

  // Three layers, copied by a pass without dispatches into a storage image
  // (readable here); a copy between unlike images leaves its target alone.
  const ImageId layered = storage_image(w, h, 3), layered_copy = storage_image(w, h, 3);
  // One texel narrower than its source, which is enough for the copy to be refused.
  const ImageId narrow = storage_image(w - 1, h, 3);
  const glm::uvec4 size{w, h, 0, 0};
  // A black tint adds nothing to blue, so that channel is just layer * 0.5 in the check below.
  auto tint = r().create_image(Image::solid(1, 1, glm::u8vec4{0, 0, 0, 255}, ImageFormat::Rgba8Unorm));
  ASSERT_TRUE(tint);
  Frame g;
  g.compute_passes.push_back({"pattern",
                              std::nullopt,
                              {{"embedded://test/pattern.comp",
                                {uniform(block_bytes(size)), image_binding(*tint, ComputeBindingKind::Texture),
                                 image_binding(layered, ComputeBindingKind::StorageImage)},
                                {(w + 7) / 8, (h + 7) / 8, 3}}}});
  // The valid copy stands between two that must be skipped: the first shows that a skip does not
  // end the list, and the last, with an unknown source, must not disturb the layers just copied.
  g.compute_passes.push_back(
      {"copies", std::nullopt, {}, {{layered, narrow}, {layered, layered_copy}, {ImageId{777777}, layered_copy}}});
  ASSERT_TRUE(r().render(g));
  for (std::uint32_t layer = 0; layer < 3; ++layer)
    expect_texels(
        layered_copy, layer,
        [&](std::uint32_t x, std::uint32_t y, int c) { return glm::vec4(x / 8.0f, y / 4.0f, layer * 0.5f, 1.0f)[c]; },
        "copied layer");
  // The pattern writes alpha 1 in every texel, so a copy that was clipped to the smaller size
  // would leave non-zero bytes in this layer.
  auto untouched = r().read_image_layer(narrow, 2);
  ASSERT_TRUE(untouched);
  for (std::uint8_t b : *untouched) ASSERT_EQ(b, 0);
  for (ImageId id : {out, out_b, history_b, *history, layered, layered_copy, narrow, *tint}) r().destroy_image(id);
}

// A custom material's vertex and fragment stages read storage buffers: the
// vertex stage places the quad by a buffer's offset and the fragment stage
// takes its colour from a buffer a compute pass wrote earlier in the frame.
TEST_F(ComputeTest, MaterialsReadStorageBuffers) {
  // The offset is added in the mesh's local space, before world_from_local. The stage fills the
  // outputs of mesh_io.glsl itself, and giving v_previous_clip the current position means no
  // motion.
  ASSERT_TRUE(
      r().shaders().add("embedded://test/pulled.vert", R"glsl(// Test stage: a mesh vertex moved by a buffer's offset.
#version 460
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 1, std430) readonly buffer Offset { vec4 by; } offset;
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec2 a_uv0;
void main() {
  vec4 world = mesh.world_from_local * vec4(a_position + offset.by.xyz, 1.0);
  v_world_position = world.xyz;
  v_world_normal = vec3(0.0, 0.0, 1.0);
  v_world_tangent = vec4(1.0, 0.0, 0.0, 1.0);
  v_uv0 = a_uv0;
  v_uv1 = a_uv0;
  v_color = vec4(1.0);
  v_mesh_flags = 0u;
  v_mesh_tag = 0u;
  v_clip = view.clip_from_world * world;
  v_previous_clip = v_clip;
  gl_Position = v_clip;
}
)glsl"));
  ASSERT_TRUE(r().shaders().add("embedded://test/pulled.frag", R"glsl(// Test material: the colour a buffer holds.
#version 460
#include "embedded://eng/render/mesh_io.glsl"
layout(set = 1, binding = 2, std430) readonly buffer Colour { vec4 c; } colour;
layout(location = 0) out vec4 o;
void main() { o = vec4(colour.c.rgb, 1.0); }
)glsl"));
  ASSERT_TRUE(
      r().shaders().add("embedded://test/colour.comp", R"glsl(// Test stage: writes the block's colour into a buffer.
#version 460
layout(local_size_x = 1) in;
layout(set = 0, binding = 0, std140) uniform Block { vec4 c; } block;
layout(set = 0, binding = 1, std430) buffer Colour { vec4 c; } colour;
void main() { colour.c = block.c; }
)glsl"));
  // A vec4 because the shader's block holds one. The quad spans -1 to 1 in x, so 1.1 moves it to
  // 0.1 to 2.1, wholly right of the centre.
  const glm::vec4 right{1.1f, 0, 0, 0};
  auto offset = r().create_storage_buffer(block_bytes(right));
  auto colour = r().create_storage_buffer(block_bytes(glm::vec4(0)));
  ASSERT_TRUE(offset && colour);
  CustomMaterialDesc d;
  d.vertex_shader = "embedded://test/pulled.vert";
  d.fragment_shader = "embedded://test/pulled.frag";
  // With no textures in the material, the buffers take bindings 1 and 2 of set 1 in this order.
  // Swapping them would move the quad by the colour and paint it with the offset.
  d.storage_buffers = {*offset, *colour};
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  ImageId t = target();
  // Both rounds use the same material and buffer, so the second one fails if the draw reads the
  // colour of the frame before.
  for (const glm::vec4 c : {glm::vec4(0, 1, 0, 1), glm::vec4(1, 0.5f, 0, 1)}) {
    Frame f;
    f.cameras.push_back(camera(t));
    DrawItem di = draw(quad_, *m);
    // The move happens in the vertex stage, where culling on the CPU cannot see it; the test of
    // the mesh's own bounds would be made at the wrong place.
    di.frustum_culled = false;
    f.draws.push_back(di);
    // Runs in the phase of the camera of order 0, right before it draws, so the write must be made
    // visible to the fragment stage of that same camera.
    f.compute_passes.push_back(
        {"colour", 0, {{"embedded://test/colour.comp", {uniform(block_bytes(c)), buffer(*colour, true)}, {1, 1, 1}}}});
    const Image img = render(f, t);
    expect_rgb(img, kSize * 3 / 4, kSize / 2, to_srgb8(glm::vec3(c)), 2, "moved right, coloured by the pass");
    expect_rgb(img, kSize / 8, kSize / 2, {0, 0, 0}, 0, "the left part is empty");
  }
  r().destroy_material(*m);
  r().destroy_storage_buffer(*offset);
  r().destroy_storage_buffer(*colour);
}

// Each pass is one GPU span under its name; a stage that does not compile
// is reported once and its dispatch skipped while the others run; a
// dispatch naming a buffer the renderer does not have is skipped.
TEST_F(ComputeTest, SpansAndSkippedDispatches) {
  std::vector<float> one(64, 1.0f);
  auto add_buf = r().create_storage_buffer(bytes(one));
  auto acc_buf = r().create_storage_buffer(bytes(std::vector<float>(64, 0.0f)));
  ASSERT_TRUE(add_buf && acc_buf);
  const ComputeDispatch step{
      "embedded://test/accumulate.comp", {buffer(*add_buf, false), buffer(*acc_buf, true)}, {1, 1, 1}};
  // Copies of the good dispatch with one thing changed each, so the shader here, and the buffer id
  // below, is the sole reason for the skip.
  ComputeDispatch broken = step;
  broken.shader = "embedded://test/broken.comp";
  ComputeDispatch unknown = step;
  unknown.bindings[0].buffer = StorageBufferId{999999};
  r().set_gpu_timing(true);
  // Two frames, so the broken stage is asked for twice while one report is expected.
  for (int frame = 0; frame < 2; ++frame) {
    Frame f;
    // The good dispatch stands between the two that are skipped, which shows that neither of them
    // stops the pass.
    f.compute_passes.push_back({"first_span", std::nullopt, {broken, step, unknown}});
    f.compute_passes.push_back({"", std::nullopt, {step}});
    ASSERT_TRUE(r().render(f));
  }
  auto back = r().read_storage_buffer(*acc_buf);  // waits: the spans of the last frame are in
  ASSERT_TRUE(back);
  // One good dispatch in each of two passes over two frames adds 1 four times.
  EXPECT_FLOAT_EQ(floats(*back, 1)[0], 4.0f);
  const std::vector<std::string> errors = r().take_shader_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.comp"), std::string::npos) << errors[0];
  // Comes after the sum and error checks, so these still count on a device without timestamps.
  if (r().stats().gpu_spans.empty()) GTEST_SKIP() << "the device has no timestamps";
  std::vector<std::string> names;
  for (const GpuSpan& s : r().stats().gpu_spans) names.push_back(s.name);
  // The spans follow the order of the passes, one for each although the first lists three
  // dispatches. The pass with an empty name appears as "compute".
  EXPECT_EQ(names, (std::vector<std::string>{"first_span", "compute"}));
  r().set_gpu_timing(false);
  r().destroy_storage_buffer(*add_buf);
  r().destroy_storage_buffer(*acc_buf);
}

// Writes outside a buffer are refused whole; a frame's writes land in order.
TEST_F(ComputeTest, BufferWritesStayInsideTheBuffer) {
  auto b = r().create_storage_buffer(bytes(std::vector<float>(4, 0.0f)));
  ASSERT_TRUE(b);
  const std::vector<std::uint8_t> eight(8, 0xAB);
  // 12 + 8 = 20 is past the 16 bytes of the buffer. The first four bytes would fit, but the write
  // is refused as a whole.
  EXPECT_FALSE(r().write_storage_buffer(*b, 12, eight));
  // The offset is close to the largest size_t, and adding 8 wraps round to 5. A plain check of
  // offset + size against 16 would let it through.
  EXPECT_FALSE(r().write_storage_buffer(*b, ~std::size_t{0} - 2, eight));
  EXPECT_FALSE(r().write_storage_buffer(StorageBufferId{424242}, 0, eight));
  // Ends exactly at byte 16, the last place where eight bytes still fit.
  EXPECT_TRUE(r().write_storage_buffer(*b, 8, eight));
  ASSERT_TRUE(r().render(Frame{}));
  // No frame is rendered between this write and the read, yet the read must include it.
  EXPECT_TRUE(r().write_storage_buffer(*b, 0, std::vector<std::uint8_t>(4, 0x11)));
  auto back = r().read_storage_buffer(*b);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0], 0x11);
  // Bytes 4 to 7 lie between the two accepted writes and must still hold the initial zeros.
  EXPECT_EQ((*back)[4], 0);
  EXPECT_EQ((*back)[8], 0xAB);
  EXPECT_EQ((*back)[15], 0xAB);
  r().destroy_storage_buffer(*b);
}

// In an app: a system of the render world names a storage buffer asset and a
// storage image asset; the pass runs every frame, follows the buffer's
// changes, and its span reaches the diagnostics under its name.
TEST(ComputeWorld, PassesOfTheRenderWorldRunOnAssets) {
  OffscreenApp app(8, 8);
  // One group of 16 covers the 16 floats and the 4x4 image: i = 7 writes texel (3, 1). The image
  // gets the input and the buffer the scaled value, so each output is checked on its own.
  app.add_shader("embedded://test/world_scale.comp", R"glsl(// Test stage: out[i] = in[i] * 2 + 1.
#version 460
layout(local_size_x = 16) in;
layout(set = 0, binding = 0, std430) readonly buffer In { float v[]; } src;
layout(set = 0, binding = 1, std430) buffer Out { float v[]; } dst;
layout(set = 0, binding = 2, rgba16f) uniform writeonly image2DArray img;
void main() {
  uint i = gl_GlobalInvocationID.x;
  dst.v[i] = src.v[i] * 2.0 + 1.0;
  imageStore(img, ivec3(i % 4, i / 4, 0), vec4(src.v[i]));
}
)glsl");
  std::vector<float> in(16);
  // Steps of 0.5 up to 7.5 are exact in a half float too, so the image can be compared as strictly
  // as the buffer.
  for (int i = 0; i < 16; ++i) in[i] = float(i) * 0.5f;
  auto& buffers = app.world().resource_mut<Assets<StorageBuffer>>();
  StorageBuffer src{std::vector<std::uint8_t>(64)};
  std::memcpy(src.data.data(), in.data(), 64);
  const Handle<StorageBuffer> src_h = buffers.add(src);
  const Handle<StorageBuffer> dst_h = buffers.add(StorageBuffer{std::vector<std::uint8_t>(64)});
  Image img;
  img.format = ImageFormat::Rgba16Float;
  img.width = img.height = 4;
  img.storage = true;
  img.data.assign(img.expected_bytes(), 0);
  const Handle<Image> img_h = app.world().resource_mut<Assets<Image>>().add(img);
  // The system below is a plain function pointer and cannot capture, so the handles reach it
  // through this resource.
  struct Names {
    Handle<StorageBuffer> src, dst;
    Handle<Image> img;
  };
  app.world().insert_resource(Names{src_h, dst_h, img_h});
  app.app
      .add_systems(
          Extract,
          +[](World& w) {
            const Names& n = w.resource<Names>();
            // ComputePasses is emptied at every extraction, so the pass is added anew each frame.
            // Hence the ordering: before Extract the entry would be cleared, and after Render it
            // would come too late.
            w.resource_mut<ComputePasses>().passes.push_back(
                {"world_scale",
                 std::nullopt,
                 {{"embedded://test/world_scale.comp",
                   {ComputeBindingRef::read_only(n.src), ComputeBindingRef::read_write(n.dst),
                    ComputeBindingRef::storage_image(n.img)},
                   {1, 1, 1}}}});
          })
      .after(RenderSystems::Extract)
      .before(RenderSystems::Render);
  app.world().resource_mut<RenderDiagnostics>().gpu_timing = true;
  app.camera();
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      for (float& v : in) v = 7.0f - v;
      // Changing the asset in place through get_mut is all that is done here; the GPU copy has to
      // follow from that, with no explicit write.
      StorageBuffer* b = app.world().resource_mut<Assets<StorageBuffer>>().get_mut(src_h.id());
      ASSERT_NE(b, nullptr);
      std::memcpy(b->data.data(), in.data(), 64);
    }
    // Each run overwrites the output from the input, so the number of frames does not change the
    // result. They must come before the read, which fails for a buffer nothing has used.
    ASSERT_TRUE(app.frame(3));
    auto back = read_storage_buffer(app.world(), dst_h);
    ASSERT_TRUE(back) << back.error().to_string();
    std::vector<float> got(16);
    std::memcpy(got.data(), back->data(), 64);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got[i], in[i] * 2 + 1) << i << " round " << round;
    auto texels = read_storage_image(app.world(), img_h, 0);
    ASSERT_TRUE(texels) << texels.error().to_string();
    const auto* half = reinterpret_cast<const std::uint16_t*>(texels->data());
    // half[i * 4] is the red channel of texel i, counted row by row as the shader places them.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(glm::unpackHalf1x16(half[i * 4]), in[i]) << i;
  }
  // This test does not use the fixture, so its TearDown does not look at the messages; the app's
  // own count is checked instead.
  EXPECT_EQ(app.validation_errors(), 0u);
  const auto& series = app.world().resource<RenderDiagnostics>().series;
  // The span is required just on this software device; on others its absence is not a failure.
  if (app.world().resource<RenderStats>().device.find("llvmpipe") != std::string::npos) {
    EXPECT_TRUE(series.contains("render/world_scale/elapsed_gpu"));
  }
}

}  // namespace
}  // namespace eng::render::test
