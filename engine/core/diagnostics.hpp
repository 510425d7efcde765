#pragma once
// Frame-time diagnostics: the last N frame times and frame rates, their
// averages and an exponentially smoothed value.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/core/app.hpp"

namespace eng {

struct DiagnosticSeries {
  std::size_t max_history = 120;
  double smoothing = 2.0 / 121.0;
  std::deque<double> history;
  std::optional<double> smoothed;
  // Every value ever added: how many and their sum, so that a reader can
  // take the values of its own window (the difference since it last looked).
  std::uint64_t count = 0;
  double total = 0;

  void add(double value);
  std::optional<double> average() const;
  std::optional<double> latest() const;
};

struct FrameTimeDiagnostics {
  DiagnosticSeries frame_time_ms;
  DiagnosticSeries fps;
  std::uint64_t frames = 0;
};

struct FrameTimeDiagnosticsPlugin : EnginePlugin {
  std::size_t max_history = 120;
  double smoothing = 2.0 / 121.0;
  FrameTimeDiagnosticsPlugin() = default;
  FrameTimeDiagnosticsPlugin(std::size_t history, double smooth) : max_history(history), smoothing(smooth) {}
  void build(App& app) override;
};

}  // namespace eng
