#pragma once
// The view-model animation test (TARNWICK_VMTEST): a fixed timeline of
// weapon and movement inputs, one screenshot per step, an optional strip of
// evenly spaced screenshots, and the end of the program after the last step.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

struct VmTestDir {
  std::string folder;
};

struct VmStep {
  const char* name;
  bool fire, ads, reload, inspect;
  float forward;
  bool sprint;
  float start, end, capture;
};
std::span<const VmStep> vm_steps();
inline constexpr float kVmTestEnd = 18.4f;

// TARNWICK_VMTEST_STRIP: start, count, interval; none unless exactly three numbers remain.
struct VmStrip {
  float start = 0;
  std::uint64_t count = 0;
  float interval = 0;
};
std::optional<VmStrip> parse_vm_strip(std::string_view text);

struct VmTestState {
  std::uint64_t step_shots = 0, strip_shots = 0;
};

// What the test does in one frame at time t.
struct VmFrame {
  std::optional<std::size_t> active;  // the step whose inputs are written
  std::vector<std::string> captures;  // file names, in order
  bool exit = false;
};
VmFrame vm_test_frame(VmTestState& state, float t, const std::optional<VmStrip>& strip);

}  // namespace harness

#include "engine/core/app.hpp"

namespace harness {

// TARNWICK_VMTEST set: the test runs after the player's input and before the movement step.
struct ViewModelTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};
void view_model_test(eng::World& world);

}  // namespace harness
