#pragma once
// qzi images: a short header, then the pixel data of every mip level.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace drelk {

enum class QziFormat : std::uint8_t {
  Bgra8 = 0,
  Bgr8 = 1,
  LuminanceAlpha8 = 2,
  Luminance8 = 3,
  Alpha8 = 4,
  Dxt1 = 5,
  Dxt3 = 6,
  Dxt5 = 7,
  Rgba8 = 8,
};

// Flag bits of the record.
inline constexpr std::uint8_t kQziFlagOneLevelA = 1;
inline constexpr std::uint8_t kQziFlagOneLevelB = 2;
inline constexpr std::uint8_t kQziFlagCube = 4;
inline constexpr std::uint8_t kQziFlagVolume = 8;
inline constexpr std::uint8_t kQziFlagBit5 = 32;

struct QziImage {
  std::vector<std::vector<std::uint8_t>> levels;  // level 0 is full size
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
  QziFormat format = QziFormat::Bgra8;
  std::uint8_t flags = 0;

  bool is_cube() const { return (flags & kQziFlagCube) != 0; }
};

bool qzi_is_block_compressed(QziFormat f);

// Bytes of one level of w x h pixels (one face, one depth slice) in format f.
std::uint64_t qzi_level_size(QziFormat f, std::uint32_t w, std::uint32_t h);

base::Result<QziImage> parse_qzi(std::span<const std::uint8_t> bytes);

// Level `level` as 8-bit RGBA; none past the last level or for DXT formats.
std::optional<std::vector<std::uint8_t>> qzi_level_to_rgba(const QziImage& image, std::size_t level);

}  // namespace drelk
