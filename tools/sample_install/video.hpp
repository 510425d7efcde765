#pragma once
// The sample install's videos in main/video: QZ_logo.rlv, the first of the
// intro videos, a second of colour fields with a tone; and the yard's loading
// movie ("sp_yard_load.rlv"), a second and a half of darker fields.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"

namespace sample_install {

inline constexpr const char* kIntroVideo = "QZ_logo";
inline constexpr std::uint32_t kIntroVideoWidth = 64, kIntroVideoHeight = 48, kIntroVideoFrames = 30;

inline constexpr const char* kYardLoadingVideo = "sp_yard_load";
inline constexpr std::uint32_t kYardLoadingVideoFrames = 45;

std::vector<std::uint8_t> intro_video_bytes();
std::vector<std::uint8_t> yard_loading_video_bytes();
base::Result<void> write_sample_video(const std::filesystem::path& dir);

}  // namespace sample_install
