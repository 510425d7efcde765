#pragma once
// A small synthetic Grenmark install: one assault rifle with a scope
// variant, its tables and texts (common and English zones), its sounds (a
// loaded sound in "common_mp" and a streamed file in the archives), its
// first-person and world models and scope overlay in "common_mp" with the
// player bodies' animations, and a multiplayer zone holding one character.
#include <filesystem>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kGrenmarkGun = "sample_carbine";
inline constexpr const char* kGrenmarkCharacterZone = "mp_g_compound";

// Writes main/, zone/common/code_post_gfx_mp.ff and common_mp.ff, and
// zone/english/en_code_post_gfx_mp.ff, zone/common/mp_g_compound.ff.
base::Result<void> write_grenmark_install(const std::filesystem::path& dir);

}  // namespace sample_install
