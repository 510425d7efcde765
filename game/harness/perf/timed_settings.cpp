#include "game/harness/perf/timed_settings.hpp"

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/window/window.hpp"
#include "game/netplay/netplay.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace perf {

std::optional<std::tuple<float, std::string, std::string>> parse_timed_setting(std::string_view item) {
  const auto colon = item.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = item.substr(colon + 1);
  const auto eq = rest.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  auto seconds = base::parse_f32(base::trim_unicode(item.substr(0, colon)));
  if (!seconds) return std::nullopt;
  return std::tuple{*seconds, std::string(base::trim_unicode(rest.substr(0, eq))),
                    std::string(base::trim_unicode(rest.substr(eq + 1)))};
}

std::vector<TimedSetting> parse_setat(std::string_view text) {
  std::vector<TimedSetting> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = text.find(';', start);
    const std::string_view item = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    if (auto p = parse_timed_setting(item)) out.push_back({std::get<0>(*p), std::get<1>(*p), std::get<2>(*p)});
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

std::optional<glm::uvec2> parse_window_size(std::string_view value) {
  const auto x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = base::parse_u32(value.substr(0, x));
  auto h = base::parse_u32(value.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return glm::uvec2{*w, *h};
}

void apply_timed_settings(eng::World& world) {
  struct Local {
    std::optional<float> run_start;
    std::size_t next = 0;
  };
  Local& local = world.local<Local>();
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  if (world.resource_changed<eng::State<GameState>>()) {
    local.next = 0;
    local.run_start = now;
  } else if (!local.run_start) {
    local.run_start = now;
  }
  auto text = base::env_text("TARNWICK_SETAT");
  if (!text) return;
  const auto entries = parse_setat(*text);
  while (local.next < entries.size()) {
    const TimedSetting& item = entries[local.next];
    if (now - *local.run_start < item.seconds) break;
    spdlog::info("set at {} s: {} = {}", base::format_shortest(item.seconds), item.key, item.value);
    ++local.next;
    if (item.key == "window") {
      if (auto size = parse_window_size(item.value))
        for (auto [e, win] : world.query<eng::Mut<eng::Window>>(eng::With<eng::PrimaryWindow>{})) win.size = *size;
      continue;
    }
    if (auto* store = world.try_resource<settings::Settings>()) {
      settings::SettingMap live = store->values;
      const settings::SettingMap snapshot = live;
      if (settings_set_one(live, item.key, std::string_view(item.value), snapshot))
        world.resource_mut<settings::Settings>().values = std::move(live);
    }
  }
}

void TimedSettingsPlugin::build(eng::App& app) {
  // The changes keep the place they had among the input phase's systems
  // when the performance plugin added them: after the network's roster line.
  if (base::env_present("TARNWICK_SETAT"))
    app.add_systems(eng::Update, apply_timed_settings)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Phase::Input)
        .after(netplay::log_pawn_roster)
        .reads<eng::RealTime, eng::State<GameState>>();
}

}  // namespace perf
