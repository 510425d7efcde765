#pragma once
// The split-screen test (TARNWICK_SPLITTEST = the screenshot folder): a
// made-up pad for every local player after the first, driven on a fixed
// timeline, five screenshots, each player's state logged twice a second and
// the program ended after 15 seconds (once player 2's pause menu has been
// shown open and then closed). Without the switch the plugin adds nothing.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/pads/playstation/report.hpp"

namespace harness {

inline constexpr float kSplitNever = std::numeric_limits<float>::infinity();

struct SplitTest {
  std::string folder;
  std::vector<eng::Entity> pads;
  std::size_t next_shot = 0;
  float next_log = 8.0f;      // status lines at 8 s and every half second after
  float last_input = -1.0f;  // the time of the frame that last fed the pads
  // Player 2's pause menu: the time of the first status line that showed it,
  // of the first frame that pressed its pick, and whether a line came after.
  float menu_seen = kSplitNever;
  float picked = kSplitNever;
  bool line_after_pick = false;
};

struct FakePad {
  const char* name;
  std::uint16_t vendor, product;
};
// The made-up pad of creation index k.
FakePad split_test_pad(std::size_t k);

// The raw values of fake pad `pad` in the frame from `since` (the last
// frame's time) to t (sticks, triggers, buttons), as changes. `menu_seen`:
// the time of the first status line that showed the pad's player's pause
// menu; its pick waits for it, so that the menu is shown open before it
// closes however long the frames.
std::vector<pads::playstation::PadChange> split_test_input(std::size_t pad, float since, float t,
                                                              float menu_seen = kSplitNever);

// The screenshot due at time t after `taken` shots, if any: its file name.
std::optional<std::string> split_test_shot(std::size_t taken, float t);

void run_split_test(eng::World& world);
void add_split_test(eng::App& app);

struct SplitRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
