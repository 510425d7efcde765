#pragma once
// A recorded demo of the sample map in main/demos: two players running
// between the spawn areas, two holding corners and a bot that is left out.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kSampleDemoName = "drillyard_match.dm_1";

std::vector<std::uint8_t> sample_demo_bytes();
// Writes main/demos/<kSampleDemoName> under the install.
base::Result<void> write_sample_demo(const std::filesystem::path& dir);

}  // namespace sample_install
