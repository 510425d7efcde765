/*
 * Drives the view and keys of local pawns from environment switches and films them as numbered
 * screenshots. Each switch adds its own system, so turning, key presses and filming can be used
 * alone or together. The key script and the film strip share ScriptedRunClock, which starts when
 * either first sees a local pawn, so their times agree. The view script does not use that clock
 * and acts in any frame with a local slot. Parsing and the key timetable are plain functions that
 * need no world.
 */
#include "game/harness/first_person/scripted.hpp"

#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/message.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/bots/bots.hpp"
#include "game/bugreport/bugreport.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/pads/device/devices.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/phase.hpp"

namespace harness::first_person {
namespace {

constexpr float kPi = 3.14159265358979f;

bool any_local_pawn(eng::World& world) {
  return !world.query<>(eng::With<splitscreen::LocalSlot, movement::Mover>{}).empty();
}

void set_held(eng::ButtonInput<eng::KeyCode>& input, eng::KeyCode k, bool held) {
  // Changes the button only when its state differs, so holding it over many frames is one press.
  if (held && !input.pressed(k)) input.press(k);
  if (!held && input.pressed(k)) input.release(k);
}
void set_held(eng::ButtonInput<eng::MouseButton>& input, eng::MouseButton b, bool held) {
  if (held && !input.pressed(b)) input.press(b);
  if (!held && input.pressed(b)) input.release(b);
}

}  // namespace

// The start is set once and kept, even if the pawn later goes away. A pawn first seen at 12.0 s
// makes 14.5 s read as 2.5. Before the start the flag is false and the number is plain elapsed
// time, which callers must not take for run time.
std::pair<bool, float> scripted_run_clock(ScriptedRunClock& clock, float elapsed, bool pawn_exists) {
  if (!clock.start && pawn_exists) {
    clock.start = elapsed;
    return {true, 0.0f};
  }
  if (clock.start) return {true, elapsed - *clock.start};
  return {false, elapsed};
}

namespace {
std::pair<bool, float> run_clock_of(eng::World& world) {
  const bool pawn = any_local_pawn(world);
  return scripted_run_clock(world.resource_mut<ScriptedRunClock>(), world.resource<eng::Time>().elapsed_secs(), pawn);
}
}  // namespace

// Leading tildes are dropped because scripted_view uses one as a marker for swinging. NaN is
// refused so that it cannot reach the angles or the time comparisons.
std::optional<float> f32_skip_tilde(std::string_view text) {
  while (!text.empty() && text.front() == '~') text.remove_prefix(1);
  auto v = base::parse_f32(text);
  if (!v || std::isnan(*v)) return std::nullopt;
  return v;
}

// Unset and unreadable both give none, so the caller's fallback covers both.
std::optional<float> env_f32_skip_tilde(const char* name) {
  auto t = base::env_text(name);
  if (!t) return std::nullopt;
  return f32_skip_tilde(*t);
}

HeldInputs scripted_inputs(std::string_view s, float t, float ads_at) {
  HeldInputs out;
  // Only the keys the script names are driven; every other key and button is
  // left to the person at the keyboard.
  auto drive = [&](eng::KeyCode k, bool held) { out.keys.push_back({k, held}); };
  // Words are found anywhere in the script, so they can be joined freely, as in "adsfirestill".
  auto has = [&](std::string_view w) { return s.find(w) != std::string_view::npos; };
  // This must be asked first: "adscourse" also contains "course" and "ads", and would otherwise
  // take a later branch.
  if (has("adscourse")) {
    drive(eng::KeyCode::KeyW, (t >= 2.6f && t < 5.0f) || (t >= 7.0f && t < 8.2f));
    drive(eng::KeyCode::ShiftLeft, t >= 4.0f && t < 5.0f);
    // Set to true or false here, so the button is also released outside the window. In the last
    // branch it is only ever set to true, and stays untouched before the aim time.
    out.right_mouse = t >= 5.6f && t < 8.2f;
  } else if (has("course")) {
    drive(eng::KeyCode::KeyW, t >= 2.6f && t < 3.6f);
    drive(eng::KeyCode::KeyD, t >= 4.3f && t < 5.3f);
    drive(eng::KeyCode::ShiftLeft, t >= 2.6f && t < 3.6f);
    drive(eng::KeyCode::Space, t >= 5.3f && t < 5.35f);
  } else if (has("third")) {
    // scripted_keys does nothing before 2 s, so this is a short tap from 2.0 to 2.05.
    drive(eng::KeyCode::F5, t < 2.05f);
  } else {
    // "ads" and "fire" press their button from the aim time on.
    if (has("ads") && t >= ads_at) out.right_mouse = true;
    if (has("fire") && t >= ads_at) out.left_mouse = true;
    if (has("crouch")) drive(eng::KeyCode::KeyC, t < 2.1f);
    if (has("prone")) drive(eng::KeyCode::ControlLeft, t < 2.1f);
    if (!has("still") && t >= 2.6f) {
      drive(eng::KeyCode::KeyW, true);
      if (has("sprint")) drive(eng::KeyCode::ShiftLeft, true);
      // Jumps for 0.05 s at each even second. Walking begins at 2.6, so the first jump comes at
      // 4.0.
      if (has("jump")) drive(eng::KeyCode::Space, std::fmod(t, 2.0f) < 0.05f);
    }
  }
  return out;
}

// Reads folder, start, count and interval: "shots,3,10,0.5" takes ten pictures into shots from 3 s
// on, half a second apart. A missing or unreadable number leaves the plan's default.
StripPlan parse_strip(std::string_view text) {
  StripPlan p;
  std::vector<std::string_view> fields;
  // The field is stored before the check for a comma, so even an empty text yields one field and
  // fields[0] exists.
  while (true) {
    const auto comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  p.folder = std::string(fields[0]);
  auto num = [&](std::size_t i) -> std::optional<float> {
    if (i >= fields.size()) return std::nullopt;
    auto v = base::parse_f32(fields[i]);
    if (!v || std::isnan(*v)) return std::nullopt;
    return v;
  };
  if (auto v = num(1)) p.start = *v;
  if (auto v = num(2)) {
    if (*v <= 0.0f) p.count = 0;
    else if (*v >= 1.8446744e19f) p.count = std::numeric_limits<std::uint64_t>::max();
    else p.count = static_cast<std::uint64_t>(*v);
  }
  if (auto v = num(3)) p.interval = *v;
  return p;
}

void scripted_view(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const auto pitch = env_f32_skip_tilde("TARNWICK_FP_PITCH");
  const auto turn_text = base::env_text("TARNWICK_FP_TURN");
  float turn = 0.0f;
  bool turning = false;
  if (turn_text)
    if (auto r = f32_skip_tilde(*turn_text)) {
      turning = true;
      turn = *r;
      // A leading tilde reverses the turn in odd seconds: "~90" turns 90 degrees in one second and
      // back in the next.
      if (turn_text->starts_with("~") && static_cast<std::int64_t>(std::floor(time.elapsed_secs())) % 2 != 0)
        turn = -turn;
    }
  for (auto [e, angles] : world.query<eng::Mut<movement::ViewAngles>>(eng::With<splitscreen::LocalSlot>{})) {
    // Pitch is an angle and is set outright, while turn is degrees per second and is added in
    // proportion to the frame time.
    if (pitch) angles.pitch = *pitch * kPi / 180.0f;
    if (turning) angles.yaw += turn * kPi / 180.0f * time.delta_secs();
  }
}

void scripted_keys(eng::World& world) {
  const std::string script = base::env_text("TARNWICK_FP_MOVE").value_or(std::string());
  const auto [started, t] = run_clock_of(world);
  if (!started || t < 2.0f) return;
  if (const auto cursor = eng::requested_cursor(world); cursor && cursor->grab_mode == eng::CursorGrabMode::None)
    eng::request_cursor(world, {false, eng::CursorGrabMode::Locked});
  const float ads_at = env_f32_skip_tilde("TARNWICK_FP_ADS_AT").value_or(2.5f);
  const HeldInputs held = scripted_inputs(script, t, ads_at);
  // Keys the script does not name are absent from the list and keep the state the real input gave
  // them.
  if (auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>())
    for (const auto& [k, down] : held.keys) set_held(*keys, k, down);
  if (auto* mouse = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) {
    if (held.left_mouse) set_held(*mouse, eng::MouseButton::left(), *held.left_mouse);
    if (held.right_mouse) set_held(*mouse, eng::MouseButton::right(), *held.right_mouse);
  }
}

void film_strip(eng::World& world) {
  const auto* strip_plan = world.try_resource<StripPlan>();
  if (!strip_plan) return;
  const StripPlan plan = *strip_plan;
  struct Strip {
    std::uint64_t taken = 0;
    float next = 0.0f;
  };
  Strip& s = world.local<Strip>();
  const auto [started, t] = run_clock_of(world);
  if (!started || s.taken >= plan.count) return;
  // Before the first shot next is 0, so a positive start decides. std::max would hand back a NaN
  // given as its first argument, and no time compares below NaN, so that case is sorted out
  // beforehand.
  const float from = std::isnan(s.next) ? plan.start : std::max(s.next, plan.start);
  if (t < from) return;
  std::error_code ec;
  std::filesystem::create_directories(plan.folder, ec);
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>())
    world.send(eng::ScreenshotRequest{std::filesystem::path(plan.folder) / fmt::format("f{:02}.png", s.taken), {}});
  // Counted even if no request could be sent, so the strip ends after the same number of steps.
  ++s.taken;
  // Measured from the actual frame: a shot due at 3.0 but taken at 3.02 puts the next at 3.52 with
  // a 0.5 s interval.
  s.next = t + plan.interval;
}

void ScriptedRunsPlugin::build(eng::App& app) {
  // The scripted runs act as soon as a local pawn exists, in any state.
  if (base::env_present("TARNWICK_FP_PITCH") || base::env_present("TARNWICK_FP_TURN"))
    // The script turns the view before the bots' decisions and the players'
    // input turn theirs.
    app.add_systems(eng::Update, scripted_view)
        .in_set(state::Step::World)
        .before(::bots::BotSet::Decide)
        .reads<eng::Time>()
        .writes<movement::ViewAngles>();
  if (base::env_present("TARNWICK_FP_MOVE"))
    // The script's presses stand over the frame's keys as the open chat and
    // the open bug report left them.
    app.add_systems(eng::PreUpdate, scripted_keys)
        .in_set(state::Step::Players)
        .after(eng::InputSystems::Update)
          // the pads' presses are in; the script's stand over them
        .reads<eng::Time, eng::Window>()
        .writes<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, eng::CursorRequest,
                ScriptedRunClock>();
  if (const auto strip = base::env_text("TARNWICK_FP_STRIP")) {
    app.insert_resource(parse_strip(*strip));
    app.add_systems(eng::Last, film_strip)
        .in_set(state::Step::Draw)
        .reads<StripPlan>()
        .reads<eng::Time>()
        .writes<ScriptedRunClock>()
        ;
  }
  // Both systems fetch the clock without checking for it, so it has to exist as soon as either is
  // added.
  if (base::env_present("TARNWICK_FP_MOVE") || base::env_present("TARNWICK_FP_STRIP")) {
    app.init_resource<ScriptedRunClock>();
    // The keys drive, and the strip films, the player from its spawn: no class menu takes them or covers it.
    harness::skip_spawn_class_menu(app);
  }
}

}  // namespace harness::first_person
