#pragma once
// Fastfile containers: Harnak's plain one ("QZffu100", version 5, a zlib
// stream from offset 12) and Sorrel's signed one ("QZff0100", version 276,
// signed header, payload in blocks). Each returns the inflated zone image.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace drelk {

using ZoneImage = std::vector<std::uint8_t>;

// Inflation stops with an error past this many output bytes.
inline constexpr std::uint64_t kMaxZoneImageBytes = 2ull << 30;

// A zlib stream inflated into one buffer; bytes after the stream's end are ignored.
base::Result<ZoneImage> inflate_zlib(std::span<const std::uint8_t> stream, std::size_t reserve,
                                     std::uint64_t max_out = kMaxZoneImageBytes);

base::Result<ZoneImage> drelk_decode_fastfile(std::span<const std::uint8_t> file,
                                              std::uint64_t max_out = kMaxZoneImageBytes);
base::Result<ZoneImage> drelk_load_fastfile(const std::filesystem::path& path);

base::Result<ZoneImage> tosvik_decode_fastfile(std::span<const std::uint8_t> file,
                                               std::uint64_t max_out = kMaxZoneImageBytes);
base::Result<ZoneImage> tosvik_load_fastfile(const std::filesystem::path& path);
std::string tosvik_describe_fastfile(std::span<const std::uint8_t> file);

// The joined payload of a signed container (no checks of the header).
std::vector<std::uint8_t> tosvik_join_payload(std::span<const std::uint8_t> file);

inline constexpr std::size_t kSignedHeaderEnd = 8213;
inline constexpr std::size_t kSignedBlockSize = 0x202000;
inline constexpr std::size_t kSignedBlockSkip = 8192;

}  // namespace drelk
