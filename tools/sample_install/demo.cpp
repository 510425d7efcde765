#include "tools/sample_install/demo.hpp"

#include <cmath>

#include "base/fs.hpp"
#include "testing/drelk/demo/recorded_demo.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {

namespace {

struct Leg {
  float x0, y0, x1, y1;
};

// A runner going back and forth along its legs at 180 units a second.
testing::RecordedPose run(std::uint32_t client, const std::vector<Leg>& legs, float t) {
  float left = t * 180.0f;
  for (std::size_t i = 0;; i = (i + 1) % legs.size()) {
    const Leg& l = legs[i];
    const float len = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
    if (left <= len) {
      const float f = left / len;
      const float yaw = std::atan2(l.y1 - l.y0, l.x1 - l.x0) * 57.29578f;
      return {client, l.x0 + (l.x1 - l.x0) * f, l.y0 + (l.y1 - l.y0) * f, 0.0f, yaw, 0.0f};
    }
    left -= len;
  }
}

}  // namespace

std::vector<std::uint8_t> sample_demo_bytes() {
  testing::RecordedDemo d;
  d.map_name = kMapKey;
  d.players = {{1, "Ann"}, {2, "Bram"}, {3, "Cy"}, {4, "Dee"}, {5, "[BOT]Rex"}};
  const std::vector<Leg> ann{{-384, -64, 384, -64}, {384, -64, -384, -64}};
  const std::vector<Leg> dee{{-320, -320, 320, -320}, {320, -320, 384, 64}, {384, 64, -384, 64}, {-384, 64, -320, -320}};
  const std::vector<Leg> rex{{0, 384, 0, -384}, {0, -384, 0, 384}};
  for (int f = 0; f < 60 * 20; ++f) {
    const float t = float(f) / 20.0f;
    testing::RecordedFrame frame;
    frame.server_time = 20000 + f * 50;
    frame.poses.push_back(run(1, ann, t));
    frame.poses.push_back(run(4, dee, t));
    frame.poses.push_back(run(5, rex, t));
    // Bram walks to the north-west corner and holds it, looking across the
    // yard with a glance aside now and then, then walks over and holds the
    // south-east one.
    const float glance = (f % 40) < 8 ? 60.0f : 0.0f;
    if (t < 5.0f) {
      frame.poses.push_back(run(2, {{-384, -64, -300, 300}}, t * 370.0f / 5.0f / 180.0f));
    } else if (t < 30.0f) {
      frame.poses.push_back({2, -300.0f, 300.0f, 0.0f, -45.0f + glance, 5.0f});
    } else if (t < 35.0f) {
      frame.poses.push_back(run(2, {{-300, 300, 300, -300}}, (t - 30.0f) * 845.0f / 5.0f / 180.0f));
    } else {
      frame.poses.push_back({2, 300.0f, -300.0f, 0.0f, 135.0f, 0.0f});
    }
    // Cy comes in later, walks to the same corner and holds it a few units away.
    if (t >= 40.0f && t < 44.0f)
      frame.poses.push_back(run(3, {{-384, 64, -290, 310}}, (t - 40.0f) * 260.0f / 4.0f / 180.0f));
    else if (t >= 44.0f)
      frame.poses.push_back({3, -290.0f, 310.0f, 0.0f, -60.0f, 0.0f});
    d.frames.push_back(std::move(frame));
  }
  return testing::write_recorded_demo(d);
}

base::Result<void> write_sample_demo(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir / "main" / "demos", ec);
  if (ec) return base::fail("creating " + (dir / "main" / "demos").string() + ": " + ec.message());
  return base::atomic_write_file(dir / "main" / "demos" / kSampleDemoName, sample_demo_bytes());
}

}  // namespace sample_install
