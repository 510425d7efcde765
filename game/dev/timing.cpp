/*
 * Holds the installed sink and lets each probe decide once, when it opens, whether to measure and
 * report at its end.
 */
#include "game/dev/timing.hpp"

#include <atomic>

#include "base/env.hpp"

namespace dev {
namespace {

std::atomic<TimingSink> g_sink{nullptr};
std::atomic<bool> g_report_on{false};

}  // namespace

bool anim_blend_timing() {
  static const bool on = base::env_present("TARNWICK_ANIMBLEND");
  return on;
}

void install_timing_sink(TimingSink sink, bool report_on) {
  g_report_on.store(report_on, std::memory_order_relaxed);
  // Stored last with release, so a probe that loads this sink with acquire also sees the report
  // flag stored before it.
  g_sink.store(sink, std::memory_order_release);
}

TimingProbe::TimingProbe(std::string_view name) : name_(name) {
  TimingSink sink = g_sink.load(std::memory_order_acquire);
  if (sink == nullptr || !(g_report_on.load(std::memory_order_relaxed) || anim_blend_timing())) return;
  sink_ = sink;
  start_ = std::chrono::steady_clock::now();
}

TimingProbe::~TimingProbe() {
  // Uses the sink taken at the start, even if another was installed meanwhile.
  if (sink_ != nullptr) sink_(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
}

}  // namespace dev
