#include "game/harness/pad_harness.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/window/window.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/cover_runs.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/records/objectives.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/objectives.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/camera.hpp"
#include "game/settle/settle.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"

namespace harness {
namespace {

using B = eng::GamepadButton;

constexpr std::array<std::pair<std::string_view, B>, 16> kWords{{
    {"a", B::South},          {"b", B::East},          {"x", B::West},          {"y", B::North},
    {"lb", B::LeftTrigger},   {"rb", B::RightTrigger}, {"lt", B::LeftTrigger2}, {"rt", B::RightTrigger2},
    {"r3", B::RightThumb},    {"view", B::Select},     {"menu", B::Start},      {"up", B::DPadUp},
    {"down", B::DPadDown},    {"left", B::DPadLeft},   {"right", B::DPadRight}, {"l3", B::LeftThumb},
}};

// The burst count: decimal digits after an optional plus sign, else 30.
std::uint32_t burst_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t n = 0;
  if (text.empty()) return 30;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return 30;
  return n;
}

void button_change(eng::World& world, eng::Entity pad, B button, bool on) {
  if (auto* g = world.get_mut<eng::Gamepad>(pad)) pads::device::apply_pad_change(*g, {false, {}, button, on ? 1.0f : 0.0f});
}

}  // namespace

std::optional<B> pad_test_button(std::string_view word) {
  for (const auto& [w, b] : kWords)
    if (w == word) return b;
  return std::nullopt;
}

std::vector<std::string> split_steps(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    out.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

bool is_until_word(std::string_view what) {
  for (std::string_view w : {"late", "watching", "next", "class", "hit", "kill", "planted", "defused", "captured"})
    if (what == w) return true;
  return false;
}

bool keeps_spawn_class_menu(const std::vector<std::string>& steps) {
  return std::any_of(steps.begin(), steps.end(), [](const std::string& s) { return s == "until:late" || s == "until:class"; });
}

Step parse_pad_step(std::string_view step) {
  if (step.starts_with("burst:")) {
    const std::string_view rest = step.substr(6);
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos)
      return StepBurst{std::string(rest.substr(0, colon)), burst_count(rest.substr(colon + 1))};
  }
  if (step.starts_with("shot:")) return StepShot{std::string(step.substr(5))};
  if (step.starts_with("until:") && is_until_word(step.substr(6))) return StepUntil{std::string(step.substr(6))};
  // A wait is a decimal number of seconds: not infinite nor NaN, which would
  // hold the steps for ever, and not below 0.
  if (step.starts_with("wait:"))
    if (auto s = base::parse_f32(step.substr(5)); s && std::isfinite(*s) && *s >= 0) return StepWait{*s};
  if (const std::size_t colon = step.find(':'); colon != std::string_view::npos) {
    StepStick s;
    s.right = step.substr(0, colon) == "rs";
    const std::string_view rest = step.substr(colon + 1);
    if (const std::size_t semi = rest.find(';'); semi != std::string_view::npos) {
      const auto x = base::parse_f32(rest.substr(0, semi));
      const auto y = base::parse_f32(rest.substr(semi + 1));
      if (x && y) s.x = *x, s.y = *y;
    }
    return s;
  }
  if (!step.empty() && (step.front() == '+' || step.front() == '-'))
    if (auto b = pad_test_button(step.substr(1)))
      return StepButton{*b, step.front() == '+' ? StepButton::Kind::Press : StepButton::Kind::Release};
  if (auto b = pad_test_button(step)) return StepButton{*b, StepButton::Kind::Tap};
  return StepUnknown{};
}

