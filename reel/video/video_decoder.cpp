/*
 * Turns one packet into picture planes, block by block, predicting from the picture decoded before
 * it. decode_frame swaps the two plane sets and runs unpack_plane for each coded plane; that
 * refills the bundles per row of blocks, takes a kind for each block and has decode_block write it
 * into current_, with previous_ as the reference. Block values come from the bundles and, for scan
 * patterns, run flags and coefficients, straight from the BitReader, so reads must keep stream
 * order and packets must arrive in sequence. An error ends the frame at once and leaves the blocks
 * already written in current_.
 */
#include "reel/video/video_decoder.hpp"

#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "reel/tables/tables.hpp"
#include "reel/video/block_pixels.hpp"

namespace reel {

Plane Plane::make(std::uint32_t width, std::uint32_t height) {
  Plane p;
  p.width = width;
  p.height = height;
  // A width of 20 gives 24 + 16 = 40 bytes per row. The padding takes writes beyond the picture,
  // such as the right half of a double block in the last column.
  p.stride = ((width + 7) & ~7u) + 16;
  const std::size_t rows = ((std::size_t{height} + 7) & ~std::size_t{7}) + 16;
  p.data.assign(std::size_t{p.stride} * rows, 0);
  return p;
}

PlaneSet frame_planes(std::uint32_t width, std::uint32_t height, bool alpha) {
  PlaneSet set;
  set.push_back(Plane::make(width, height));
  // Halving rounds down while unpack_plane rounds its block count up: a width of 721 gives 360
  // here but 46 blocks, or 368 pixels, which the stride of 376 still holds.
  set.push_back(Plane::make(width / 2, height / 2));
  set.push_back(Plane::make(width / 2, height / 2));
  if (alpha) set.push_back(Plane::make(width, height));
  return set;
}

// Inverts the rank table: where the table gives the rank of a position, the result gives the
// position for a rank, which is the direction runs() needs.
std::array<std::array<std::uint8_t, 64>, 16> pattern_positions() {
  std::array<std::array<std::uint8_t, 64>, 16> out{};
  for (int p = 0; p < 16; ++p)
    for (int pos = 0; pos < 64; ++pos) out[p][tables::kScanPatternRanks[p][pos]] = static_cast<std::uint8_t>(pos);
  return out;
}

VideoDecoder::VideoDecoder(std::uint32_t width, std::uint32_t height, bool alpha)
    : width_(width),
      height_(height),
      alpha_(alpha),
      current_(frame_planes(width, height, alpha)),
      previous_(frame_planes(width, height, alpha)),
      lookup_(code_lookup_tables()),
      patterns_(pattern_positions()),
      intra_matrices_(dequant_matrices(tables::kIntraBase)),
      inter_matrices_(dequant_matrices(tables::kInterBase)) {}

// Holds references, so it is valid only during the unpack_plane call that builds it. cur and prev
// are the same plane of two equally sized sets, which is why one stride serves both.
struct VideoDecoder::PlaneContext {
  BitReader& r;
  Plane& cur;
  const Plane& prev;
  std::size_t stride;
  std::size_t last_block;  // offset of the plane's last block
};

namespace {

// memcpy needs separate buffers; the callers read from previous_ and write to current_, so source
// and destination cannot overlap.
inline void copy_8x8(std::uint8_t* dst, const std::uint8_t* src, std::size_t stride) {
  for (int y = 0; y < 8; ++y) std::memcpy(dst + y * stride, src + y * stride, 8);
}

inline void fill_rows(std::uint8_t* dst, std::size_t stride, std::uint8_t colour, int size) {
  for (int y = 0; y < size; ++y) std::memset(dst + y * stride, colour, static_cast<std::size_t>(size));
}

}  // namespace

base::Result<void> VideoDecoder::decode_frame(std::span<const std::uint8_t> packet) {
  // The last decoded picture becomes the reference, and the older buffer is reused for output.
  // This must come before any plane is unpacked.
  std::swap(current_, previous_);
  BitReader r(packet);
  r.skip(32);
  if (alpha_) {
    TW_TRY_VOID(unpack_plane(r, 3, false));
    r.skip(32);
  }
  TW_TRY_VOID(unpack_plane(r, 0, false));
  // The packet may end after luma or after the first chroma plane and still succeed. Plane 2 is
  // coded ahead of plane 1.
  if (r.before_end()) {
    TW_TRY_VOID(unpack_plane(r, 2, true));
    if (r.before_end()) TW_TRY_VOID(unpack_plane(r, 1, true));
  }
  return {};
}

base::Result<void> VideoDecoder::unpack_plane(BitReader& r, int plane, bool chroma) {
  const unsigned c = chroma ? 1 : 0;
  // Rounds up to whole blocks, 8 luma pixels or 16 for chroma: a width of 721 gives 91 and 46. The
  // 64-bit sum keeps widths near the 32-bit limit from wrapping.
  const std::uint32_t bw = static_cast<std::uint32_t>((std::uint64_t{width_} + 8 * c + 7) >> (3 + c));
  const std::uint32_t bh = static_cast<std::uint32_t>((std::uint64_t{height_} + 8 * c + 7) >> (3 + c));
  Plane& cur = current_[static_cast<std::size_t>(plane)];
  const Plane& prev = previous_[static_cast<std::size_t>(plane)];
  bundles_.start_plane(r, chroma ? width_ / 2 : width_, bw);
  const std::size_t stride = cur.stride;
  const std::size_t last_block = bw == 0 || bh == 0 ? 0 : 8 * std::size_t{bh - 1} * stride + 8 * std::size_t{bw - 1};
  PlaneContext ctx{r, cur, prev, stride, last_block};
  // Every block, and a double block at the last row or column, stays inside
  // the padded plane; motion sources are bounded by the last block's offset.
  const std::size_t rows_used = 16 * ((std::size_t{bh} + 1) / 2), cols_used = 16 * ((std::size_t{bw} + 1) / 2);
  TW_ASSERT(cols_used <= stride && rows_used * stride <= cur.data.size());
  for (std::uint32_t j = 0; j < bh; ++j) {
    // The bundles are refilled at the start of a block row, before the first next() of that row.
    TW_TRY_VOID(bundles_.refill(r, lookup_));
    std::uint32_t i = 0;
    while (i < bw) {
      const auto k = static_cast<std::uint32_t>(bundles_.b[kBlockKinds].next());
      const bool double_block = k == static_cast<std::uint32_t>(BlockKind::Double);
      // A double block is decoded only at an even row and column. Elsewhere the kind marks an area
      // already painted: one at row 0, column 4 covers columns 4 and 5 of rows 0 and 1, so row 1
      // reads Double at column 4 and moves on to 6.
      if (((j | i) & 1) && double_block) {
        i += 2;
        continue;
      }
      TW_TRY_VOID(decode_block(ctx, k, 8 * j * stride + 8 * i));
      i += double_block ? 2 : 1;
    }
  }
  // The next plane starts on a 32-bit boundary.
  r.align32();
  return {};
}

base::Result<std::size_t> VideoDecoder::motion_source_offset(PlaneContext& ctx, std::size_t offset) {
  const std::int32_t x = bundles_.b[kMotionX].next();
  const std::int32_t y = bundles_.b[kMotionY].next();
  // With stride 40, offset 328 and vector (-3, -2), the source is 328 - 80 - 3 = 245. Signed
  // 64-bit arithmetic lets a negative result be seen and rejected.
  const std::int64_t src =
      static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(y) * static_cast<std::int64_t>(ctx.stride) + x;
  // The bound is on the linear offset: an 8x8 read from here ends no later than the last block's
  // final byte.
  if (src < 0 || static_cast<std::uint64_t>(src) > ctx.last_block)
    return base::fail(fmt::format("motion out of the frame ({}, {})", x, y));
  return static_cast<std::size_t>(src);
}

base::Result<void> VideoDecoder::runs(PlaneContext& ctx, std::uint8_t* dst, std::size_t stride) {
  const auto& order = patterns_[ctx.r.bits(4)];
  Bundle& colours = bundles_.b[kColours];
  Bundle& lengths = bundles_.b[kRunLengths];
  unsigned count = 0;
  auto put = [&](unsigned idx, std::uint8_t v) {
    // Position 13, for example, is row 1, column 5.
    const unsigned pos = order[idx];
    dst[(pos >> 3) * stride + (pos & 7)] = v;
  };
  do {
    const unsigned n = static_cast<unsigned>(lengths.next()) + 1;
    const unsigned first = count;
    count += n;
    // Checked before any pixel of this run is written, so put() never indexes past the 64 entries
    // of the pattern.
    if (count > 64) return base::fail("run past the block");
    // A set bit repeats one colour over the run; a clear bit takes a new colour for each pixel.
    if (ctx.r.bit()) {
      const auto colour = static_cast<std::uint8_t>(colours.next());
      for (unsigned t = first; t < count; ++t) put(t, colour);
    } else {
      for (unsigned t = first; t < count; ++t) put(t, static_cast<std::uint8_t>(colours.next()));
    }
  } while (count < 63);
  // A single leftover pixel has neither length nor flag. Runs of 40 and 23 reach 63 and take one
  // more colour here; 40 and 24 fill the block and skip this.
  if (count == 63) put(63, static_cast<std::uint8_t>(colours.next()));
  return {};
}

base::Result<void> VideoDecoder::intra(PlaneContext& ctx, std::uint8_t* dst, std::size_t stride) {
  CoefBlock block{};
  IndexList indices;
  // The first coefficient comes from its own bundle, the others from the bit stream. The block
  // starts zeroed, so uncoded coefficients stay 0.
  block[0] = bundles_.b[kIntraDc].next();
  const unsigned q = TW_TRY(ac_from_bits(ctx.r, block, indices));
  dequantise(block, intra_matrices_, q, indices);
  inverse_dct_8x8(block);
  // Overwrites the destination, as an intra block has no prediction to add to.
  store_block_8x8(dst, stride, block);
  return {};
}

// The 8x8 kinds that a double block may also carry, written at `dst`.
base::Result<void> VideoDecoder::decode_small(PlaneContext& ctx, unsigned kind, std::uint8_t* dst,
                                              std::size_t stride) {
  Bundle& colours = bundles_.b[kColours];
  switch (static_cast<BlockKind>(kind)) {
    case BlockKind::Runs: return runs(ctx, dst, stride);
    case BlockKind::Intra: return intra(ctx, dst, stride);
    case BlockKind::TwoColour: {
      // Both colours are taken before the eight pattern rows; swapping the two reads would
      // exchange the colours.
      const auto c0 = static_cast<std::uint8_t>(colours.next());
      const auto c1 = static_cast<std::uint8_t>(colours.next());
      Bundle& patterns = bundles_.b[kPatterns];
      std::uint8_t rows[8];
      for (auto& row : rows) row = static_cast<std::uint8_t>(patterns.next());
      two_colour_8x8(dst, stride, rows, c0, c1);
      return {};
    }
    case BlockKind::Raw:
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = static_cast<std::uint8_t>(colours.next());
      return {};
    // Callers must filter the kind first: bad stream data is reported as an error in decode_block,
    // so arriving here is a programming mistake.
    default: base::panic("reel: decode_small given a kind it does not handle");
  }
}

base::Result<void> VideoDecoder::decode_block(PlaneContext& ctx, unsigned kind, std::size_t offset) {
  std::uint8_t* dst = ctx.cur.data.data() + offset;
  const std::size_t stride = ctx.stride;
  // Must precede the cast to the 8-bit enum, which would turn 259 into 3 and accept it as Runs.
  if (kind > static_cast<unsigned>(BlockKind::Raw)) return base::fail(fmt::format("bad block type {}", kind));
  switch (static_cast<BlockKind>(kind)) {
    case BlockKind::Copy: copy_8x8(dst, ctx.prev.data.data() + offset, stride); return {};
    case BlockKind::Double: {
      const auto sub = static_cast<std::uint32_t>(bundles_.b[kDoubleKinds].next());
      switch (static_cast<BlockKind>(sub)) {
        case BlockKind::Fill:
          // One colour needs no scaling, so the 16x16 area is filled directly.
          fill_rows(dst, stride, static_cast<std::uint8_t>(bundles_.b[kColours].next()), 16);
          return {};
        case BlockKind::Runs:
        case BlockKind::Intra:
        case BlockKind::TwoColour:
        case BlockKind::Raw: break;
        default: return base::fail(fmt::format("bad 16x16 block type {}", sub));
      }
      // The other kinds decode at 8x8 into a packed buffer, then each pixel becomes a 2x2 square:
      // scratch row 1, column 3 lands on rows 2 and 3, columns 6 and 7.
      std::uint8_t scratch[64];
      TW_TRY_VOID(decode_small(ctx, sub, scratch, 8));
      for (int y = 0; y < 8; ++y) {
        std::uint8_t* row0 = dst + 2 * y * stride;
        std::uint8_t* row1 = row0 + stride;
        for (int x = 0; x < 8; ++x) {
          const std::uint8_t v = scratch[y * 8 + x];
          row0[2 * x] = row0[2 * x + 1] = row1[2 * x] = row1[2 * x + 1] = v;
        }
      }
      return {};
    }
    case BlockKind::Motion: {
      const std::size_t src = TW_TRY(motion_source_offset(ctx, offset));
      copy_8x8(dst, ctx.prev.data.data() + src, stride);
      return {};
    }
    case BlockKind::Residue: {
      const std::size_t src = TW_TRY(motion_source_offset(ctx, offset));
      // The prediction must be in place before the residue is added on top of it. The 7-bit
      // budget, 0 to 127, is read ahead of the residue bits.
      copy_8x8(dst, ctx.prev.data.data() + src, stride);
      const unsigned budget = ctx.r.bits(7);
      CoefBlock residue{};
      residue_from_bits(ctx.r, residue, budget);
      add_block_8x8(dst, stride, residue);
      return {};
    }
    case BlockKind::Fill: fill_rows(dst, stride, static_cast<std::uint8_t>(bundles_.b[kColours].next()), 8); return {};
    case BlockKind::Inter: {
      const std::size_t src = TW_TRY(motion_source_offset(ctx, offset));
      copy_8x8(dst, ctx.prev.data.data() + src, stride);
      CoefBlock block{};
      IndexList indices;
      block[0] = bundles_.b[kInterDc].next();
      const unsigned q = TW_TRY(ac_from_bits(ctx.r, block, indices));
      // Same steps as intra(), but with the inter DC bundle and matrices, and the result is added
      // to the motion copy instead of replacing it.
      dequantise(block, inter_matrices_, q, indices);
      inverse_dct_8x8(block);
      add_block_8x8(dst, stride, block);
      return {};
    }
    case BlockKind::Runs:
    case BlockKind::Intra:
    case BlockKind::TwoColour:
    case BlockKind::Raw: return decode_small(ctx, kind, dst, stride);
  }
  return base::fail(fmt::format("bad block type {}", kind));  // not reached: checked above
}

}  // namespace reel
