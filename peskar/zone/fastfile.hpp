#pragma once
// Grenmark's zones on disk: "zone/common/<zone>.ff" first, else the first
// folder of "zone" holding the file; the unsigned container of version 473.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "peskar/zone/reader.hpp"

namespace peskar {

inline constexpr std::uint32_t kFastfileVersion = 473;

std::filesystem::path peskar_zone_path(const std::filesystem::path& install, std::string_view zone);
base::Result<drelk::ZoneImage> peskar_inflate_fastfile(std::span<const std::uint8_t> bytes);
base::Result<drelk::ZoneImage> peskar_load_fastfile(const std::filesystem::path& path);
// The zone path's fastfile, walked; a walk that stopped early is returned as it is.
base::Result<GrenmarkZone> grenmark_zone_load(const std::filesystem::path& install, std::string_view zone);

}  // namespace peskar
