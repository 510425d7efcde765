#pragma once
// The sample install's video: main/video/QZ_logo.rlv, the first of the intro
// videos, a second of colour fields with a tone.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kIntroVideo = "QZ_logo";
inline constexpr std::uint32_t kIntroVideoWidth = 64, kIntroVideoHeight = 48, kIntroVideoFrames = 30;

std::vector<std::uint8_t> intro_video_bytes();
base::Result<void> write_sample_video(const std::filesystem::path& dir);

}  // namespace sample_install
