#pragma once
// Timing probes that any layer can open and the performance report shows.
// The report installs the sink (its shared timing table); a probe measures
// only while a sink is installed and the report is on or
// TARNWICK_ANIMBLEND is present (the animation-heavy systems' probes).
#include <chrono>
#include <string_view>

namespace dev {

// TARNWICK_ANIMBLEND present (any value), decided on first use.
bool anim_blend_timing();

// Adds one run of `name` (a literal: the table may keep the view).
using TimingSink = void (*)(std::string_view name, double seconds);
// Installs (or, with nullptr, removes) the sink; `report_on`: the
// performance report is on, so every probe measures.
void install_timing_sink(TimingSink sink, bool report_on);

// Measures its lifetime under `name` when probes are on.
class TimingProbe {
 public:
  explicit TimingProbe(std::string_view name);
  ~TimingProbe();
  TimingProbe(const TimingProbe&) = delete;
  TimingProbe& operator=(const TimingProbe&) = delete;

 private:
  std::string_view name_;
  TimingSink sink_ = nullptr;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace dev
