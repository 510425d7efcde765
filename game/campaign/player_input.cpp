#include "game/campaign/player_input.hpp"

#include <algorithm>
#include <atomic>
#include <limits>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "game/campaign/commands.hpp"
#include "game/campaign/devdrive.hpp"
#include "game/campaign/script.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"

namespace campaign::input {
namespace {

// Calls `fn` with each comma-separated item of `text`.
template <class Fn>
void for_each_item(std::string_view text, Fn&& fn) {
  while (true) {
    const std::size_t comma = text.find(',');
    fn(text.substr(0, comma));
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

// An item "name@time" split at its first "@": the name and the time, when it reads.
std::pair<std::string_view, std::optional<double>> timed_item(std::string_view item) {
  const std::size_t at = item.find('@');
  if (at == std::string_view::npos) return {item, std::nullopt};
  return {item.substr(0, at), base::parse_f64(item.substr(at + 1))};
}

}  // namespace

HeldButtons held_buttons(const splitscreen::PlayerInput* input, const eng::ButtonInput<eng::GamepadButton>* pad,
                         bool forced_fire) {
  HeldButtons held;
  held.fire = forced_fire;
  if (input) {
    held.fire = held.fire || input->mouse_held(eng::MouseButton::left());
    held.aim = input->mouse_held(eng::MouseButton::right());
    held.use = input->key_held(eng::KeyCode::KeyF);
    held.melee = input->key_held(eng::KeyCode::KeyV);
    held.frag = input->key_held(eng::KeyCode::KeyG);
    held.smoke = input->key_held(eng::KeyCode::KeyQ);
  }
  held.use = held.use || commands::pad_use_held(pad);
  held.smoke = held.smoke || commands::pad_smoke_held(pad);
  return held;
}

std::vector<std::string> held_commands(const HeldButtons& held, float ads) {
  std::vector<std::string> out;
  if (held.fire) out.emplace_back("+attack");
  if (held.aim || ads > 0.5f) out.emplace_back("+speed_throw");
  if (held.use) out.emplace_back("+activate");
  if (held.melee) out.emplace_back("+melee");
  if (held.frag) out.emplace_back("+frag");
  if (held.smoke) out.emplace_back("+smoke");
  return out;
}

bool ads_window_holds(std::string_view windows, double now) {
  bool holds = false;
  for_each_item(windows, [&](std::string_view w) {
    const std::size_t dash = w.find('-');
    const double from = base::parse_f64(w.substr(0, dash)).value_or(0.0);
    double to = std::numeric_limits<double>::max();
    if (dash != std::string_view::npos)
      if (const auto v = base::parse_f64(w.substr(dash + 1))) to = *v;
    if (from <= now && now <= to) holds = true;
  });
  return holds;
}

std::uint8_t throw_request(std::string_view items, double now) {
  std::uint8_t out = 0;
  for_each_item(items, [&](std::string_view item) {
    const auto [name, time] = timed_item(item);
    if (time && *time <= now && now < *time + 0.3) out = name == "frag" ? 1 : 2;
  });
  return out;
}

std::string scripted_stance(std::string_view items, double now, std::string_view own) {
  std::string out(own);
  for_each_item(items, [&](std::string_view item) {
    const auto [name, time] = timed_item(item);
    if (!time || *time > now) return;
    out = name == "prone" || name == "crouch" ? std::string(name) : std::string("stand");
  });
  return out;
}

std::string_view stance_name(std::uint8_t stance) {
  switch (movement::stance_index(stance)) {
    case 1: return "crouch";
    case 2: return "prone";
    default: return "stand";
  }
}

TestSwitches TestSwitches::from_environment() {
  return {base::env_text("TARNWICK_CAMPAIGN_ADS"), base::env_text("TARNWICK_CAMPAIGN_THROW"),
          base::env_text("TARNWICK_CAMPAIGN_STANCE")};
}

ScriptInput script_input_frame(const HeldButtons& held, float ads, std::uint8_t stance, const TestSwitches& tests,
                               double now) {
  ScriptInput out;
  out.ads = ads;
  out.force_ads = tests.ads && ads_window_holds(*tests.ads, now);
  if (out.force_ads) out.ads = std::max(out.ads, 0.6f);
  if (tests.throws) out.force_throw = throw_request(*tests.throws, now);
  out.stance = std::string(stance_name(stance));
  if (tests.stance) out.stance = scripted_stance(*tests.stance, now, out.stance);
  out.held = held_commands(held, out.ads);
  return out;
}

void write_script_input(lsc::level::LevelState& level, const ScriptInput& in) {
  level.held_commands = in.held;
  level.stance = in.stance;
  level.ads = in.ads;
}

void set_campaign_force_input(eng::World& world, bool ads, std::uint8_t throw_kind) {
  world.init_resource<ForcedInput>() = {ads, throw_kind};
}

void campaign_player_input(eng::World& world) {
  auto& host = world.resource_mut<script::ScriptRunnerState>();
  if (!host.runner) {
    set_campaign_force_input(world, false, 0);
    return;
  }
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<player::LocalPlayer>{})) {
    pawn = e;
    ++pawns;
  }
  if (pawns != 1) return;
  script::LevelRunner& r = *host.runner;
  const double now = static_cast<double>(world.resource<eng::Time>().elapsed_secs()) - r.start_time;

  const auto* in = world.get<splitscreen::PlayerInput>(*pawn);
  const HeldButtons held = held_buttons(in, in ? commands::player_pad_buttons(world, *in) : nullptr,
                                        devdrive::trigger_held(world, *pawn) || base::env_present("TARNWICK_CAMPAIGN_FIRE"));
  const auto* ws = world.get<weapons::WeaponState>(*pawn);
  const ScriptInput frame = script_input_frame(held, ws ? ws->ads : 0.0f, world.get<movement::Mover>(*pawn)->stance,
                                               TestSwitches::from_environment(), now);
  write_script_input(r.level, frame);
  set_campaign_force_input(world, frame.force_ads, frame.force_throw);
}

void campaign_scripted_input(eng::World& world) {
  const auto* found = world.try_resource<ForcedInput>();
  const ForcedInput forced = found ? *found : ForcedInput{};
  const bool aim = forced.ads;
  const std::uint8_t kind = forced.throw_kind;
  if (!aim && kind == 0) return;
  for (auto [e, local] : world.query<const player::LocalPlayer>()) {
    if (aim)
      if (auto* w = world.get_mut<weapons::WeaponInput>(e)) w->aim = true;
    if (kind != 0)
      if (auto* g = world.get_mut<grenades::GrenadeInput>(e)) (kind == 1 ? g->frag : g->special) = true;
    break;
  }
}

}  // namespace campaign::input
