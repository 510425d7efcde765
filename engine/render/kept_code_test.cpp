// A lit, fogged scene drawn frame after frame adds no more compiled code once
// its pipelines are made: a driver that compiled the stages anew with the
// frame's uniform-block values folded in (and kept every copy) would add
// executable memory with every frame.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

// Bytes of the process's anonymous executable mappings (compiled code).
std::size_t anonymous_code_bytes() {
  std::ifstream maps("/proc/self/maps");
  std::size_t total = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    in >> range >> perms >> offset >> dev >> inode >> path;
    if (perms.size() < 3 || perms[2] != 'x' || !path.empty()) continue;
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(range.c_str(), "%llx-%llx", &begin, &end) == 2) total += end - begin;
  }
  return total;
}

using KeptCodeTest = RendererTest;

TEST_F(KeptCodeTest, FramesWithChangingValuesAddNoCompiledCode) {
  // Lit materials bound in turn (two opaque ones sharing a pipeline, a
  // masked and a blended one), with a depth prepass, under a directional
  // light and exponential fog with its glow, as a match's are. (The masked
  // material's prepass alone had a stage compiled anew every frame.)
  StandardMaterialDesc red, blue;
  red.params.base_color = {0.8f, 0.2f, 0.2f, 1.0f};
  blue.params.base_color = {0.2f, 0.2f, 0.8f, 1.0f};
  blue.params.perceptual_roughness = 0.8f;
  StandardMaterialDesc cut = red, glass = blue;
  cut.params.alpha_mode = AlphaMode::mask(0.5f);
  glass.params.alpha_mode = AlphaMode::blend();
  glass.params.base_color.a = 0.5f;
  const MaterialId a = material(red), b = material(blue), c = material(cut), d = material(glass);
  const ImageId t = target();
  Frame f;
  CameraView cam = camera(t);
  FogSettings fog;
  fog.falloff = FogFalloff::Exponential;
  fog.density = 0.1f;
  fog.directional_light_color = {1.0f, 0.8f, 0.5f, 1.0f};
  cam.fog = fog;
  cam.depth_prepass = true;
  f.cameras.push_back(cam);
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(0.3f, -0.5f, -1.0f));
  sun.intensity = 3.0f;
  f.lights.push_back(sun);
  const glm::mat4 half = glm::scale(glm::mat4(1), glm::vec3(0.5f));
  f.draws.push_back(draw(quad_, a, glm::translate(glm::mat4(1), glm::vec3(-0.5f, 0, 0)) * half));
  f.draws.push_back(draw(quad_, b, glm::translate(glm::mat4(1), glm::vec3(0.5f, 0, -0.5f)) * half));
  f.draws.push_back(draw(quad_, c, glm::translate(glm::mat4(1), glm::vec3(0.0f, 0.6f, -0.2f)) * half));
  f.draws.push_back(draw(quad_, d, glm::translate(glm::mat4(1), glm::vec3(0.0f, -0.6f, 0.2f)) * half));
  const auto frame = [&](int i) {
    // The clock, the light and the fog move every frame.
    f.elapsed_seconds = i / 60.0;
    f.lights[0].intensity = 3.0f + 0.01f * i;
    f.cameras[0].fog->density = 0.1f + 0.001f * i;
    auto ok = r().render(f);
    ASSERT_TRUE(ok) << ok.error().to_string();
  };
  for (int i = 0; i < 6; ++i) frame(i);
  ASSERT_TRUE(r().read_target(t));  // every frame so far finished
  // Pipelines made on worker threads may still add code for a few frames;
  // a stage compiled anew every frame adds some every frame.
  std::size_t code = anonymous_code_bytes();
  int grew = 0;
  std::optional<Image> img;
  const int frames = 30;
  for (int i = 6; i < 6 + frames; ++i) {
    frame(i);
    auto got = r().read_target(t);  // the frame finished
    ASSERT_TRUE(got) << got.error().to_string();
    img = std::move(*got);
    const std::size_t now = anonymous_code_bytes();
    grew += now > code;
    code = now;
  }
  EXPECT_LT(grew, frames / 4) << "frames that added compiled code";
  // The opaque quads are drawn and lit.
  const glm::ivec4 left = pixel(*img, kSize / 4, kSize / 2), right = pixel(*img, 3 * kSize / 4, kSize / 2);
  EXPECT_GT(left.r, left.b);
  EXPECT_GT(right.b, right.r);
}

}  // namespace
}  // namespace eng::render::test
