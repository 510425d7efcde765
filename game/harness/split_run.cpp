#include "game/harness/split_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/pads/device/devices.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness {
namespace {

using splitscreen::InputContext;
using splitscreen::LocalPlayers;
using splitscreen::LocalSlot;
using splitscreen::SlotDevice;

using B = eng::GamepadButton;
using A = eng::GamepadAxis;
using pads::playstation::PadChange;

struct Shot {
  float at;
  const char* label;
};
constexpr std::array<Shot, 5> kShots{{{9.5f, "start"}, {10.8f, "moving"}, {12.4f, "after"}, {13.2f, "aiming"},
                                      {14.5f, "end"}}};

PadChange axis(A a, float v) { return {true, a, {}, v}; }
PadChange button(B b, bool on) { return {false, {}, b, on ? 1.0f : 0.0f}; }

const char* stance_name(std::uint8_t s) { return s == 1 ? "Crouch" : (s == 2 ? "Prone" : "Stand"); }

}  // namespace

FakePad split_test_pad(std::size_t k) {
  if (k % 3 == 1) return {"DualSense Edge Wireless Controller", 0x054C, 0x0DF2};
  return {"Xbox Controller", 0x045E, 0x0B12};
}

std::vector<PadChange> split_test_input(std::size_t pad, float since, float t, float menu_seen) {
  // Sticks take their value at t. A button is down in a frame whose span
  // (since, t] meets its window [a, b): a long frame over a short press
  // still presses it, and the next lets it go.
  auto held = [&](float a, float b) { return t >= a && t < b; };
  auto during = [&](float a, float b) { return t >= a && since < b; };
  switch (pad) {
    case 0: {
      // The left stick pulled back for a moment: a few steps backwards in
      // play, one step down in a menu. It lets go before the direction's
      // first repeat, however long the frames: a menu's focus wraps at its
      // ends, so a longer hold would leave it wherever the count of repeats
      // happened to end. The look stick turns for two seconds.
      const bool back = during(10.0f, 10.3f), turn = held(10.0f, 12.0f);
      // Late on, Start opens the pause menu of this player's own and the
      // bottom face button picks its first item, which closes it: not before
      // 14.2 s, and not before a status line has shown the menu (in frames
      // as long as the time between the presses, both could fall between
      // two lines).
      const float pick = std::max(14.2f, menu_seen);
      return {axis(A::LeftStickY, back ? -1.0f : 0.0f), axis(A::RightStickX, turn ? 0.7f : 0.0f),
              button(B::Start, during(13.6f, 13.7f)), button(B::South, during(pick, pick + 0.1f))};
    }
    case 1:
      return {button(B::RightTrigger2, during(10.0f, 11.0f)), button(B::LeftTrigger2, during(12.0f, 13.5f))};
    case 2:
      return {button(B::East, during(10.0f, 10.1f)), button(B::South, during(11.5f, 11.6f)),
              button(B::RightTrigger, during(12.5f, 13.2f))};
    default:
      return {};
  }
}

std::optional<std::string> split_test_shot(std::size_t taken, float t) {
  if (taken >= kShots.size() || t < kShots[taken].at) return std::nullopt;
  return fmt::format("split_{}_{}", taken, kShots[taken].label);
}

namespace {
// " menu NAME" for the top menu of a split-screen player's own menus, else nothing.
std::string slot_menu(const InputContext* context, std::uint64_t slot) {
  if (!context || slot >= context->slot_menus.size() || !context->slot_menus[slot]) return {};
  return " menu " + *context->slot_menus[slot];
}

// The screenshot `name` into `folder` (made first); none without a renderer.
void save_screenshot(eng::World& world, const std::string& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  world.send(eng::ScreenshotRequest{folder + "/" + std::string(name) + ".png", {}});
}
}  // namespace

