/*
 * A table of timed inputs is played into the single local pawn while screenshots are requested, so
 * that weapon animations can be pictured at fixed moments. The system first asks the pawn wait
 * whether it may go on, then has the timeline work out the frame's active step, due file names and
 * exit, and finally writes the inputs and sends the messages. Shot counters kept between frames
 * are the only progress; the active step follows from the time alone. The plugin registers nothing
 * unless its environment variable is set.
 */
#include "game/harness/vmtest.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/state/phase.hpp"

namespace harness {

namespace {
// Values follow VmStep's order: name, fire, ads, reload, inspect, forward, sprint, start, end,
// capture. Each start equals the previous end, and captures lie inside their step in rising order.
// The last end must match kVmTestEnd.
constexpr std::array<VmStep, 13> kSteps = {{
    {"idle", false, false, false, false, 0, false, 6.0f, 7.0f, 6.9f},
    {"fire", true, false, false, false, 0, false, 7.0f, 7.6f, 7.45f},
    {"ads", false, true, false, false, 0, false, 7.6f, 8.6f, 8.5f},
    {"ads_fire", true, true, false, false, 0, false, 8.6f, 9.1f, 9.0f},
    {"unads", false, false, false, false, 0, false, 9.1f, 10.1f, 10.0f},
    {"reload", false, false, true, false, 0, false, 10.1f, 11.6f, 11.0f},
    {"sprint_in", false, false, false, false, 1, true, 11.6f, 11.75f, 11.74f},
    {"sprint", false, false, false, false, 1, true, 11.75f, 12.6f, 12.5f},
    {"sprint_loop", false, false, false, false, 1, true, 12.6f, 13.0f, 12.85f},
    {"sprint_out", false, false, false, false, 0, false, 13.0f, 13.6f, 13.12f},
    {"walk", false, false, false, false, 1, false, 13.6f, 14.6f, 14.4f},
    {"inspect_left", false, false, false, true, 0, false, 14.6f, 16.9f, 15.7f},
    {"inspect_right", false, false, false, false, 0, false, 16.9f, 18.4f, 17.2f},
}};
}  // namespace

std::span<const VmStep> vm_steps() { return kSteps; }

std::optional<VmStrip> parse_vm_strip(std::string_view text) {
  std::vector<double> numbers;
  std::size_t start = 0;
  // The <= lets an empty last field be visited; the start then moves to size + 1 and ends the
  // loop.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    // Fields that are not numbers are dropped, not rejected: "6,10.9,x,0.5" still leaves three.
    if (auto v = base::parse_f64(base::trim_unicode(text.substr(start, comma - start)))) numbers.push_back(*v);
    start = comma + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  VmStrip s;
  s.start = static_cast<float>(numbers[0]);
  const double count = std::trunc(numbers[1]);
  // Zero, negative and NaN counts become 0. The upper limit lies just below 2^64, so the cast
  // never receives a value out of range.
  s.count = !(count > 0) ? 0 : count >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(count);
  s.interval = static_cast<float>(numbers[2]);
  return s;
}

VmFrame vm_test_frame(VmTestState& state, float t, const std::optional<VmStrip>& strip) {
  VmFrame out;
  // At most one strip shot per frame, so a late strip catches up over the next frames. Due times
  // are computed from the start: with start 6 and interval 0.5, shot 3 is due at 7.5.
  if (strip && state.strip_shots < strip->count &&
      t >= strip->start + strip->interval * static_cast<float>(state.strip_shots)) {
    out.captures.push_back(fmt::format("strip_{:02}.png", state.strip_shots));
    ++state.strip_shots;
  }
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    const VmStep& s = kSteps[i];
    // The end is exclusive, so at 7.0 only "fire" is active and not "idle".
    if (s.start <= t && t < s.end) out.active = i;
    // The counter is also the index of the next shot. As it rises within the loop, one long frame
    // takes all overdue shots in order.
    if (state.step_shots == i && t >= s.capture) {
      out.captures.push_back(fmt::format("vm_{}_{}.png", i, s.name));
      ++state.step_shots;
    }
  }
  out.exit = t > kVmTestEnd;
  return out;
}

}  // namespace harness

#include <filesystem>

#include "base/env.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"

namespace harness {

void view_model_test(eng::World& world) {
  VmTestState& state = world.local<VmTestState>();
  const auto& dir = world.resource<const VmTestDir>();
  const float t = world.resource<const eng::Time>().elapsed_secs();
  // Exactly one pawn under test.
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [e, input, weapon] : world.query<movement::MoveInput, weapons::WeaponInput>(eng::With<movement::LocalPlayer>{}))
    pawn = e, ++pawns;
  // The timeline needs the pawn from its first step; without it the test
  // waits, and ends the run once all its shots are taken or the wait is over.
  const float needed_from = vm_steps().front().start;
  const PawnWaitStep step = pawn_wait_step(world.local<PawnWait>(), t, pawns, needed_from);
  if (step != PawnWaitStep::Go) {
    // Checked before giving up, so a pawn lost after the last shot still ends the run with
    // success.
    if (state.step_shots >= vm_steps().size() && t > kVmTestEnd) world.send(eng::AppExit::success());
    else if (step == PawnWaitStep::GiveUp) end_without_pawn(world, "view-model test", pawns, needed_from);
    // Leaving here keeps the shot counters still while the test waits.
    return;
  }
  std::optional<VmStrip> strip;
  if (auto text = base::env_text("TARNWICK_VMTEST_STRIP")) strip = parse_vm_strip(*text);
  const VmFrame frame = vm_test_frame(state, t, strip);
  if (frame.active) {
    const VmStep& s = vm_steps()[*frame.active];
    movement::MoveInput in;
    in.forward = s.forward;
    in.right = 0;
    in.speed_scale = 1;
    in.lean = 0;
    in.stance = 0;
    in.jump = false;
    in.sprint = s.sprint;
    // Replaces the whole input of the frame. Before the first step no step is active and the
    // player's own input stands.
    if (auto* mi = world.get_mut<movement::MoveInput>(*pawn)) *mi = in;
    if (auto* wi = world.get_mut<weapons::WeaponInput>(*pawn)) *wi = weapons::WeaponInput{s.fire, s.ads, s.reload, s.inspect};
  }
  for (const std::string& file : frame.captures) {
    std::error_code ec;
    std::filesystem::create_directories(dir.folder, ec);
    world.send(eng::ScreenshotRequest{std::filesystem::path(dir.folder) / file, {}});
  }
  if (frame.exit) world.send(eng::AppExit::success());
}

void ViewModelTestPlugin::build(eng::App& app) {
  auto folder = base::env_text("TARNWICK_VMTEST");
  if (!folder) return;
  app.insert_resource(VmTestDir{*folder});
  // The guns are photographed in the player's hands from the spawn: no class menu covers them.
  harness::skip_spawn_class_menu(app);
  // Running after the input is read lets the scripted values overwrite the player's.
  app.add_systems(eng::Update, view_model_test)
      .after(player::InputSet::Read)
      .in_set(state::Step::Players);
}

}  // namespace harness
