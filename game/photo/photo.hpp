#pragma once
// Photo mode (TARNWICK_PHOTO=1): F12 saves a screenshot of the game window
// as map_shots/<map>_<n>.png, n the first number not taken.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"

namespace photo {

// Resource: photo mode is on for this app, TARNWICK_PHOTO exactly "1" when
// the plugin was built, so that each app has its own.
struct PhotoMode {
  bool on = false;
};
// Photo mode as the world holds it (off without the resource).
bool photo_mode_enabled(const eng::World& world);
bool photo_mode_value(std::optional<std::string_view> value);
// TARNWICK_PHOTO as the environment holds it now, for a plugin's build (the
// photo plugin's, and the spectator's set-up, which no resource may decide).
bool photo_mode_from_env();

// The next photo path of a map in `folder`: none when the map key is not
// one safe file-name component (it would reach outside the folder).
std::optional<std::filesystem::path> next_photo_path(const std::filesystem::path& folder, std::string_view map);

struct PhotoPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace photo
