#pragma once
// A small synthetic Grenmark install: one assault rifle with a scope
// variant, its tables and texts (common and English zones) and its sounds
// (a loaded sound in "common_mp" and a streamed file in the archives).
#include <filesystem>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kGrenmarkGun = "sample_carbine";

// Writes main/, zone/common/code_post_gfx_mp.ff and common_mp.ff, and
// zone/english/en_code_post_gfx_mp.ff.
base::Result<void> write_grenmark_install(const std::filesystem::path& dir);

}  // namespace sample_install
