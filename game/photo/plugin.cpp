/*
 * Saves a picture of the window on F12 when photo mode is on. The plugin reads the environment
 * once while it is built, stores the answer as a resource that others can ask for, and adds the
 * key system only if it is on; changing the resource later does not add it. A press looks up the
 * map's name, finds a free file path and sends a ScreenshotRequest with it.
 */
#include "game/photo/photo.hpp"

#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"

namespace photo {
namespace {

void photo_take(eng::World& world) {
  const auto* keys = world.try_resource<const eng::ButtonInput<eng::KeyCode>>();
  if (keys == nullptr || !keys->just_pressed(eng::KeyCode::F12)) return;
  // With an error code the call reports a failure there instead of throwing out of the frame.
  std::error_code ec;
  std::filesystem::create_directories("map_shots", ec);
  const std::string map = world.resource<const state::SelectedMap>().name;
  const auto path = next_photo_path("map_shots", map);
  if (!path) {
    eng::log::log_to(eng::log::Level::Warn, "tarnwick::photo", "photo: the map name {} cannot name a file", map);
    return;
  }
  eng::log::info_to("tarnwick::photo", "photo: {}", path->string());
  world.send(eng::ScreenshotRequest{*path, {}});
}

}  // namespace

bool photo_mode_value(std::optional<std::string_view> value) { return value && *value == "1"; }

bool photo_mode_enabled(const eng::World& world) {
  const auto* mode = world.try_resource<PhotoMode>();
  return mode && mode->on;
}

std::optional<std::filesystem::path> next_photo_path(const std::filesystem::path& folder, std::string_view map) {
  // The map name becomes part of a path, so a name such as "../mp_a" is refused before any path is
  // built.
  if (!base::is_safe_path_component(map)) return std::nullopt;
  for (std::uint64_t n = 1;; ++n) {
    std::filesystem::path p = folder / fmt::format("{}_{}.png", map, n);
    std::error_code ec;
    (void)std::filesystem::status(p, ec);
    // Gaps are filled first: with 1 and 3 on disk the result is 2, and after that 4. A lookup
    // error also ends the search, so an unreadable folder cannot keep the loop running.
    if (ec || !std::filesystem::exists(p, ec)) return p;
  }
}

bool photo_mode_from_env() {
  const auto v = base::env_text("TARNWICK_PHOTO");
  return photo_mode_value(v ? std::optional<std::string_view>(*v) : std::nullopt);
}

void PhotoPlugin::build(eng::App& app) {
  // A photo is named after the map it shows.
  eng::needs<PhotoPlugin, state::SelectedMapPlugin>(app);
  const bool on = photo_mode_from_env();
  app.insert_resource(PhotoMode{on});
  if (!on) return;
  app.add_systems(eng::Update, photo_take).in_set(state::Step::Draw);
}

}  // namespace photo
