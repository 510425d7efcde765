#pragma once
// A small encoder for reel video packets: block descriptions in, the packet's
// bits out. It writes every bundle, tree and block kind the decoder reads, so
// tests can build streams of any block kind and compare the decoded planes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "reel/video/video_decoder.hpp"
#include "testing/reel/bit_writer.hpp"

namespace testing::reel_enc {

struct TreeSpec {
  std::uint8_t table = 0;
  std::array<std::uint8_t, 16> map{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

// Code and length of symbol s in fixed code table t.
std::uint8_t code_of(unsigned table, unsigned symbol);
std::uint8_t code_length(unsigned table, unsigned symbol);

// A tree in the stream: table 0 as 4 bits; any other table with its map
// written as merge decisions (so any permutation can be written).
void write_tree(BitWriter& w, const TreeSpec& tree);
// A tree whose map starts with an explicit list of 1 to 8 symbols.
void write_tree_listed(BitWriter& w, std::uint8_t table, const std::vector<std::uint8_t>& listed);
// Writes `value` through the tree (the code of the symbol that maps to it).
void write_value(BitWriter& w, const TreeSpec& tree, std::uint8_t value);

struct Run {
  unsigned length = 1;
  std::vector<std::uint8_t> colours;  // one colour for the whole run, or one per position
};

struct Coeffs {
  std::int32_t dc = 0;
  unsigned q = 0;
  std::array<std::int32_t, 64> ac{};  // by scan index; index 0 unused
};

struct Block {
  unsigned kind = 0;  // reel::BlockKind, or a bad value for error tests
  unsigned sub = 6;   // double blocks: 3, 5, 6, 8 or 9 (or a bad value)
  std::uint8_t colour = 0;                     // fill
  std::array<std::uint8_t, 64> pixels{};       // raw, raster order
  std::uint8_t c0 = 0, c1 = 0;                 // two-colour
  std::array<std::uint8_t, 8> rows{};          // two-colour row masks
  std::int32_t dx = 0, dy = 0;                 // motion, residue, inter
  unsigned pattern = 0;                        // runs
  std::vector<Run> runs;                       // runs: lengths totalling 63 or 64
  std::uint8_t last_colour = 0;                // runs totalling 63
  std::array<std::int32_t, 64> residue{};      // by scan index
  Coeffs coeffs;                               // intra, inter

  static Block copy() { return Block{}; }
  static Block fill(std::uint8_t c);
  static Block raw(const std::array<std::uint8_t, 64>& px);
  static Block two_colour(std::uint8_t c0, std::uint8_t c1, const std::array<std::uint8_t, 8>& rows);
  static Block motion(std::int32_t dx, std::int32_t dy);
  static Block intra(const Coeffs& c);
  static Block inter(std::int32_t dx, std::int32_t dy, const Coeffs& c);
  static Block residue_block(std::int32_t dx, std::int32_t dy, const std::array<std::int32_t, 64>& by_scan);
  static Block runs_block(unsigned pattern, std::vector<Run> runs, std::uint8_t last = 0);
  // A double block carrying `inner` (its kind becomes the sub-kind).
  static Block double_of(const Block& inner);
  static Block double_fill(std::uint8_t c);
  // A kind-1 value met at an odd row or column: skips two columns.
  static Block skip_pair();
};

// The stream bits of a transform-coded block: AC planes, then the quantiser.
void write_ac_bits(BitWriter& w, const Coeffs& c);
// The stream bits of a residue (by scan index): the 7-bit budget, then the
// planes, ending where the decoder's budget runs out.
void write_residue_bits(BitWriter& w, const std::array<std::int32_t, 64>& by_scan);

struct PlaneTrees {
  TreeSpec bundle[9];  // 6 and 7 unused
  TreeSpec colour_high[16];
  // A varied set of tables and maps so streams exercise many codes.
  static PlaneTrees varied(unsigned seed);
};

// Blocks of one plane in block rows; a double block at an even row and column
// covers the cell to its right and the two below (the cell below holds
// skip_pair()).
struct PlaneBlocks {
  std::uint32_t bw = 0, bh = 0;
  std::vector<Block> cells;
  PlaneBlocks() = default;
  PlaneBlocks(std::uint32_t bw, std::uint32_t bh, Block fill = Block{}) : bw(bw), bh(bh), cells(bw * bh, fill) {}
  Block& at(std::uint32_t i, std::uint32_t j) { return cells[j * bw + i]; }
  const Block& at(std::uint32_t i, std::uint32_t j) const { return cells[j * bw + i]; }
  // Places a double block and the skip value in the row below it.
  void set_double(std::uint32_t i, std::uint32_t j, const Block& dbl);
};

// Block columns and rows of a plane of a width x height picture.
std::uint32_t block_columns(std::uint32_t width, bool chroma);
std::uint32_t block_rows(std::uint32_t height, bool chroma);

// Writes one plane; `plane_width` is the plane's own width in pixels.
void write_plane(BitWriter& w, const PlaneBlocks& blocks, std::uint32_t plane_width, const PlaneTrees& trees);

struct FramePlanes {
  std::optional<PlaneBlocks> alpha;
  PlaneBlocks luma;
  std::optional<PlaneBlocks> cr;  // written only when present
  std::optional<PlaneBlocks> cb;  // written only when cr is present
};

// A whole video packet for a picture of width x height.
std::vector<std::uint8_t> write_video_packet(const FramePlanes& planes, std::uint32_t width, std::uint32_t height,
                                             unsigned tree_seed = 1);

// What the decoder should produce for `blocks` given the previous picture's
// plane; `cur` holds the plane before decoding and is updated in place.
void apply_blocks(const PlaneBlocks& blocks, const reel::Plane& prev, reel::Plane& cur);

}  // namespace testing::reel_enc
