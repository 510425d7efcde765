// The renderer's count of the device memory it holds: the ledger alone, then
// the renderer's allocations as the count sees them.
#include "engine/render/gpu_memory.hpp"

#include <gtest/gtest.h>

#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/renderer.hpp"

namespace eng::render {
namespace {

using K = GpuMemoryKind;

TEST(GpuMemoryLedger, AddsRemovesMovesAndKeepsThePeak) {
  GpuMemoryLedger ledger;
  // One operation, then the figures expected after it; `to` matters only for '>', and the other
  // rows just repeat their kind there.
  struct Step {
    char op;  // '+', '-', '>'
    K kind, to;
    std::uint64_t bytes;
    std::uint64_t texture, target, total, peak;
  };
  // The rows build on each other, so their order matters. After 1000 and 500 are added the peak is
  // 1500; dropping the texture leaves 500, and adding 200 makes 700, still below that peak.
  const Step steps[] = {
      {'+', K::Texture, K::Texture, 1000, 1000, 0, 1000, 1000},
      {'+', K::Intermediate, K::Intermediate, 500, 1000, 0, 1500, 1500},
      {'>', K::Intermediate, K::Target, 500, 1000, 500, 1500, 1500},  // a move is no new peak
      {'-', K::Texture, K::Texture, 1000, 0, 500, 500, 1500},
      {'+', K::Target, K::Target, 200, 0, 700, 700, 1500},
      {'-', K::Target, K::Target, 500, 0, 200, 200, 1500},
  };
  for (const Step& s : steps) {
    if (s.op == '+') ledger.add(s.kind, s.bytes);
    if (s.op == '-') ledger.remove(s.kind, s.bytes);
    if (s.op == '>') ledger.move(s.kind, s.to, s.bytes);
    const GpuMemoryUse& u = ledger.use();
    EXPECT_EQ(u.bytes_of(K::Texture), s.texture) << s.op << s.bytes;
    EXPECT_EQ(u.bytes_of(K::Target), s.target) << s.op << s.bytes;
    EXPECT_EQ(u.total_bytes(), s.total) << s.op << s.bytes;
    EXPECT_EQ(u.peak_bytes, s.peak) << s.op << s.bytes;
  }
  // Two allocations reached Target, the moved 500 and the added 200, and the 500 was removed, so
  // one of 200 bytes is left.
  EXPECT_EQ(ledger.use().allocations_of(K::Target), 1u);
  EXPECT_EQ(ledger.use().allocations_of(K::Intermediate), 0u);
  EXPECT_EQ(ledger.use().allocations_of(K::Texture), 0u);
}

TEST(GpuMemoryLedgerDeathTest, FreeingWhatWasNotHeldIsAFault) {
  GpuMemoryLedger ledger;
  ledger.add(K::Mesh, 64);
  // Staging never had an allocation, so the count alone trips the check. The death runs in a child
  // process, which leaves this ledger with its 64 mesh bytes for the next line.
  EXPECT_DEATH(ledger.remove(K::Staging, 64), "freed more device memory");
  // Here the kind does hold an allocation, and it is the byte comparison that fails, by one byte.
  EXPECT_DEATH(ledger.remove(K::Mesh, 65), "freed more device memory");
}

TEST(GpuMemoryKind, EveryKindHasItsOwnName) {
  std::set<std::string_view> names;
  // The set drops duplicates, so two kinds with one name, or a kind falling through to "other",
  // would leave it smaller than the number of kinds.
  for (std::size_t k = 0; k < kGpuMemoryKinds; ++k) names.insert(gpu_memory_kind_name(GpuMemoryKind(k)));
  EXPECT_EQ(names.size(), kGpuMemoryKinds);
  EXPECT_EQ(gpu_memory_kind_name(K::ShadowMap), "shadow maps");
}

// A renderer of its own, so that the counts are this suite's alone.
class GpuMemoryAccounting : public ::testing::Test {
 protected:
  // Runs once for the suite: the tests share one renderer and its counts carry over between them,
  // which is why they compare with figures taken at their own start instead of with zero.
  static void SetUpTestSuite() {
    auto r = Renderer::create(RendererConfig{});
    ASSERT_TRUE(r) << r.error().to_string();
    renderer_ = std::move(*r);
  }
  static void TearDownTestSuite() { renderer_.reset(); }
  static Renderer& r() { return *renderer_; }
  static const GpuMemoryUse& use() { return r().stats().memory; }
  static std::uint64_t bytes(K kind) { return use().bytes_of(kind); }
  // An image camera three units along +z that clears to opaque black, so it needs no earlier
  // contents in its target.
  static CameraView camera(ImageId target) {
    CameraView c;
    c.window_target = false;
    c.target_image = target;
    c.world_from_view = glm::translate(glm::mat4(1), glm::vec3(0, 0, 3));
    c.clear_color = glm::vec4(0, 0, 0, 1);
    return c;
  }
  static inline std::unique_ptr<Renderer> renderer_;
};

TEST_F(GpuMemoryAccounting, UploadsCountTheirImageAndLeaveNoStaging) {
  struct Case {
    const char* what;
    Image image;
    K kind;
    // The bare texel bytes of the first level, such as 64 * 32 * 4 = 8192 for the texture; the HDR
    // target counts 8 bytes a texel, not 4.
    std::uint64_t at_least;
  };
  Image volume;
  volume.format = ImageFormat::Rgba8Unorm;
  volume.width = volume.height = volume.depth = 16;
  volume.data.resize(16 * 16 * 16 * 4);
  const Case cases[] = {
      {"texture", Image::solid(64, 32, {1, 2, 3, 4}), K::Texture, 64 * 32 * 4},
      {"volume", volume, K::Volume, 16 * 16 * 16 * 4},
      {"target", Image::target(40, 20), K::Target, 40 * 20 * 4},
      {"hdr target", Image::hdr_target(40, 20), K::Target, 40 * 20 * 8},
  };
  for (const Case& c : cases) {
    // Copied by value, so that later changes to the renderer's figures do not reach it.
    const GpuMemoryUse before = use();
    auto id = r().create_image(c.image);
    ASSERT_TRUE(id) << c.what << ": " << id.error().to_string();
    const std::uint64_t added = bytes(c.kind) - before.bytes_of(c.kind);
    EXPECT_GE(added, c.at_least) << c.what;
    // The device may ask for more than the bare texels, so the bound is loose: 81920 bytes for the
    // 8192-byte texture. It also catches a count that shrank, since the unsigned difference would
    // wrap to a huge number.
    EXPECT_LT(added, 2 * c.at_least + 65536) << c.what;
    EXPECT_EQ(use().allocations_of(c.kind), before.allocations_of(c.kind) + 1) << c.what;
    EXPECT_EQ(use().total_bytes(), before.total_bytes() + added) << c.what << ": only its own kind grew";
    EXPECT_EQ(bytes(K::Staging), 0u) << c.what << ": the upload's staging buffer is freed";
    r().destroy_image(*id);
    // Only the byte array is compared, as the peak stays raised after the image is gone.
    EXPECT_EQ(use().bytes, before.bytes) << c.what << ": destroyed, every kind is as before";
  }
}

TEST_F(GpuMemoryAccounting, MeshStagingGoesOnceAFrameHasCopiedIt) {
  const GpuMemoryUse before = use();
  auto mesh = r().create_mesh(Mesh::quad(1, 1));
  ASSERT_TRUE(mesh);
  // A shared mesh block (made now, or by an earlier mesh) holds the quad.
  EXPECT_GT(bytes(K::Mesh), 0u);
  // Taken while the quad is alive, as the figure that destroying it and making another must not
  // change.
  const std::uint64_t live = bytes(K::Mesh);
  EXPECT_GT(bytes(K::Staging), 0u) << "the copy waits for the next frame";
  auto target = r().create_render_target(16, 16);
  ASSERT_TRUE(target);
  Frame f;
  f.cameras.push_back(camera(*target));
  // A camera without draws is enough here: the mesh's copy goes with the frame, whether or not
  // anything draws it.
  ASSERT_TRUE(r().render(f));
  ASSERT_TRUE(r().render(f));  // waits for the first
  EXPECT_EQ(bytes(K::Staging), 0u);
  r().destroy_mesh(*mesh);
  r().destroy_image(*target);
  r().wait_idle();
  // Counts are read again only after the device is idle and one more render call has run, here
  // with an empty frame.
  ASSERT_TRUE(r().render(Frame{}));
  // Meshes live in shared blocks that stay for the next meshes: a mesh made
  // after the destroyed one takes its space and no new block.
  EXPECT_EQ(bytes(K::Mesh), live);
  auto again = r().create_mesh(Mesh::quad(1, 1));
  ASSERT_TRUE(again);
  EXPECT_EQ(bytes(K::Mesh), live);
  r().destroy_mesh(*again);
  // The 16 x 16 target is gone as well, so targets are back at the starting figure.
  EXPECT_EQ(bytes(K::Target), before.bytes_of(K::Target));
}

// Cameras of one size share the renderer's colour and depth intermediates
// and the effects' images: a second camera adds none of its own.
TEST_F(GpuMemoryAccounting, CamerasOfOneSizeShareTheirIntermediates) {
  auto a = r().create_render_target(48, 24);
  auto b = r().create_render_target(48, 24);
  ASSERT_TRUE(a && b);
  Frame f;
  CameraView first = camera(*a);
  first.hdr = true;
  first.post.fxaa = Fxaa{};
  f.cameras.push_back(first);
  ASSERT_TRUE(r().render(f));
  // Figures with a single camera, the base the two-camera frame is held against.
  const GpuMemoryUse one = use();
  // 48 * 24 pixels at 8 bytes of Rgba16Float colour and 4 of depth make at least 13824 bytes.
  EXPECT_GE(one.bytes_of(K::Intermediate), 48u * 24 * (8 + 4)) << "HDR colour and depth";
  CameraView second = first;
  // Differs from the first camera only in its image and order; the equal size is what lets the two
  // share.
  second.target_image = *b;
  second.order = 1;
  f.cameras.push_back(second);
  ASSERT_TRUE(r().render(f));
  // Rendered twice, so that growth showing only in a later frame is caught too.
  ASSERT_TRUE(r().render(f));
  EXPECT_EQ(bytes(K::Intermediate), one.bytes_of(K::Intermediate));
  EXPECT_EQ(bytes(K::Post), one.bytes_of(K::Post));
  // Both cameras keep the default of one sample a pixel, so no multisampled attachment is
  // expected.
  EXPECT_EQ(bytes(K::Multisampled), 0u);
  r().destroy_image(*a);
  r().destroy_image(*b);
}

}  // namespace
}  // namespace eng::render
