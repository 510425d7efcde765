#pragma once
// The split-screen test (TARNWICK_SPLITTEST = the screenshot folder): a
// made-up pad for every local player after the first, driven on a fixed
// timeline, five screenshots, each player's state logged twice a second and
// the program ended after 15 seconds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/gamepad/playstation/report.hpp"

namespace splitscreen {

struct SplitTest {
  std::string folder;
  std::vector<eng::Entity> pads;
  std::size_t next_shot = 0;
  float next_log = 8.0f;      // status lines at 8 s and every half second after
  float last_input = -1.0f;  // the time of the frame that last fed the pads
};

struct FakePad {
  const char* name;
  std::uint16_t vendor, product;
};
// The made-up pad of creation index k.
FakePad split_test_pad(std::size_t k);

// The raw values of fake pad `pad` in the frame from `since` (the last
// frame's time) to t (sticks, triggers, buttons), as changes.
std::vector<gamepad::playstation::PadChange> split_test_input(std::size_t pad, float since, float t);

// The screenshot due at time t after `taken` shots, if any: its file name.
std::optional<std::string> split_test_shot(std::size_t taken, float t);

void run_split_test(eng::World& world);
void add_split_test(eng::App& app);

}  // namespace splitscreen
