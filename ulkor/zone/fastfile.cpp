/*
 * Finds a zone's fastfile in an install and turns it into a zone image through the shared
 * unsigned-fastfile decoder.
 */
#include "ulkor/zone/fastfile.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/fs.hpp"

namespace ulkor {

namespace fs = std::filesystem;

fs::path ulkor_zone_path(const fs::path& install, std::string_view zone) {
  const std::string file = std::string(zone) + ".ff";
  std::error_code ec;
  // A missing "zone" folder or a listing error sets ec and leads to the English path, which is
  // returned without checking that it exists. Errors on a single entry go to e2, so they skip only
  // that entry.
  for (fs::directory_iterator it(install / "zone", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_directory(e2)) continue;
    const fs::path candidate = it->path() / file;
    if (fs::is_regular_file(candidate, e2)) return candidate;
  }
  return install / "zone" / "english" / file;
}

base::Result<drelk::ZoneImage> ulkor_parse_fastfile(std::span<const std::uint8_t> bytes) {
  return drelk::decode_unsigned_fastfile(bytes, kFastfileVersion, "Ostvald");
}

base::Result<drelk::ZoneImage> ulkor_load_fastfile(const fs::path& path) {
  return drelk::load_unsigned_fastfile(path, ulkor_parse_fastfile);
}

}  // namespace ulkor
