/*
 * Turns the bytes of a qzi file into an image with one buffer per mip level, and converts
 * uncompressed levels to RGBA. The parser first brings three header layouts to one set of fields,
 * then splits by format: wavelet bodies go to their own decoder, while the others are cut up by
 * computed level sizes. Levels come out largest first, and block-compressed ones keep their
 * blocks, which is why the RGBA conversion turns them away.
 */
#include "drelk/qzi/qzi.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/bytes.hpp"

#include "drelk/wavelet/decode.hpp"

namespace drelk {

bool qzi_is_block_compressed(QziFormat f) {
  return f == QziFormat::Dxt1 || f == QziFormat::Dxt3 || f == QziFormat::Dxt5;
}

std::uint64_t qzi_level_size(QziFormat f, std::uint32_t w, std::uint32_t h) {
  // A side of 0 counts as 1, so no level has a size of zero bytes.
  const std::uint64_t W = std::max<std::uint32_t>(w, 1), H = std::max<std::uint32_t>(h, 1);
  // Partial blocks are stored whole: a 2x2 level still takes one block, 8 bytes in Dxt1.
  const std::uint64_t blocks = ((H + 3) / 4) * ((W + 3) / 4);
  switch (f) {
    case QziFormat::Bgra8:
    case QziFormat::Rgba8: return W * H * 4;
    case QziFormat::Bgr8: return W * H * 3;
    case QziFormat::LuminanceAlpha8: return W * H * 2;
    case QziFormat::Alpha8:
    case QziFormat::Luminance8: return W * H;
    case QziFormat::Dxt1: return blocks * 8;
    case QziFormat::Dxt3:
    case QziFormat::Dxt5: return blocks * 16;
  }
  return 0;
}

base::Result<QziImage> parse_qzi(std::span<const std::uint8_t> bytes) {
  // 28 bytes is the shortest header accepted, so the version 6 reads below stay in bounds;
  // versions 8 and 13 test for their longer headers themselves.
  if (bytes.size() < 28 || bytes[0] != 'Q' || bytes[1] != 'Z' || bytes[2] != 'i') return base::fail("not an qzi file");
  const std::uint8_t version = bytes[3];
  std::size_t header = 0;
  std::uint8_t raw_format = 0, flags = 0;
  std::uint32_t width = 0, height = 0, depth = 0;
  // A version 13 file shorter than its 48-byte header fails both tests here and ends up reported
  // as an unsupported version.
  if (version == 6 || (version == 13 && bytes.size() >= 48)) {
    header = version == 6 ? 28 : 48;
    raw_format = bytes[4];
    flags = bytes[5];
    width = base::load_le<std::uint16_t>(bytes, 6);
    height = base::load_le<std::uint16_t>(bytes, 8);
    depth = base::load_le<std::uint16_t>(bytes, 10);
  } else if (version == 8 && bytes.size() >= 32) {
    header = 32;
    const std::uint8_t a = bytes[4], b = bytes[6];
    // Version 8 spreads its flags over two bytes, and they are repacked into the bits of the other
    // versions. With a = 0 and b = 5, the low two bits are 1 (cube, 4) and bit 2 is set (32),
    // giving 36. Low bits of 3 set neither cube nor volume.
    flags = static_cast<std::uint8_t>((a & 2) | ((b & 3) == 1 ? 4 : 0) | ((b & 3) == 2 ? 8 : 0) | ((b & 4) ? 32 : 0));
    raw_format = bytes[8];
    width = base::load_le<std::uint16_t>(bytes, 10);
    height = base::load_le<std::uint16_t>(bytes, 12);
    depth = base::load_le<std::uint16_t>(bytes, 14);
  } else {
    return base::fail(fmt::format("unsupported qzi version {} (Harnak uses 6, Sorrel 8, Grenmark 13)", version));
  }
  if (raw_format < 1 || raw_format > 13) return base::fail(fmt::format("unsupported qzi format 0x{:x}", raw_format));

  QziImage img;
  img.width = width;
  img.height = height;
  img.depth = std::max<std::uint32_t>(depth, 1);
  img.flags = flags;
  const auto body = bytes.subspan(header);

  if (raw_format >= 6 && raw_format <= 10) {
    if ((flags & kQziFlagCube) != 0 || depth > 1) return base::fail("wavelet cube and volume textures are unsupported");
    // Formats 6 to 10 become wavelet variants 0 to 4.
    auto levels = decode_qzi_wavelet(raw_format - 6, width, height, body);
    if (!levels) return base::fail("bad wavelet data");
    img.levels = std::move(*levels);
    img.format = QziFormat::Rgba8;
    return img;
  }

  // File codes 4 and 5 stand for alpha and luminance, the reverse of the enum order, so the code
  // cannot simply be cast.
  static constexpr QziFormat kFormats[] = {QziFormat::Bgra8, QziFormat::Bgr8, QziFormat::LuminanceAlpha8,
                                           QziFormat::Alpha8, QziFormat::Luminance8};
  img.format = raw_format <= 5 ? kFormats[raw_format - 1]
               : raw_format == 11 ? QziFormat::Dxt1
               : raw_format == 12 ? QziFormat::Dxt3
                                  : QziFormat::Dxt5;

  // Level sizes of the whole chain; all arithmetic in 64 bits (at most 17 levels).
  const std::uint64_t layers = std::uint64_t{img.depth} * (img.is_cube() ? 6 : 1);
  std::vector<std::uint64_t> sizes;
  std::uint32_t w = width, h = height;
  for (;;) {
    sizes.push_back(qzi_level_size(img.format, w, h) * layers);
    // Either one-level flag ends the chain after the full-size level. Otherwise a side that
    // reaches 1 stays there until the other one does too.
    if ((flags & (kQziFlagOneLevelA | kQziFlagOneLevelB)) != 0 || (w == 1 && h == 1)) break;
    w = std::max<std::uint32_t>(w / 2, 1);
    h = std::max<std::uint32_t>(h / 2, 1);
  }
  std::uint64_t total = 0;
  for (auto s : sizes) total += s;
  // A body too short for the chain is still usable if the full-size level fits, because that level
  // sits at the end. A 4x4 Bgra8 image needs 64 + 16 + 4 = 84 bytes; with 83 it keeps just the
  // last 64.
  if (body.size() < total) {
    if (body.size() < sizes[0]) return base::fail(fmt::format("qzi body is {} bytes, expected {}", body.size(), total));
    sizes.resize(1);
  }
  // Levels are cut from the end backwards: the largest level is last.
  std::size_t end = body.size();
  // The sizes add up to no more than the body, so begin cannot drop below zero. For an 84-byte 4x4
  // Bgra8 body the cuts are 20..84, 4..20 and 0..4; surplus bytes at the front are ignored.
  for (auto s : sizes) {
    const std::size_t begin = end - static_cast<std::size_t>(s);
    img.levels.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(begin),
                            body.begin() + static_cast<std::ptrdiff_t>(end));
    end = begin;
  }
  return img;
}

