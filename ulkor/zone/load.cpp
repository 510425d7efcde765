/*
 * Chains path search, fastfile loading, zone walk and conversion, passing on the first error.
 */
#include "ulkor/zone/load.hpp"

#include <fmt/format.h>

#include "ulkor/convert/convert.hpp"
#include "ulkor/zone/fastfile.hpp"

namespace ulkor {

base::Result<UlkorZone> ulkor_raw_zone(const std::filesystem::path& install, std::string_view zone) {
  auto image = ulkor_load_fastfile(ulkor_zone_path(install, zone));
  if (!image) return base::fail(std::move(image).error());
  return ulkor_read_zone(*image, kNoStop);
}

base::Result<drelk::Zone> ulkor_load_zone(const std::filesystem::path& install, std::string_view zone) {
  auto parsed = ulkor_raw_zone(install, zone);
  if (!parsed) return base::fail(std::move(parsed).error());
  // A walk that stopped early still counts as success in ulkor_raw_zone, which hands out the
  // partial zone. Conversion needs a complete one, so the stored error becomes a failure here.
  if (parsed->error) return base::fail(fmt::format("{}: parsing stopped at {}", zone, *parsed->error));
  return ulkor_convert_zone(*parsed);
}

}  // namespace ulkor
