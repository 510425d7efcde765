#pragma once
// Loading a Sorrel map: its own zone and the shared "common_mp" zone read at
// the same time (the shared one on a second thread), then converted into the
// base game's zone record for the world loader.
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "tosvik/convert/convert.hpp"
#include "tosvik/zone/reader.hpp"

namespace tosvik {

// One zone by name: its fastfile found in the install, inflated and read;
// a zone whose walk stopped early is an error naming where it stopped.
base::Result<TosvikZone> tosvik_load_zone(const std::filesystem::path& install, std::string_view zone);
// The shared zone, or none on any failure.
std::optional<TosvikZone> tosvik_load_common_zone(const std::filesystem::path& install);
std::pair<base::Result<TosvikZone>, std::optional<TosvikZone>> tosvik_load_zone_pair(
    const std::filesystem::path& install, std::string_view zone);
// The converted map, or the error of the map zone's load.
base::Result<ConvertedWorld> tosvik_load_map(const std::filesystem::path& install, std::string_view map);

}  // namespace tosvik