std::optional<std::vector<std::uint8_t>> qzi_level_to_rgba(const QziImage& image, std::size_t level) {
  if (level >= image.levels.size() || qzi_is_block_compressed(image.format)) return std::nullopt;
  const auto& src = image.levels[level];
  std::vector<std::uint8_t> out;
  auto each = [&](std::size_t group, auto&& fn) {
    // The division drops an incomplete group at the end, so five bytes in groups of four give one
    // pixel.
    const std::size_t n = src.size() / group;
    out.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) fn(&src[i * group], &out[i * 4]);
  };
  switch (image.format) {
    case QziFormat::Bgra8:
      each(4, [](const std::uint8_t* s, std::uint8_t* o) { o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = s[3]; });
      break;
    case QziFormat::Bgr8:
      each(3, [](const std::uint8_t* s, std::uint8_t* o) { o[0] = s[2], o[1] = s[1], o[2] = s[0], o[3] = 255; });
      break;
    case QziFormat::LuminanceAlpha8:
      each(2, [](const std::uint8_t* s, std::uint8_t* o) { o[0] = o[1] = o[2] = s[0], o[3] = s[1]; });
      break;
    case QziFormat::Luminance8:
      each(1, [](const std::uint8_t* s, std::uint8_t* o) { o[0] = o[1] = o[2] = s[0], o[3] = 255; });
      break;
    case QziFormat::Alpha8:
      each(1, [](const std::uint8_t* s, std::uint8_t* o) { o[0] = o[1] = o[2] = 255, o[3] = s[0]; });
      break;
    case QziFormat::Rgba8: out = src; break;
    default: return std::nullopt;
  }
  return out;
}

}  // namespace drelk
