#pragma once
// A small synthetic Ostvald install: one rifle with a silencer variant and a
// rifle grenade, its tables, texts and icons, the rifle's first-person and
// world models and the grenade's (their colour images in the archives), and
// its sounds (a PCM and an MS-ADPCM loaded sound, and a streamed MS-ADPCM
// file in the archives).
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kOstvaldGun = "sample_rifle";
// Alias names of the rifle's sounds, as its weapon files name them.
const std::vector<std::string>& ostvald_sound_aliases();

// Writes main/, zone/english/ (code_post_gfx_mp, localized_common_mp,
// localized_code_post_gfx_mp, common_mp) and the executable's placeholder.
base::Result<void> write_ostvald_install(const std::filesystem::path& dir);

}  // namespace sample_install
