#include "game/harness/perf/timed_settings.hpp"

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::perf {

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

bool is_page_setting(std::string_view key) {
  for (const auto& page : settings::settings_pages())
    for (const auto& entry : page.entries)
      if (settings::entry_setting_key(entry) == key) return true;
  return false;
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
    // The window's size is the resolution setting's, which the settings'
    // window applier puts on the window.
    std::string key = item.key;
    if (key == "window") {
      if (!parse_window_size(item.value)) continue;
      key = "r_resolution";
    }
    if (!is_page_setting(key)) continue;
    // Sent as the menus send theirs: applied in this frame, and taken into
    // the menus' own store when they have one.
    world.send(settings::Set{base::to_ascii_lower(key), item.value, settings::SetFrom::Run});
  }
}

void TimedSettingsPlugin::build(eng::App& app) {
  // A change is a set like the menus': sent before the frame's sets are
  // applied (Update), so every reader of the settings sees it in the same
  // frame as a change made in the menus.
  if (base::env_present("TARNWICK_SETAT"))
    app.add_systems(eng::PreUpdate, apply_timed_settings)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Menus)
        .reads<eng::RealTime, eng::State<GameState>>()
        .sends<settings::Set>();
}

}  // namespace harness::perf
