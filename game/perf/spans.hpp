#pragma once
// CPU timing spans and the two frame phase timers, all recording only while
// TARNWICK_PERF is set. A span averages its name's runs over every 300 and
// logs "perf: NAME X.XXX ms a run".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace perf {

// TARNWICK_PERF present (any value), decided on first use.
bool perf_env_enabled();

struct PerfSpan {
  std::string_view name;  // a literal: the table keeps the view
  std::optional<std::chrono::steady_clock::time_point> start;
};
PerfSpan perf_span_open(std::string_view name);
// Closes a span: its run is added to its name's bucket.
void perf_span_record(const PerfSpan& span);
// The same with a given duration (the bucket logic alone).
void perf_span_add(std::string_view name, double seconds);

// Closes its span when it goes.
class ScopedSpan {
 public:
  explicit ScopedSpan(std::string_view name) : span_(perf_span_open(name)) {}
  ~ScopedSpan() { perf_span_record(span_); }
  ScopedSpan(const ScopedSpan&) = delete;
  ScopedSpan& operator=(const ScopedSpan&) = delete;

 private:
  PerfSpan span_;
};

// Wall time and CPU cycles of one phase a frame. A thread's cycles are those
// of the processor's time-stamp counter while the thread ran: its CPU time
// times the counter's rate (Linux keeps CPU time per thread, not cycles).
struct PhaseTimer {
  std::uint64_t begin_us = 0, total_us = 0, count_us = 0;
  std::uint64_t begin_cycles = 0, total_cycles = 0, count_cycles = 0;
};
// Resource: the app's main phase (its frame's systems) and render phase (as
// the renderer reports it), summed by the perf systems until the report
// takes them.
struct PhaseTimers {
  PhaseTimer main, render;
};
void phase_timer_begin(PhaseTimer& t);
void phase_timer_end(PhaseTimer& t);
// The same with given clock readings.
void phase_timer_begin_at(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles);
void phase_timer_end_at(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles);
// Adds one whole phase (for phases measured elsewhere, such as the renderer's).
void phase_timer_add(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles);
// The cycles of the whole process (all its threads), as above.
std::uint64_t process_cycles();
// The time-stamp counter's ticks per nanosecond, measured against the
// monotonic clock over the time since start-up; 0 where the processor has
// no such counter (then every cycle count reads 0).
double cycles_per_ns();
// CPU time in nanoseconds as cycles at `per_ns` ticks a nanosecond.
std::uint64_t cycles_from_ns(std::uint64_t ns, double per_ns);

}  // namespace perf
