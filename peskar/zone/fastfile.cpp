/*
 * Turns a zone name into a walked zone by finding its fastfile, unpacking it and passing the image
 * to the reader; a load error is returned before any walk.
 */
#include "peskar/zone/fastfile.hpp"

#include <system_error>

namespace peskar {

namespace fs = std::filesystem;

fs::path peskar_zone_path(const fs::path& install, std::string_view zone) {
  const std::string file = std::string(zone) + ".ff";
  const fs::path common = install / "zone" / "common" / file;
  std::error_code ec;
  if (fs::exists(common, ec)) return common;
  // If the zone folder can't be opened, ec is set and the loop doesn't run. Directory order is
  // unspecified, so which folder wins among several holding the file isn't fixed.
  for (fs::directory_iterator it(install / "zone", ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so a failed probe of one entry doesn't end the scan.
    std::error_code e2;
    const fs::path candidate = it->path() / file;
    if (fs::exists(candidate, e2)) return candidate;
  }
  // Nothing was found; the common path still goes back so that the load error can name it.
  return common;
}

base::Result<drelk::ZoneImage> peskar_inflate_fastfile(std::span<const std::uint8_t> bytes) {
  return drelk::decode_unsigned_fastfile(bytes, kFastfileVersion, "Grenmark");
}

base::Result<drelk::ZoneImage> peskar_load_fastfile(const fs::path& path) {
  return drelk::load_unsigned_fastfile(path, peskar_inflate_fastfile);
}

base::Result<GrenmarkZone> grenmark_zone_load(const fs::path& install, std::string_view zone) {
  auto image = peskar_load_fastfile(peskar_zone_path(install, zone));
  if (!image) return base::fail(std::move(image).error());
  return peskar_read_zone(*image);
}

}  // namespace peskar