namespace {

struct Reached {
  std::optional<eng::Entity> target;
  std::string name;  // the teammate followed
  std::string note;  // how else it came
};

// The living teammates of the first player's pawn `me`.
std::size_t living_teammates(const eng::World& world, eng::Entity me, const combat::Pawn& mine) {
  std::size_t n = 0;
  for (auto [m, mate] : world.query<const combat::Pawn>(eng::Without<movement::Dead>{}))
    n += m != me && mate.team == mine.team;
  return n;
}

// Whether the match has come where the "until:" step `what` waits for it
// ("following" is any teammate followed, for the wait for the next one).
std::optional<Reached> until_reached(const eng::World& world, std::string_view what) {
  // What the first player's HUD and the match's objectives show.
  // A hit's marker is one no kill made (a kill marks a hit too, at its own time).
  if (what == "hit" || what == "kill") {
    const auto* hud = world.try_resource<::ui::hud::HudState>();
    if (!hud) return std::nullopt;
    const bool shown = what == "hit" ? hud->hit_time != ::ui::hud::kNever && hud->hit_time != hud->kill_time
                                     : hud->kill_time != ::ui::hud::kNever;
    if (!shown) return std::nullopt;
    return Reached{std::nullopt, "", what == "hit" ? "the hit marker shown" : "the kill marker shown"};
  }
  if (what == "planted") {
    if (world.resource<match::Objectives>().planted_site < 0) return std::nullopt;
    return Reached{std::nullopt, "", "the bomb is planted"};
  }
  if (what == "defused") {
    const auto& o = world.resource<match::Objectives>();
    if (o.result_key != "MP_BOMB_DEFUSED" || o.result_team == match::kNone) return std::nullopt;
    return Reached{std::nullopt, "", "the bomb is defused"};
  }
  for (auto [e, slot, pawn, watching] :
       world.query<const splitscreen::LocalSlot, const combat::Pawn, const player::Spectating*>()) {
    if (slot.slot != 0) continue;
    // The spawn's class menu is open before the first player (who may have
    // spawned with the class it starts with meanwhile, as a guest does).
    // The domination flag the first player stands in is its side's.
    if (what == "captured") {
      const auto* o = &world.resource<match::Objectives>();
      const auto* tf = world.get<eng::Transform>(e);
      const auto team = static_cast<std::uint8_t>(pawn.team);
      if (!tf || world.has<movement::Dead>(e)) return std::nullopt;
      const auto held = std::find_if(o->flags.begin(), o->flags.end(), [&](const match::Flag& f) {
        return f.owner == team && modes::dom::in_flag_zone(f, tf->translation);
      });
      if (held == o->flags.end()) return std::nullopt;
      return Reached{std::nullopt, "", fmt::format("the player's side holds flag {}, where it stands", static_cast<char>(held->label))};
    }
    if (what == "class") {
      // Open over the shown match: under the match's loading card (a slow
      // machine draws its match for many seconds before it settles) the menu
      // is not drawn, and the pad's presses would answer a menu nobody sees.
      const auto* core = world.try_resource<::ui::MenuCore>();
      const auto* gate = world.try_resource<settle::SettleGate>();
      if (!core || (gate && gate->closed) ||
          std::none_of(core->open.begin(), core->open.end(),
                       [](const ::ui::OpenMenu& m) { return m.name == ::ui::ingame::kClassMenu; }))
        return std::nullopt;
      return Reached{std::nullopt, "", "the class menu is open"};
    }
    if (what == "late") {
      // Still choosing a class, the side's spawns over, two teammates or more
      // alive; or a new round spawned the player while the menu was open.
      const bool choosing = world.has<player::AwaitingClass>(e);
      const bool dead = world.has<movement::Dead>(e);
      if (choosing && dead && combat::respawn_held(world, static_cast<std::uint8_t>(pawn.team)) &&
          living_teammates(world, e, pawn) >= 2)
        return Reached{};
      if (choosing && !dead) return Reached{std::nullopt, "", "the round spawned the player"};
      return std::nullopt;
    }
    if (!watching) return std::nullopt;
    if (what == "next") {
      if (world.resource<PadTest>().watched == watching->target) return std::nullopt;
      return Reached{watching->target, watching->name};
    }
    // Past any killcam, with another teammate for Fire to show.
    if (what == "watching" && (killcam::killcam_busy(world) || living_teammates(world, e, pawn) < 2)) return std::nullopt;
    return Reached{watching->target, watching->name};
  }
  return std::nullopt;
}

}  // namespace

bool until_met(const eng::World& world, std::string_view what) { return until_reached(world, what).has_value(); }

bool until_given_up(float match, float real) { return match >= kUntilLimit || real >= kUntilRealLimit; }

