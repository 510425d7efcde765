#pragma once
// Ostvald fastfiles for tests: "QZffu100", a version word, a zlib stream.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace testing {

std::vector<std::uint8_t> ulkor_fastfile(std::span<const std::uint8_t> zone_image, std::uint32_t version = 387);
// Writes the fastfile to install/zone/<language>/<zone>.ff; throws on failure.
void write_ulkor_zone(const std::filesystem::path& install, std::string_view zone,
                      std::span<const std::uint8_t> zone_image, std::string_view language = "english");

}  // namespace testing
