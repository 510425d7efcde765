#pragma once
// One call from an install and a zone name to a parsed or converted zone.
#include <filesystem>
#include <string_view>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "ulkor/zone/reader.hpp"

namespace ulkor {

// The zone path's fastfile read and walked, not converted.
base::Result<UlkorZone> ulkor_raw_zone(const std::filesystem::path& install, std::string_view zone);
// Read, walked and converted; a walk that stopped early fails with
// "{zone}: parsing stopped at {error}".
base::Result<drelk::Zone> ulkor_load_zone(const std::filesystem::path& install, std::string_view zone);

}  // namespace ulkor
