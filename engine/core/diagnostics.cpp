/*
 * Keeps bounded series of frame times and frame rates: a system in Last turns each frame's
 * real-time delta into milliseconds and frames per second, and adds both to the resource the
 * plugin inserted.
 */
#include "engine/core/diagnostics.hpp"

#include <chrono>

#include "engine/core/time.hpp"

namespace eng {

void DiagnosticSeries::add(double value) {
  history.push_back(value);
  ++count;
  total += value;
  while (history.size() > max_history) history.pop_front();
  // The first value seeds the average, so it does not climb from zero; later ones close the
  // fraction `smoothing` of the gap.
  smoothed = smoothed ? *smoothed + (value - *smoothed) * smoothing : value;
}

std::optional<double> DiagnosticSeries::average() const {
  if (history.empty()) return std::nullopt;
  double sum = 0;
  for (double v : history) sum += v;
  return sum / static_cast<double>(history.size());
}

std::optional<double> DiagnosticSeries::latest() const {
  if (history.empty()) return std::nullopt;
  return history.back();
}

namespace {
void measure_frame_time(World& world) {
  auto& d = world.resource_mut<FrameTimeDiagnostics>();
  ++d.frames;
  const double secs = std::chrono::duration<double>(world.resource<const RealTime>().delta()).count();
  // Without this a zero delta would divide by zero below; the frame is still counted.
  if (secs <= 0) return;
  d.frame_time_ms.add(secs * 1000.0);
  d.fps.add(1.0 / secs);
}
}  // namespace

void FrameTimeDiagnosticsPlugin::build(App& app) {
  FrameTimeDiagnostics d;
  d.frame_time_ms.max_history = d.fps.max_history = max_history;
  d.frame_time_ms.smoothing = d.fps.smoothing = smoothing;
  app.insert_resource(std::move(d));
  app.add_systems(Last, measure_frame_time).reads<RealTime>().writes<FrameTimeDiagnostics>();
}

}  // namespace eng
