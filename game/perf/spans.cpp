/*
 * Measures CPU spans by name and the wall time and cycles of frame phases. A span goes from
 * perf_span_open to perf_span_record and into a shared, mutex-guarded table that logs an average
 * every 300 runs. Phase timers instead add up in a PhaseTimer the caller owns, which has no lock
 * here. Their cycles are CPU-time nanoseconds scaled by a rate measured once against the start-up
 * anchor.
 */
#include "game/perf/spans.hpp"

#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include <spdlog/spdlog.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "base/env.hpp"

namespace perf {
namespace {

struct Bucket {
  double total = 0;
  std::uint32_t runs = 0;
};
struct Buckets {
  std::mutex mutex;
  bool broken = false;
  std::unordered_map<std::string, Bucket> table;
};
Buckets& buckets() {
  static Buckets b;
  return b;
}

std::uint64_t clock_ns(clockid_t id) {
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return 0;
  // Whole nanoseconds: 2 s and 5 ns give 2000000005.
  return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
}

#if defined(__x86_64__) || defined(__i386__)
std::uint64_t tsc_now() { return __rdtsc(); }
constexpr bool kHasTsc = true;
#else
std::uint64_t tsc_now() { return 0; }
constexpr bool kHasTsc = false;
#endif

// The counter and the monotonic clock read together as the program starts.
struct TscAnchor {
  std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
  std::uint64_t tsc = tsc_now();
};
const TscAnchor g_tsc_anchor;

std::uint64_t now_us() {
  // The epoch is fixed by the first call, so the earliest readings can be 0.
  static const auto epoch = std::chrono::steady_clock::now();
  return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch).count());
}

}  // namespace

bool perf_env_enabled() {
  static const bool on = base::env_present("TARNWICK_PERF");
  return on;
}

PerfSpan perf_span_open(std::string_view name) {
  PerfSpan s{name, std::nullopt};
  // With the switch off the start stays empty, which makes the later record a no-op.
  if (perf_env_enabled()) s.start = std::chrono::steady_clock::now();
  return s;
}

void perf_span_record(const PerfSpan& span) {
  if (!span.start) return;
  // The clock is read before perf_span_add takes the lock, so waiting for other threads is not
  // counted in the run.
  perf_span_add(span.name, std::chrono::duration<double>(std::chrono::steady_clock::now() - *span.start).count());
}

void perf_span_add(std::string_view name, double seconds) {
  Buckets& b = buckets();
  std::lock_guard lock(b.mutex);
  if (b.broken) return;
  try {
    Bucket& bucket = b.table[std::string(name)];
    bucket.total += seconds;
    bucket.runs += 1;
    // 300 runs totalling 0.6 s log 2.000 ms. The bucket then starts afresh, so each line covers
    // its own 300 runs.
    if (bucket.runs >= 300) {
      spdlog::info("perf: {} {:.3f} ms a run", name, bucket.total * 1000.0 / bucket.runs);
      bucket = Bucket{};
    }
  } catch (...) {
    // A half-done update leaves the table unusable: later closes skip it.
    b.broken = true;
  }
}

void phase_timer_begin_at(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles) {
  // Stored one higher, because 0 means "not begun" and a clock may really read 0. A begin at 0 and
  // an end at 250 give 250.
  t.begin_us = us + 1;
  t.begin_cycles = cycles + 1;
}

void phase_timer_end_at(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles) {
  // Taking the start also clears it, so a second end without a new begin adds nothing.
  const std::uint64_t bc = std::exchange(t.begin_cycles, 0);
  // A cycle reading below its start is dropped along with its count, since the unsigned difference
  // would wrap. Wall time is still added, which is why the two have separate counts.
  if (bc != 0 && bc - 1 <= cycles) {
    t.total_cycles += cycles - (bc - 1);
    t.count_cycles += 1;
  }
  const std::uint64_t bu = std::exchange(t.begin_us, 0);
  if (bu != 0) {
    t.total_us += us - (bu - 1);
    t.count_us += 1;
  }
}

void phase_timer_add(PhaseTimer& t, std::uint64_t us, std::uint64_t cycles) {
  t.total_us += us;
  t.count_us += 1;
  t.total_cycles += cycles;
  t.count_cycles += 1;
}

double cycles_per_ns() {
  if (!kHasTsc) return 0.0;
  // Measured once, over the time since start-up (at least 5 ms of it).
  static const double rate = [] {
    const auto least = g_tsc_anchor.clock + std::chrono::milliseconds(5);
    // Spins only if first called within 5 ms of start-up; a shorter span would make the rate less
    // exact.
    while (std::chrono::steady_clock::now() < least) {
    }
    const std::uint64_t tsc = tsc_now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_tsc_anchor.clock).count();
    // No progress on either clock gives rate 0, and cycle counts then read 0.
    if (ns <= 0 || tsc <= g_tsc_anchor.tsc) return 0.0;
    return static_cast<double>(tsc - g_tsc_anchor.tsc) / static_cast<double>(ns);
  }();
  return rate;
}

std::uint64_t cycles_from_ns(std::uint64_t ns, double per_ns) {
  // Rounds to the nearest cycle: 1000 ns at 2.5 ticks give 2500.
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(ns) * per_ns));
}

void phase_timer_begin(PhaseTimer& t) {
  // The CPU clock belongs to the calling thread, so begin and end must run on the same thread for
  // the cycles to mean anything.
  phase_timer_begin_at(t, now_us(), cycles_from_ns(clock_ns(CLOCK_THREAD_CPUTIME_ID), cycles_per_ns()));
}
void phase_timer_end(PhaseTimer& t) {
  phase_timer_end_at(t, now_us(), cycles_from_ns(clock_ns(CLOCK_THREAD_CPUTIME_ID), cycles_per_ns()));
}
std::uint64_t process_cycles() { return cycles_from_ns(clock_ns(CLOCK_PROCESS_CPUTIME_ID), cycles_per_ns()); }

}  // namespace perf
