#pragma once
// The timed setting changes (TARNWICK_SETAT: "SECONDS:KEY=VALUE" entries
// separated by semicolons): in a match, each entry's setting is changed as
// the menus change it (in their store when they exist, else in the setting
// store), "window=WxH" changing the resolution setting, which resizes a
// window that is not full screen, once its seconds have passed since the
// game state last changed (the match was entered), in order, with a line
// each; keys no settings page has change nothing. For runs that compare
// frames before and after a change.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::perf {

// "SECONDS:KEY=VALUE", each part trimmed; none when the colon or the equals
// sign after it is missing or the seconds do not read.
std::optional<std::tuple<float, std::string, std::string>> parse_timed_setting(std::string_view item);

// The entries of TARNWICK_SETAT in order (malformed ones dropped).
struct TimedSetting {
  float seconds = 0;
  std::string key, value;
};
std::vector<TimedSetting> parse_setat(std::string_view text);
// A "window" entry's size ("WxH", unsigned numbers), or none.
std::optional<glm::uvec2> parse_window_size(std::string_view value);

void apply_timed_settings(eng::World& world);

// Adds the changes only with their switch.
struct TimedSettingsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::perf
