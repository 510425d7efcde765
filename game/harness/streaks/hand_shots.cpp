/*
 * Two frame systems ask the renderer for screenshots of the call-in hands, each with its own timer
 * and file naming. HandShotsPlugin adds a system only when its variable is set, and both run after
 * the hands have advanced, so a name and its picture belong to the same phase. The phone run
 * passes its frame through mocap_shot_step, which keeps the take count and the timer in a
 * MocapShots local to that system.
 */
#include "game/harness/streaks/hand_shots.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/pawn.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/state/phase.hpp"

namespace harness::streaks::hands {
namespace {

constexpr float kShotInterval = 0.0666667f;  // 15 shots a second
constexpr float kHandShotInterval = 0.1f;

// The folder, made here (a failure still asks for the shot); empty is the
// working folder.
std::filesystem::path shot_folder(const std::string& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

bool phone_phase(killstreaks::hands::HandsPhase phase) {
  return phase == killstreaks::hands::HandsPhase::RaiseItem || phase == killstreaks::hands::HandsPhase::Press || phase == killstreaks::hands::HandsPhase::PutAway;
}

// A hand-held item that is not one of the two laptops: the phone.
bool holds_phone(const killstreaks::hands::HardpointHands& h) {
  // The check goes by exclusion: whatever weapon has neither laptop name counts as the phone, so a
  // new hand-held item would be photographed as one until it is named here.
  return h.weapon && h.weapon->name != "airstrike_mp" && h.weapon->name != "briefcase_bomb_mp";
}

}  // namespace

std::string mocap_shot_name(std::uint32_t take, killstreaks::hands::HandsPhase phase, float since_phase_start) {
  const char* label = phase == killstreaks::hands::HandsPhase::RaiseItem ? "raise" : phase == killstreaks::hands::HandsPhase::Press ? "press" : "putaway";
  // Rounded in double before the cast: 12.3456 s becomes 12345.6 and then 12346, which the
  // four-digit minimum width leaves whole.
  const double ms = std::round(static_cast<double>(since_phase_start) * 1000.0);
  // Not below 0 (a phase that starts later this frame) and never past what a long can hold.
  const long long shown = ms > 0 ? static_cast<long long>(std::min(ms, 1e15)) : 0;
  return fmt::format("c{}_{}_{:04}.png", std::max<std::uint32_t>(take, 1), label, shown);
}

std::optional<std::string> mocap_shot_step(MocapShots& shots, killstreaks::hands::HandsPhase phase, float phase_start, float now) {
  if (!phone_phase(phase)) return std::nullopt;
  // An empty raise_start differs from any time, so the first raise counts as take 1. This comes
  // before the timer check; otherwise a raise whose first frame has no shot due would be counted
  // late.
  if (phase == killstreaks::hands::HandsPhase::RaiseItem && shots.raise_start != phase_start) {
    ++shots.take;
    shots.raise_start = phase_start;
  }
  if (now < shots.next) return std::nullopt;
  // Counted from this frame and not from the planned time, so shots fall on whole frames: with 50
  // ms frames the next one comes after 100 ms.
  shots.next = now + kShotInterval;
  return mocap_shot_name(shots.take, phase, now - phase_start);
}

void mocap_screenshots(eng::World& world) {
  const killstreaks::hands::HardpointHands* phone = nullptr;
  for (auto [e, h] : world.query<const killstreaks::hands::HardpointHands>(eng::With<combat::Pawn>{})) {
    if (!holds_phone(h) || !phone_phase(h.phase)) continue;
    phone = &h;
    break;
  }
  if (!phone) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto name = mocap_shot_step(world.local<MocapShots>(), phone->phase, phone->phase_start, now);
  if (!name) return;
  const std::filesystem::path dir = shot_folder(base::env_text("TARNWICK_MOCAPSHOT").value_or(""));
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) world.send(eng::ScreenshotRequest{dir / *name, {}});
}

void hand_screenshots(eng::World& world) {
  struct State {
    float next = 0;
    std::uint32_t count = 0;
  };
  State& st = world.local<State>();
  // Leaves the timer and the count alone while no hands are up, so a later call-in goes on with
  // the next number and overwrites no earlier shot.
  if (world.count<killstreaks::hands::HardpointHands>() == 0) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (now < st.next) return;
  st.next = now + kHandShotInterval;
  const std::filesystem::path dir = shot_folder(world.resource<HandShots>().folder);
  world.send(eng::ScreenshotRequest{dir / fmt::format("h{:03}.png", st.count++), {}});
}

void HandShotsPlugin::build(eng::App& app) {
  if (auto folder = base::env_text("TARNWICK_HANDSHOT")) {
    app.insert_resource(HandShots{*folder});
    // The streaks' hands are photographed in the player's view: no class menu covers them.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, hand_screenshots).in_set(state::Step::Draw).after(killstreaks::hands::HandsOrder::AdvanceHardpointHands);
  }
  if (base::env_present("TARNWICK_MOCAPSHOT")) {
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, mocap_screenshots).in_set(state::Step::Draw).after(killstreaks::hands::HandsOrder::AdvanceHardpointHands);
  }
}

}  // namespace harness::streaks::hands
