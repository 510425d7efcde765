/*
 * Wraps a zone image as a compressed fastfile in memory, and stores such a file in an install
 * tree, creating the directories and replacing a file of the same name.
 */
#include "testing/ulkor/fastfile_writer.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace testing {

std::vector<std::uint8_t> ulkor_fastfile(std::span<const std::uint8_t> zone_image, std::uint32_t version) {
  std::vector<std::uint8_t> out{'Q', 'Z', 'f', 'f', 'u', '1', '0', '0'};
  // Low byte first on any host: 387 (0x183) becomes 83 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(version >> (8 * i)));
  uLongf len = compressBound(static_cast<uLong>(zone_image.size()));
  std::vector<std::uint8_t> z(len);
  // len enters as the worst-case size and leaves as the size used, which cuts z below.
  if (compress2(z.data(), &len, zone_image.data(), static_cast<uLong>(zone_image.size()), 6) != Z_OK)
    throw std::runtime_error("compress");
  out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(len));
  return out;
}

void write_ulkor_zone(const std::filesystem::path& install, std::string_view zone,
                      std::span<const std::uint8_t> zone_image, std::string_view language) {
  const auto dir = install / "zone" / std::string(language);
  std::filesystem::create_directories(dir);
  std::ofstream f(dir / (std::string(zone) + ".ff"), std::ios::binary);
  const auto bytes = ulkor_fastfile(zone_image);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, since the write then fails too.
  if (!f) throw std::runtime_error("writing fastfile");
}

}  // namespace testing