void run_pad_test(eng::World& world) {
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  if (!world.resource<PadTest>().pad) {
    const auto kind = base::env_text("TARNWICK_PAD");
    const bool ps = kind && base::iequals(*kind, "ps");
    const eng::Entity e = pads::device::spawn_virtual_gamepad(world, ps ? "DualSense Wireless Controller" : "Xbox Controller",
                                                ps ? 0x054C : 0x045E, 0);
    world.resource_mut<PadTest>().pad = e;
    if (!world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{}).empty())
      eng::request_cursor_position(world, {0.0f, 0.0f});
    return;
  }
  PadTest& t = world.resource_mut<PadTest>();
  const eng::Entity pad = *t.pad;
  if (t.burst) {
    harness::save_test_screenshot(world, t.folder, fmt::format("{}_{:03}", t.burst->name, t.burst->counter));
    PadTest& again = world.resource_mut<PadTest>();
    if (++again.burst->counter >= again.burst->count) again.burst.reset();
  }
  {
    PadTest& r = world.resource_mut<PadTest>();
    std::vector<B> up;
    std::erase_if(r.releases, [&](const std::pair<B, float>& p) {
      if (p.second > now) return false;
      up.push_back(p.first);
      return true;
    });
    for (B b : up) button_change(world, pad, b, false);
  }
  if (world.resource<PadTest>().until) {
    const std::string what = *world.resource<PadTest>().until;
    const auto reached = until_reached(world, what);
    PadTest& u = world.resource_mut<PadTest>();
    // The view leaving its teammate (a new round, the player alive again) ends a wait for the next one.
    const bool left = what == "next" && !until_reached(world, "following");
    const float match_now = world.resource<eng::Time>().elapsed_secs();
    if (!reached && !left && !until_given_up(match_now - u.until_since_match, now - u.until_since_real)) return;
    if (reached) {
      u.watched = reached->target;
      if (!reached->name.empty()) eng::log::info("pad test: until:{} came: watching {}", what, reached->name);
      else if (!reached->note.empty()) eng::log::info("pad test: until:{} came: {}", what, reached->note);
      else eng::log::info("pad test: until:{} came", what);
    } else if (left) {
      eng::log::warn("pad test: until:{} did not come: the view stopped following", what);
    } else {
      eng::log::warn("pad test: until:{} did not come", what);
    }
    u.until.reset();
    u.next_time = now + 0.7f;
    return;
  }
  PadTest& s = world.resource_mut<PadTest>();
  if (now < s.next_time) return;
  if (s.index >= s.steps.size()) {
    eng::log::info("pad test: done");
    world.send(eng::AppExit::success());
    return;
  }
  const std::string step = s.steps[s.index++];
  s.next_time = now + 0.7f;
  eng::log::info("pad test: {}", step);
  const Step parsed = parse_pad_step(step);
  if (const auto* b = std::get_if<StepBurst>(&parsed)) {
    s.burst = Burst{b->name, 0, b->count};
  } else if (const auto* shot = std::get_if<StepShot>(&parsed)) {
    harness::save_test_screenshot(world, s.folder, shot->name);
  } else if (const auto* w = std::get_if<StepWait>(&parsed)) {
    s.next_time = now + w->seconds;
  } else if (const auto* u = std::get_if<StepUntil>(&parsed)) {
    s.until = u->what;
    s.until_since_real = now;
    s.until_since_match = world.resource<eng::Time>().elapsed_secs();
  } else if (const auto* st = std::get_if<StepStick>(&parsed)) {
    if (auto* g = world.get_mut<eng::Gamepad>(pad)) {
      pads::device::apply_pad_change(*g, {true, st->right ? eng::GamepadAxis::RightStickX : eng::GamepadAxis::LeftStickX, {}, st->x});
      pads::device::apply_pad_change(*g, {true, st->right ? eng::GamepadAxis::RightStickY : eng::GamepadAxis::LeftStickY, {}, st->y});
    }
  } else if (const auto* bt = std::get_if<StepButton>(&parsed)) {
    button_change(world, pad, bt->button, bt->kind != StepButton::Kind::Release);
    if (bt->kind == StepButton::Kind::Tap) s.releases.emplace_back(bt->button, now + 0.12f);
  } else {
    eng::log::warn("pad test: unknown step {}", step);
  }
}

void start_pad_test(eng::App& app) {
  // The script waits for the bomb's plant and defuse and the flags' capture.
  eng::needs<PadTestPlugin, modes::ModesPlugin>(app);
  auto folder = base::env_text("TARNWICK_PADTEST");
  if (!folder) return;
  PadTest t;
  t.folder = *folder;
  t.steps = split_steps(base::env_text("TARNWICK_PADSTEPS").value_or(""));
  app.insert_resource(eng::audio::GlobalVolume{0.0f});
  // The pad walks and fires the player from its spawn: no class menu takes
  // its presses. A script that waits for a late join keeps the spawn's class
  // menu: the player joins late by staying in it, then answers it by pad.
  // So does a script that answers the spawn's class menu by pad.
  if (!keeps_spawn_class_menu(t.steps)) harness::skip_spawn_class_menu(app);
  app.insert_resource(std::move(t));
  app.add_systems(eng::First, run_pad_test).in_set(pads::device::PadFeed::Produce).in_set(state::Step::Devices);
}

}  // namespace harness
