#pragma once
// Photo mode (TARNWICK_PHOTO=1): F12 saves a screenshot of the game window
// as map_shots/<map>_<n>.png, n the first number not taken.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"

namespace photo {

// The switch: TARNWICK_PHOTO is exactly "1"; read once per process.
bool photo_mode_enabled();
bool photo_mode_value(std::optional<std::string_view> value);

// The next photo path of a map in `folder`: none when the map key is not
// one safe file-name component (it would reach outside the folder).
std::optional<std::filesystem::path> next_photo_path(const std::filesystem::path& folder, std::string_view map);

struct PhotoPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace photo
