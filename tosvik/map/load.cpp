/*
 * Reads a map's own zone on the calling thread while a helper thread reads the shared one, then
 * hands both to the world converter. A failed map zone ends the load with its error, while a
 * failed shared zone only leaves the converter with a null pointer.
 */
#include "tosvik/map/load.hpp"

#include <thread>

#include "base/panic.hpp"
#include "base/thread_refused.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/paths.hpp"

namespace tosvik {

base::Result<TosvikZone> tosvik_load_zone(const std::filesystem::path& install, std::string_view zone) {
  std::filesystem::path path = drelk::tosvik_zone_path(install, zone);
  drelk::ZoneImage image = TW_TRY(drelk::tosvik_load_fastfile(path));
  TosvikZone z = TW_TRY(tosvik_read_zone(image.bytes(), kNoStopType));
  // A walk that stopped early still yields a value with its error set, so it becomes a failure
  // here, such as "mp_stop: parsing stopped at asset #1: invalid type 50".
  if (z.error) return base::fail(std::string(zone) + ": parsing stopped at " + *z.error);
  return z;
}

std::optional<TosvikZone> tosvik_load_common_zone(const std::filesystem::path& install) {
  auto z = tosvik_load_zone(install, "common_mp");
  if (!z) return std::nullopt;
  return std::move(*z);
}

std::pair<base::Result<TosvikZone>, std::optional<TosvikZone>> tosvik_load_zone_pair(
    const std::filesystem::path& install, std::string_view zone) {
  std::optional<TosvikZone> common;
  std::exception_ptr common_failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        common = tosvik_load_common_zone(install);
      } catch (...) {
        // A failure of the shared zone's load only means no shared zone;
        // it is reported like any other panic.
        common_failure = std::current_exception();
      }
    });
  } catch (const std::system_error& e) {
    base::thread_refused(e, "tosvik/map");
  }
  // An exception from this load is held until after the join, because unwinding past a joinable
  // std::thread calls std::terminate.
  std::exception_ptr own_failure;
  std::optional<base::Result<TosvikZone>> own;
  try {
    own = tosvik_load_zone(install, zone);
  } catch (...) {
    own_failure = std::current_exception();
  }
  // The helper writes common and common_failure by reference, so neither may be read before this
  // join.
  helper.join();
  if (common_failure) common.reset();
  if (own_failure) std::rethrow_exception(own_failure);
  return {std::move(*own), std::move(common)};
}

base::Result<ConvertedWorld> tosvik_load_map(const std::filesystem::path& install, std::string_view map) {
  auto [zone, common] = tosvik_load_zone_pair(install, map);
  if (!zone) return std::unexpected(std::move(zone).error());
  return tosvik_convert_world(*zone, common ? &*common : nullptr);
}

}  // namespace tosvik
