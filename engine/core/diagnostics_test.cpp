/*
 * Checks the series arithmetic on four values, then the plugin over five frames of a fixed 20 ms
 * step.
 */
#include "engine/core/diagnostics.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"

namespace eng {
namespace {

TEST(Diagnostics, HistoryIsBoundedAndSmoothingFollows) {
  DiagnosticSeries s;
  s.max_history = 3;
  s.smoothing = 0.5;
  for (double v : {10.0, 20.0, 30.0, 40.0}) s.add(v);
  EXPECT_EQ(s.history.size(), 3u);
  // The fourth value pushed out 10, leaving (20 + 30 + 40) / 3.
  EXPECT_DOUBLE_EQ(*s.average(), 30.0);
  EXPECT_DOUBLE_EQ(*s.latest(), 40.0);
  // Each value closes half the gap: 10, 15, 22.5, 31.25.
  EXPECT_DOUBLE_EQ(*s.smoothed, 10 + 5 + 7.5 + 8.75);
}

TEST(Diagnostics, PluginMeasuresFrames) {
  App app;
  app.insert_resource(TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
  app.add_plugin(FrameTimeDiagnosticsPlugin(120, 2.0 / 121.0));
  for (int i = 0; i < 5; ++i) app.update();
  const auto& d = app.world().resource<const FrameTimeDiagnostics>();
  EXPECT_EQ(d.frames, 5u);
  EXPECT_NEAR(*d.fps.average(), 50.0, 1e-6);
  EXPECT_NEAR(*d.frame_time_ms.latest(), 20.0, 1e-6);
}

}  // namespace
}  // namespace eng
