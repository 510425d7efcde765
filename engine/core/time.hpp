#pragma once
// Clocks. Time is what systems read: the virtual clock (pausable, with a
// relative speed for slow motion) in the ordinary schedules and the fixed
// clock inside the fixed loop. RealTime is wall-clock time, unscaled.
// FixedTime holds the fixed step and its accumulator. TimeUpdateStrategy
// switches to a manual step per update for deterministic runs and tests.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

using Duration = std::chrono::nanoseconds;

inline double to_secs(Duration d) { return std::chrono::duration<double>(d).count(); }
inline Duration from_secs(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

class Time {
 public:
  // The clock of the running schedule.
  Duration delta() const { return delta_; }
  float delta_secs() const { return static_cast<float>(to_secs(delta_)); }
  double delta_secs_f64() const { return to_secs(delta_); }
  Duration elapsed() const { return elapsed_; }
  float elapsed_secs() const { return static_cast<float>(to_secs(elapsed_)); }
  double elapsed_secs_f64() const { return to_secs(elapsed_); }
  // True while the fixed loop runs (delta is then the fixed step).
  bool in_fixed_step() const { return in_fixed_; }

  // Virtual clock controls (take effect from the next update).
  void pause() { paused_ = true; }
  void unpause() { paused_ = false; }
  bool is_paused() const { return paused_; }
  // 1.0 normal, 0.5 half speed. Negative, infinite or NaN counts as 0.
  void set_relative_speed(double speed) { speed_ = (speed > 0.0 && std::isfinite(speed)) ? speed : 0.0; }
  double relative_speed() const { return speed_; }
  // A real frame longer than this counts as this long (a stall does not
  // flood the fixed loop). Default 250 ms.
  void set_max_delta(Duration d) { max_delta_ = d; }
  Duration max_delta() const { return max_delta_; }

  // The virtual clock itself, also inside the fixed loop.
  Duration virtual_delta() const { return virtual_delta_; }
  Duration virtual_elapsed() const { return virtual_elapsed_; }

  // Advances the virtual clock by a real frame time (the app calls this).
  void advance_virtual(Duration real_delta);
  // Switches what delta()/elapsed() report (the app calls this).
  void view_fixed(Duration step, Duration fixed_elapsed);
  void view_virtual();

 private:
  Duration delta_{0};
  Duration elapsed_{0};
  Duration virtual_delta_{0};
  Duration virtual_elapsed_{0};
  Duration max_delta_ = std::chrono::milliseconds(250);
  double speed_ = 1.0;
  bool paused_ = false;
  bool in_fixed_ = false;
};

class RealTime {
 public:
  Duration delta() const { return delta_; }
  float delta_secs() const { return static_cast<float>(to_secs(delta_)); }
  Duration elapsed() const { return elapsed_; }
  double elapsed_secs_f64() const { return to_secs(elapsed_); }
  void advance(Duration d) {
    delta_ = d;
    elapsed_ += d;
  }

 private:
  Duration delta_{0};
  Duration elapsed_{0};
};

class FixedTime {
 public:
  // Default step: 64 Hz.
  Duration timestep() const { return timestep_; }
  void set_timestep(Duration d) { timestep_ = d > Duration{0} ? d : Duration{1}; }
  void set_timestep_hz(double hz) { set_timestep(from_secs(1.0 / hz)); }
  float timestep_secs() const { return static_cast<float>(to_secs(timestep_)); }
  // Time accumulated but not yet stepped.
  Duration overstep() const { return accumulator_; }
  double overstep_fraction() const { return to_secs(accumulator_) / to_secs(timestep_); }
  Duration elapsed() const { return elapsed_; }
  // Steps run in the latest update.
  std::uint32_t steps_last_update() const { return steps_last_; }

  void accumulate(Duration d) { accumulator_ += d; }
  bool expend() {
    if (accumulator_ < timestep_) return false;
    accumulator_ -= timestep_;
    elapsed_ += timestep_;
    return true;
  }
  void set_steps_last_update(std::uint32_t n) { steps_last_ = n; }

 private:
  Duration timestep_ = std::chrono::microseconds(15625);
  Duration accumulator_{0};
  Duration elapsed_{0};
  std::uint32_t steps_last_ = 0;
};

// Requests to stop the virtual clock, each under its holder's name: the
// clock stands while any holder holds and runs again once the last lets go,
// so two holders (the settling of a fresh match, an open dialog) never undo
// each other's pause. The app owns Time and applies the holds at the end of
// every update and again before the clock advances; systems hold and release
// here instead of writing Time, so the readers of the clock need no order
// with them. A hold taken and released within one frame leaves the clock
// running.
class TimePauses {
 public:
  void hold(std::string_view holder);
  void release(std::string_view holder);
  // Every holder lets go (leaving a match gives the clock back).
  void release_all() { holders_.clear(); }
  bool held() const { return !holders_.empty(); }
  bool held_by(std::string_view holder) const;

 private:
  std::vector<std::string> holders_;
};

// How each update measures its real frame time.
struct TimeUpdateStrategy {
  // Null: the steady clock. Set: every update lasts exactly this long.
  std::optional<Duration> manual;
  static TimeUpdateStrategy automatic() { return {}; }
  static TimeUpdateStrategy manual_step(Duration d) { return {d}; }
};

}  // namespace eng
