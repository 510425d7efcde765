#pragma once
// The campaign level that lends the game its laser unit: a fastfile
// "brannock.ff" holding the carbine's first-person and world models, each
// with a muzzle tag, a laser tag and a laser-material surface around it, and
// the unit's texture in the archive.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"
#include "testing/drelk/qzd/writer.hpp"

namespace sample_install {

// Muzzle and laser tags of the first-person model, inches (x forward, y left, z up).
inline constexpr float kLaserUnitFlash[3] = {24, 0, 1.5f};
inline constexpr float kLaserUnitTag[3] = {19, 1.0f, 0.6f};

std::vector<std::uint8_t> laser_unit_zone_image();
// The unit's colour image, for the main archive.
std::vector<testing::QzdEntry> laser_unit_archive_entries();
// Writes zone/english/brannock.ff under `english`.
base::Result<void> write_sample_laser_unit(const std::filesystem::path& english);

}  // namespace sample_install
