#pragma once
// Decodes a frame's video packet into the picture planes: luma, two chroma
// planes at half size and, when present, alpha. Each plane is cut into 8x8
// blocks, each coded by one of ten block kinds.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "reel/video/bit_reader.hpp"
#include "reel/video/bundles.hpp"
#include "reel/video/coefficients.hpp"

namespace reel {

struct Plane {
  std::vector<std::uint8_t> data;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;

  // A zeroed plane with 16 bytes of padding to the right and 16 rows below
  // the size rounded up to whole blocks.
  static Plane make(std::uint32_t width, std::uint32_t height);
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return data[std::size_t{y} * stride + x]; }
};

// The planes of one picture: 0 luma, 1 Cb, 2 Cr, 3 alpha (when present).
using PlaneSet = std::vector<Plane>;
PlaneSet frame_planes(std::uint32_t width, std::uint32_t height, bool alpha);

// Each of the sixteen block scan patterns as positions in scan order.
std::array<std::array<std::uint8_t, 64>, 16> pattern_positions();

enum class BlockKind : std::uint8_t {
  Copy = 0,
  Double = 1,
  Motion = 2,
  Runs = 3,
  Residue = 4,
  Intra = 5,
  Fill = 6,
  Inter = 7,
  TwoColour = 8,
  Raw = 9,
};

class VideoDecoder {
 public:
  VideoDecoder(std::uint32_t width, std::uint32_t height, bool alpha);

  base::Result<void> decode_frame(std::span<const std::uint8_t> packet);

  const PlaneSet& current() const { return current_; }
  const PlaneSet& previous() const { return previous_; }
  bool has_alpha() const { return alpha_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  struct PlaneContext;
  base::Result<void> unpack_plane(BitReader& r, int plane, bool chroma);
  base::Result<void> decode_block(PlaneContext& ctx, unsigned kind, std::size_t offset);
  base::Result<void> decode_small(PlaneContext& ctx, unsigned kind, std::uint8_t* dst, std::size_t stride);
  base::Result<void> runs(PlaneContext& ctx, std::uint8_t* dst, std::size_t stride);
  base::Result<void> intra(PlaneContext& ctx, std::uint8_t* dst, std::size_t stride);
  base::Result<std::size_t> motion_source_offset(PlaneContext& ctx, std::size_t offset);

  std::uint32_t width_;
  std::uint32_t height_;
  bool alpha_;
  PlaneSet current_;
  PlaneSet previous_;
  CodeLookup lookup_;
  Bundles bundles_;
  std::array<std::array<std::uint8_t, 64>, 16> patterns_;
  DequantMatrices intra_matrices_;
  DequantMatrices inter_matrices_;
};

}  // namespace reel