void run_split_test(eng::World& world) {
  auto& test = world.resource_mut<SplitTest>();
  const float t = world.resource<eng::Time>().elapsed_secs();
  const auto* players = world.try_resource<LocalPlayers>();
  const std::size_t n = players ? players->devices.size() : 0;
  if (n > 1 && test.pads.size() < n - 1) {
    while (test.pads.size() < n - 1) {
      const FakePad p = split_test_pad(test.pads.size());
      test.pads.push_back(pads::device::spawn_virtual_gamepad(world, p.name, p.vendor, p.product));
    }
    return;
  }
  if (players) {
    std::vector<SlotDevice> devices = players->devices;
    for (std::size_t j = 1; j <= test.pads.size() && j < devices.size(); ++j)
      devices[j] = SlotDevice::with_pad(test.pads[j - 1]);
    if (devices != players->devices) world.resource_mut<LocalPlayers>().devices = std::move(devices);
  }
  for (std::size_t k = 0; k < test.pads.size(); ++k)
    if (auto* pad = world.get_mut<eng::Gamepad>(test.pads[k]))
      for (const PadChange& c : split_test_input(k, test.last_input, t, test.menu_seen)) {
        pads::device::apply_pad_change(*pad, c);
        if (k == 0 && !c.axis && c.which_button == B::South && c.value > 0.0f && test.picked == kSplitNever)
          world.resource_mut<SplitTest>().picked = t;
      }
  world.resource_mut<SplitTest>().last_input = t;

  auto& st = world.resource_mut<SplitTest>();
  if (auto shot = split_test_shot(st.next_shot, t)) {
    save_screenshot(world, st.folder, *shot);
    ++world.resource_mut<SplitTest>().next_shot;
  }
  // A line at the first frame past each half second: a schedule counted from
  // each line's own time would drift, and the last line before the end could
  // fall short of the time the tests look for.
  if (t >= world.resource<SplitTest>().next_log) {
    world.resource_mut<SplitTest>().next_log = std::floor(t / 0.5f) * 0.5f + 0.5f;
    std::vector<std::pair<std::uint64_t, std::string>> lines;
    const auto* context = world.try_resource<InputContext>();
    for (auto [e, slot, pawn, tf, view, mover, ws, nades, dead] :
         world.query<const LocalSlot, const combat::Pawn, const eng::Transform, const movement::ViewAngles,
                     const movement::Mover, const weapons::WeaponState, const ::grenades::Grenades*,
                     const movement::Dead*>()) {
      const glm::vec3 p = tf.translation;
      const float deg = 180.0f / 3.14159265f;
      lines.emplace_back(slot.slot,
                         fmt::format("split test {:.1f}: player {} {} at ({:.0f}, {:.0f}, {:.0f}) yaw {:.0f} pitch {:.0f} {} "
                                     "ads {:.2f} clip {} frags {}{}{}",
                                     t, slot.slot + 1, pawn.name, p.x / combat::kInch, -p.z / combat::kInch,
                                     p.y / combat::kInch, view.yaw * deg + 90.0f, view.pitch * deg,
                                     stance_name(mover.stance), ws.ads, ws.clip, nades ? nades->frags : 0,
                                     dead ? " dead" : "", slot_menu(context, slot.slot)));
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& [slot, line] : lines) eng::log::info("{}", line);
    auto& seen = world.resource_mut<SplitTest>();
    if (seen.menu_seen == kSplitNever && !slot_menu(context, 1).empty()) seen.menu_seen = t;
    if (t > seen.picked) seen.line_after_pick = true;
  }
  // The end, once a line has shown player 2's menu closed by its pick.
  const auto& done = world.resource<SplitTest>();
  if (t > 15.0f && (done.menu_seen == kSplitNever || done.line_after_pick)) world.send(eng::AppExit::success());
}

void add_split_test(eng::App& app) {
  auto folder = base::env_text("TARNWICK_SPLITTEST");
  if (!folder) return;
  SplitTest test;
  test.folder = *folder;
  app.insert_resource(std::move(test));
  // The test reads the slots' cameras with the last frame's shake taken off.
  app.add_systems(eng::First, run_split_test)
      .in_set(pads::device::PadFeed::Produce)
      .writes<LocalPlayers>()
      .in_set(state::Step::Devices)
      .reads<eng::Time>()
      .writes<eng::Gamepad, harness::SplitTest>()
      .reads<movement::Dead, combat::Pawn, eng::Transform, ::grenades::Grenades, movement::Mover, movement::ViewAngles,
             splitscreen::InputContext, splitscreen::LocalSlot, weapons::WeaponState>()
      .sends<eng::AppExit, eng::GamepadConnection, eng::ScreenshotRequest>()
          .inserts<pads::device::test::VirtualPad>();
}

void SplitRunPlugin::build(eng::App& app) {
  if (base::env_text("TARNWICK_SPLITTEST")) add_split_test(app);
}

}  // namespace harness
