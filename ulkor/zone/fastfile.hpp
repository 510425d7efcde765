#pragma once
// Ostvald's zones on disk: the fastfile of a zone in a language folder of
// the install's "zone" folder, an unsigned container ("QZffu100", version
// 387) holding a zlib stream of the zone image from byte 12.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "drelk/fastfile/fastfile.hpp"

namespace ulkor {

inline constexpr std::uint32_t kFastfileVersion = 387;

// The first language folder (in listing order) holding "<zone>.ff", else
// install/zone/english/<zone>.ff.
std::filesystem::path ulkor_zone_path(const std::filesystem::path& install, std::string_view zone);

base::Result<drelk::ZoneImage> ulkor_parse_fastfile(std::span<const std::uint8_t> bytes);
// Errors carry "reading {path}" or "decompressing {path}" over the cause.
base::Result<drelk::ZoneImage> ulkor_load_fastfile(const std::filesystem::path& path);

}  // namespace ulkor
