/*
 * Encodes planes of blocks into video packets and, separately, computes the pixels those blocks
 * should produce. write_plane writes the trees, sorts every block's data into per-row value lists
 * and raw bits, then interleaves refills of the nine value bundles with the raw bits of each row.
 * apply_blocks draws the same blocks straight from their description, using the decoder's tables,
 * dequantiser and inverse transform but not the bit stream. Both walks treat kind 1 as two columns
 * wide and must stay in step. Input that the bit layout cannot hold raises std::logic_error
 * through require.
 */
#include "testing/reel/video_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "reel/tables/tables.hpp"
#include "reel/video/coefficients.hpp"

namespace testing::reel_enc {

namespace {

// The fixed codes and their lengths, written out here on their own so the
// decoder's derived lengths are checked against them.
constexpr std::uint8_t kCodes[16][16] = {
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
    {0x00, 0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x13, 0x15, 0x17, 0x19, 0x1B, 0x1D, 0x1F},
    {0x00, 0x02, 0x01, 0x09, 0x05, 0x15, 0x0D, 0x1D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x17, 0x0F, 0x1F},
    {0x00, 0x02, 0x06, 0x01, 0x09, 0x05, 0x0D, 0x1D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x17, 0x0F, 0x1F},
    {0x00, 0x04, 0x02, 0x06, 0x01, 0x09, 0x05, 0x0D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x17, 0x0F, 0x1F},
    {0x00, 0x04, 0x02, 0x0A, 0x06, 0x0E, 0x01, 0x09, 0x05, 0x0D, 0x03, 0x0B, 0x07, 0x17, 0x0F, 0x1F},
    {0x00, 0x02, 0x0A, 0x06, 0x0E, 0x01, 0x09, 0x05, 0x0D, 0x03, 0x0B, 0x1B, 0x07, 0x17, 0x0F, 0x1F},
    {0x00, 0x01, 0x05, 0x03, 0x13, 0x0B, 0x1B, 0x3B, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x01, 0x03, 0x13, 0x0B, 0x2B, 0x1B, 0x3B, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x01, 0x05, 0x0D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x02, 0x01, 0x05, 0x0D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x01, 0x09, 0x05, 0x0D, 0x03, 0x13, 0x0B, 0x1B, 0x07, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x02, 0x01, 0x03, 0x13, 0x0B, 0x1B, 0x3B, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x2F, 0x1F, 0x3F},
    {0x00, 0x01, 0x05, 0x03, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x4F, 0x2F, 0x6F, 0x1F, 0x5F, 0x3F, 0x7F},
    {0x00, 0x01, 0x05, 0x03, 0x07, 0x17, 0x37, 0x77, 0x0F, 0x4F, 0x2F, 0x6F, 0x1F, 0x5F, 0x3F, 0x7F},
    {0x00, 0x02, 0x01, 0x05, 0x03, 0x07, 0x27, 0x17, 0x37, 0x0F, 0x2F, 0x6F, 0x1F, 0x5F, 0x3F, 0x7F},
};
// Bits per entry of kCodes. Codes are sent lowest bit first, so no code may equal the low bits of
// a longer one in its row. In row 1, symbol 0 is a single 0 bit, symbol 1 is 1,0,0,0 and symbol 2
// is 1,1,0,0,0.
constexpr std::uint8_t kLengths[16][16] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 2, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5}, {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5},
    {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5}, {1, 3, 3, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 2, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6},
    {2, 2, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6}, {1, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {2, 2, 2, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {1, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
    {1, 3, 3, 3, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, {2, 2, 3, 3, 3, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7},
};

void require(bool ok, const char* what) {
  if (!ok) throw std::logic_error(std::string("reel test encoder: ") + what);
}

unsigned bits_for(std::uint32_t v) { return static_cast<unsigned>(std::bit_width(v)); }

}  // namespace

std::uint8_t code_of(unsigned table, unsigned symbol) { return kCodes[table][symbol]; }
std::uint8_t code_length(unsigned table, unsigned symbol) { return kLengths[table][symbol]; }

// Writes the table number and then the map, where map[s] is the value that symbol s stands for.
// The map must be a permutation of 0 to 15. Table 0 is followed by no map bits at all, so anything
// but the identity would be lost.
void write_tree(BitWriter& w, const TreeSpec& tree) {
  w.put(tree.table, 4);
  if (tree.table == 0) {
    for (unsigned s = 0; s < 16; ++s) require(tree.map[s] == s, "table 0 carries the identity map");
    return;
  }
  // A false bit announces the merge form; write_tree_listed sends true for the listed one.
  w.bit(false);
  w.put(3, 2);
  // Four merge passes sort 0..15 into the map's order; each decision is a bit.
  std::array<unsigned, 16> rank{};
  // The inverse of the map: the merge orders values by the position they must end up in.
  for (unsigned s = 0; s < 16; ++s) rank[tree.map[s]] = s;
  std::array<std::uint8_t, 16> cur{}, next{};
  for (unsigned s = 0; s < 16; ++s) cur[s] = static_cast<std::uint8_t>(s);
  for (unsigned p = 0; p < 4; ++p) {
    const unsigned len = 1u << p;
    unsigned out = 0;
    for (unsigned start = 0; start < 16; start += 2 * len) {
      unsigned a = start, b = start + len;
      // A decision is written only while both halves still have entries; the rest of a half is
      // copied without bits. The identity map costs 8 decisions per pass, 32 zero bits in all.
      while (a < start + len && b < start + 2 * len) {
        const bool second = rank[cur[b]] < rank[cur[a]];
        w.bit(second);
        next[out++] = second ? cur[b++] : cur[a++];
      }
      while (a < start + len) next[out++] = cur[a++];
      while (b < start + 2 * len) next[out++] = cur[b++];
    }
    cur = next;
  }
}

// Sends only the first few map entries, 1 to 8 of them, with the count less one in 3 bits. Table 0
// is refused because no map follows it.
void write_tree_listed(BitWriter& w, std::uint8_t table, const std::vector<std::uint8_t>& listed) {
  require(table != 0 && !listed.empty() && listed.size() <= 8, "listed tree");
  w.put(table, 4);
  w.bit(true);
  w.put(static_cast<std::uint32_t>(listed.size() - 1), 3);
  for (std::uint8_t s : listed) w.put(s, 4);
}

// Finds the symbol whose map entry is the value and writes that symbol's code. Values above 15 are
// in no valid map and end in the exception.
void write_value(BitWriter& w, const TreeSpec& tree, std::uint8_t value) {
  for (unsigned s = 0; s < 16; ++s) {
    if (tree.map[s] == value) {
      w.put(kCodes[tree.table][s], kLengths[tree.table][s]);
      return;
    }
  }
  require(false, "value not in the tree's map");
}

Block Block::fill(std::uint8_t c) {
  Block b;
  b.kind = 6;
  b.colour = c;
  return b;
}
Block Block::raw(const std::array<std::uint8_t, 64>& px) {
  Block b;
  b.kind = 9;
  b.pixels = px;
  return b;
}
Block Block::two_colour(std::uint8_t c0, std::uint8_t c1, const std::array<std::uint8_t, 8>& rows) {
  Block b;
  b.kind = 8;
  b.c0 = c0;
  b.c1 = c1;
  b.rows = rows;
  return b;
}
Block Block::motion(std::int32_t dx, std::int32_t dy) {
  Block b;
  b.kind = 2;
  b.dx = dx;
  b.dy = dy;
  return b;
}
Block Block::intra(const Coeffs& c) {
  Block b;
  b.kind = 5;
  b.coeffs = c;
  return b;
}
Block Block::inter(std::int32_t dx, std::int32_t dy, const Coeffs& c) {
  Block b;
  b.kind = 7;
  b.dx = dx;
  b.dy = dy;
  b.coeffs = c;
  return b;
}
// The residue is indexed by scan position, not by pixel; apply_blocks translates it through
// kCoefficientScan.
Block Block::residue_block(std::int32_t dx, std::int32_t dy, const std::array<std::int32_t, 64>& by_scan) {
  Block b;
  b.kind = 4;
  b.dx = dx;
  b.dy = dy;
  b.residue = by_scan;
  return b;
}
Block Block::runs_block(unsigned pattern, std::vector<Run> runs, std::uint8_t last) {
  Block b;
  b.kind = 3;
  b.pattern = pattern;
  b.runs = std::move(runs);
  b.last_colour = last;
  return b;
}
// Keeps the payload of the inner block and moves its kind to sub. The inner kind has to be 3, 5,
// 6, 8 or 9, since emit_block writes no payload for others inside a double.
Block Block::double_of(const Block& inner) {
  Block b = inner;
  b.sub = inner.kind;
  b.kind = 1;
  return b;
}
Block Block::double_fill(std::uint8_t c) {
  Block b;
  b.kind = 1;
  b.sub = 6;
  b.colour = c;
  return b;
}
// Marks the lower row of a double block. It stands in an odd row, where emit_block writes its kind
// and nothing more.
Block Block::skip_pair() {
  Block b;
  b.kind = 1;
  return b;
}

// Derives all trees of a plane from the seed with a small linear congruential generator, so equal
// seeds give equal trees on any platform. The low 8 bits of the state are dropped because they
// repeat after short periods.
PlaneTrees PlaneTrees::varied(unsigned seed) {
  PlaneTrees t;
  std::uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  auto make = [&](TreeSpec& spec) {
    spec.table = static_cast<std::uint8_t>(next() % 16);
    // Leaves the map unshuffled, as write_tree accepts table 0 only with the identity.
    if (spec.table == 0) return;
    for (unsigned i = 15; i > 0; --i) std::swap(spec.map[i], spec.map[next() % (i + 1)]);
  };
  for (auto& b : t.bundle) make(b);
  for (auto& c : t.colour_high) make(c);
  return t;
}

// Stores a double block with its corner at (i, j) and resets the other cells it covers, as far as
// they lie inside the plane. The cell below becomes a skip pair so that the walk over the odd row
// also steps across two columns.
void PlaneBlocks::set_double(std::uint32_t i, std::uint32_t j, const Block& dbl) {
  at(i, j) = dbl;
  if (i + 1 < bw) at(i + 1, j) = Block{};
  if (j + 1 < bh) {
    at(i, j + 1) = Block::skip_pair();
    if (i + 1 < bw) at(i + 1, j + 1) = Block{};
  }
}

// Rounds up to whole blocks; chroma has half the resolution, so one of its blocks spans 16 luma
// pixels. A width of 17 gives 3 luma and 2 chroma columns.
std::uint32_t block_columns(std::uint32_t width, bool chroma) {
  return chroma ? (width + 15) >> 4 : (width + 7) >> 3;
}
std::uint32_t block_rows(std::uint32_t height, bool chroma) {
  return chroma ? (height + 15) >> 4 : (height + 7) >> 3;
}

namespace {

// Coefficient groups walked per bit plane, as the decoder keeps them.
struct GroupList {
  // A group of consecutive scan indices still to be written: 20 in mode 0, 16 in mode 1, 4 in mode
  // 2 and a single one in mode 3. Index 0 with mode 0 marks a used-up slot, so no group of mode 0
  // may start at 0.
  struct Entry {
    unsigned index = 0, mode = 0;
    bool empty() const { return index == 0 && mode == 0; }
    unsigned span() const { return mode == 0 ? 20 : mode == 1 ? 16 : mode == 2 ? 4 : 1; }
  };
  // The list starts in the middle and grows both ways. A coefficient is inserted at the front at
  // most once, so the 64 slots below are enough.
  std::vector<Entry> e = std::vector<Entry>(128);
  unsigned start = 64, end = 64;
  void append(unsigned index, unsigned mode) { e[end++] = Entry{index, mode}; }
  void insert(unsigned index) { e[--start] = Entry{index, 3}; }
};

// Walks one plane of the list; `significant(c)` tells whether scan index c
// becomes non-zero at this plane, `emit(c)` writes it and returns false when
// the writing has to stop.
template <class Sig, class Emit>
bool walk_groups(BitWriter& w, GroupList& list, Sig&& significant, Emit&& emit) {
  // Settles four coefficients one by one. Here a false bit means significant, the reverse of the
  // group bit. The others become single entries in front of the list, behind the current position,
  // so they are next tested on the following plane.
  auto four = [&](unsigned k) {
    for (unsigned c = k; c < k + 4; ++c) {
      if (significant(c)) {
        w.bit(false);
        if (!emit(c)) return false;
      } else {
        w.bit(true);
        list.insert(c);
      }
    }
    return true;
  };
  unsigned p = list.start;
  while (p < list.end) {
    // This reference stays valid across append and insert because the vector never changes size.
    GroupList::Entry& entry = list.e[p];
    if (entry.empty()) {
      ++p;
      continue;
    }
    bool any = false;
    for (unsigned c = entry.index; c < entry.index + entry.span() && c < 64; ++c) any = any || significant(c);
    // A group without a significant coefficient costs this one bit and stays as it is for the next
    // plane.
    w.bit(any);
    if (!any) {
      ++p;
      continue;
    }
    const unsigned k = entry.index;
    switch (entry.mode) {
      case 0:
        // The first four are settled now and the other 16 stay in this slot. p does not move, so
        // they are tested at once: group 4 settles 4 to 7 and then tests 8 to 23.
        entry = {k + 4, 1};
        if (!four(k)) return false;
        break;
      case 1:
        // Splits 16 into four groups of 4. The first reuses the slot and is tested next; the three
        // appended ones are reached later in this same plane, as the loop reads list.end afresh.
        entry.mode = 2;
        list.append(k + 4, 2);
        list.append(k + 8, 2);
        list.append(k + 12, 2);
        break;
      case 2:
        entry = {};
        ++p;
        if (!four(k)) return false;
        break;
      default:
        // For a single coefficient the group bit has already said that it is significant, so its
        // value follows directly.
        entry = {};
        ++p;
        if (!emit(k)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

// Writes the AC coefficients plane by plane from the highest bit down, then the quantiser index.
// ac[0] is not looked at, since the DC travels in its own bundle. With no non-zero coefficient,
// just the plane count of 0 and the index are written.
void write_ac_bits(BitWriter& w, const Coeffs& c) {
  std::uint32_t maxabs = 0;
  for (int i = 1; i < 64; ++i) maxabs = std::max<std::uint32_t>(maxabs, static_cast<std::uint32_t>(std::abs(c.ac[i])));
  const unsigned planes = bits_for(maxabs);
  require(planes <= 15, "AC coefficient too large");
  w.put(planes, 4);
  GroupList list;
  // Indices 4 to 63 start as three groups of 20, while 1 to 3 start as single entries.
  for (unsigned k : {4u, 24u, 44u}) list.append(k, 0);
  for (unsigned k : {1u, 2u, 3u}) list.append(k, 3);
  for (int n = static_cast<int>(planes) - 1; n >= 0; --n) {
    const std::uint32_t level = 1u << n;
    // Coefficients already written sit in no group, so a group is
    // significant exactly when one of its coefficients reaches this plane.
    auto sig = [&](unsigned i) { return static_cast<std::uint32_t>(std::abs(c.ac[i])) >= level; };
    auto emit = [&](unsigned i) {
      const std::int32_t v = c.ac[i];
      const auto mag = static_cast<std::uint32_t>(std::abs(v));
      // A coefficient is written whole on the plane of its top bit, which is implied. For 5, n is
      // 2 and level is 4, so the remainder 1 goes out in 2 bits, followed by the sign.
      if (n > 0) w.put(mag - level, static_cast<unsigned>(n));
      w.bit(v < 0);
      return true;
    };
    walk_groups(w, list, sig, emit);
  }
  w.put(c.q, 4);
}

// Unlike the AC coefficients, residue values are sent one bit per plane: the top bit with the sign
// when a value first appears, lower bits as refinements on later planes. The number of one bits
// over all values goes in front, and writing ends once the last of them is out. The value 5 (101)
// appears at mask 4, is refined with 0 and then 1, and counts 2.
void write_residue_bits(BitWriter& w, const std::array<std::int32_t, 64>& res) {
  std::uint32_t maxabs = 0, spends = 0;
  for (int i = 0; i < 64; ++i) {
    const auto m = static_cast<std::uint32_t>(std::abs(res[i]));
    maxabs = std::max(maxabs, m);
    spends += static_cast<std::uint32_t>(std::popcount(m));
  }
  require(maxabs < 256, "residue value too large");
  require(spends <= 128, "residue needs more than the budget allows");
  const unsigned s = maxabs == 0 ? 0 : bits_for(maxabs) - 1;
  w.put(spends == 0 ? 0 : spends - 1, 7);
  w.put(s, 3);
  GroupList list;
  for (unsigned k : {4u, 24u, 44u}) list.append(k, 0);
  list.append(0, 2);
  std::vector<unsigned> touched;
  std::uint32_t left = spends;
  // Counts down the one bits and turns false at the last, which ends the stream even in the middle
  // of a plane.
  auto spend = [&] { return --left != 0; };
  for (std::uint32_t mask = 1u << s; mask != 0; mask >>= 1) {
    // Fixed before the walk, so a value placed on this plane gets its first refinement on the next
    // one.
    const std::size_t refine = touched.size();
    for (std::size_t t = 0; t < refine; ++t) {
      const bool one = (static_cast<std::uint32_t>(std::abs(res[touched[t]])) & mask) != 0;
      w.bit(one);
      if (one && !spend()) return;
    }
    auto sig = [&](unsigned c) {
      const auto m = static_cast<std::uint32_t>(std::abs(res[c]));
      // True only on the plane of the value's top bit.
      return m >= mask && m < 2 * mask;
    };
    auto place = [&](unsigned c) {
      touched.push_back(c);
      w.bit(res[c] < 0);
      return spend();
    };
    if (!walk_groups(w, list, sig, place)) return;
  }
}

namespace {

// What one row of blocks contributes: values for the nine bundles, and bits that go directly into
// the stream. They are kept apart because write_plane puts any refill due at the row's start ahead
// of its direct bits.
struct RowData {
  std::array<std::vector<std::int32_t>, 9> values;
  BitWriter stream;
};

// Writes the payload of the kinds that can stand alone or inside a double block. Fills are missing
// here because emit_block handles them itself.
void emit_small(RowData& row, const Block& b, unsigned kind) {
  auto& colours = row.values[reel::kColours];
  switch (kind) {
    case 3: {
      row.stream.put(b.pattern, 4);
      unsigned total = 0;
      for (const Run& run : b.runs) {
        require(run.length >= 1 && run.length <= 16, "run length");
        // Stored less one, so that lengths 1 to 16 fit a 4-bit value.
        row.values[reel::kRunLengths].push_back(static_cast<std::int32_t>(run.length - 1));
        total += run.length;
        // A run of length 1 also takes this branch, as one colour covers it either way.
        if (run.colours.size() == 1) {
          row.stream.bit(true);
          colours.push_back(run.colours[0]);
        } else {
          require(run.colours.size() == run.length, "one colour per run position");
          row.stream.bit(false);
          for (std::uint8_t c : run.colours) colours.push_back(c);
        }
      }
      // Runs totalling 63 take one more colour; totals past 64 are left for
      // the decoder to refuse.
      if (total == 63) colours.push_back(b.last_colour);
      return;
    }
    case 5:
      row.values[reel::kIntraDc].push_back(b.coeffs.dc);
      write_ac_bits(row.stream, b.coeffs);
      return;
    case 8:
      colours.push_back(b.c0);
      colours.push_back(b.c1);
      for (std::uint8_t r : b.rows) row.values[reel::kPatterns].push_back(r);
      return;
    case 9:
      for (std::uint8_t p : b.pixels) colours.push_back(p);
      return;
    default: return;
  }
}

// Adds one block to its row: the kind first, then its values to the bundles and its remaining bits
// to the row's stream. small_pixels and apply_blocks must interpret the same fields in the same
// way.
void emit_block(RowData& row, const Block& b, bool at_odd) {
  row.values[reel::kBlockKinds].push_back(static_cast<std::int32_t>(b.kind));
  auto motion = [&] {
    row.values[reel::kMotionX].push_back(b.dx);
    row.values[reel::kMotionY].push_back(b.dy);
  };
  switch (b.kind) {
    case 0: return;
    case 1:
      // The lower row of a double block has no payload; it was written with the upper row.
      if (at_odd) return;
      row.values[reel::kDoubleKinds].push_back(static_cast<std::int32_t>(b.sub));
      if (b.sub == 6)
        row.values[reel::kColours].push_back(b.colour);
      else
        emit_small(row, b, b.sub);
      return;
    case 2: motion(); return;
    case 4: {
      motion();
      write_residue_bits(row.stream, b.residue);
      return;
    }
    case 6: row.values[reel::kColours].push_back(b.colour); return;
    case 7:
      motion();
      row.values[reel::kInterDc].push_back(b.coeffs.dc);
      write_ac_bits(row.stream, b.coeffs);
      return;
    case 3:
    case 5:
    case 8:
    case 9: emit_small(row, b, b.kind); return;
    default: return;
  }
}

// Codes one refill of a bundle at a time. A single writer serves a whole plane, because the colour
// context carries over from one refill to the next.
class BundleWriter {
 public:
  BundleWriter(BitWriter& w, const PlaneTrees& trees) : w_(w), trees_(trees) {}

  // v must not be empty, as its first value is read at once. A refill of equal values, including
  // one of a single value, takes a short form in the bundles that begin with a flag bit.
  void write(int bundle, const std::vector<std::int32_t>& v) {
    const std::size_t n = v.size();
    const bool same = std::all_of(v.begin(), v.end(), [&](std::int32_t x) { return x == v[0]; });
    const TreeSpec& tree = trees_.bundle[bundle];
    switch (bundle) {
      case reel::kBlockKinds:
      case reel::kDoubleKinds: {
        if (same) {
          w_.bit(true);
          w_.put(static_cast<std::uint32_t>(v[0]), 4);
          return;
        }
        w_.bit(false);
        // Symbols 12 to 15 repeat the last value 4, 8, 12 or 32 times, which limits literal values
        // to 11. Since last starts at 0, leading zeros can be a repeat straight away. Nine 6s and
        // a 2 become literal 6, symbol 13 and literal 2.
        std::int32_t last = 0;
        for (std::size_t i = 0; i < n;) {
          static constexpr unsigned kRuns[4] = {4, 8, 12, 32};
          int chosen = -1;
          for (int r = 3; r >= 0 && chosen < 0; --r) {
            if (i + kRuns[r] > n) continue;
            bool ok = true;
            for (std::size_t k = i; k < i + kRuns[r]; ++k) ok = ok && v[k] == last;
            if (ok) chosen = r;
          }
          if (chosen >= 0) {
            write_value(w_, tree, static_cast<std::uint8_t>(12 + chosen));
            i += kRuns[chosen];
          } else {
            require(v[i] >= 0 && v[i] <= 11, "block kind above 11 in a mixed row");
            write_value(w_, tree, static_cast<std::uint8_t>(v[i]));
            last = v[i];
            ++i;
          }
        }
        return;
      }
      case reel::kColours:
        w_.bit(same);
        for (std::size_t i = 0; i < (same ? 1 : n); ++i) colour(static_cast<std::uint8_t>(v[i]));
        return;
      case reel::kPatterns:
        // Low half first: 0xA3 is written as 3 and then 10. This bundle has no short form for
        // equal values.
        for (std::int32_t x : v) {
          write_value(w_, tree, static_cast<std::uint8_t>(x & 15));
          write_value(w_, tree, static_cast<std::uint8_t>((x >> 4) & 15));
        }
        return;
      case reel::kMotionX:
      case reel::kMotionY:
        w_.bit(same);
        for (std::size_t i = 0; i < (same ? 1 : n); ++i) {
          require(v[i] >= -15 && v[i] <= 15, "motion offset outside -15..15");
          // Magnitude first, then a sign bit unless it is zero.
          const auto m = static_cast<std::uint8_t>(std::abs(v[i]));
          if (same)
            w_.put(m, 4);
          else
            write_value(w_, tree, m);
          if (m != 0) w_.bit(v[i] < 0);
        }
        return;
      case reel::kIntraDc:
      case reel::kInterDc: {
        // Inter DC may be negative, so its start has a sign and 10 bits; intra DC starts with 11
        // unsigned bits.
        const bool signed_start = bundle == reel::kInterDc;
        if (signed_start) {
          require(std::abs(v[0]) < 1024, "inter DC start");
          w_.put(static_cast<std::uint32_t>(std::abs(v[0])), 10);
          if (v[0] != 0) w_.bit(v[0] < 0);
        } else {
          require(v[0] >= 0 && v[0] < 2048, "intra DC start");
          w_.put(static_cast<std::uint32_t>(v[0]), 11);
        }
        // The rest are differences from the previous value, in groups of 8 that share a width.
        // 100, 103, 101 gives the start 100, width 2, then +3 and -2. A width of 0 means the whole
        // group repeats the previous value.
        for (std::size_t i = 1; i < n; i += 8) {
          const std::size_t end = std::min(n, i + 8);
          unsigned width = 0;
          for (std::size_t k = i; k < end; ++k)
            width = std::max(width, bits_for(static_cast<std::uint32_t>(std::abs(v[k] - v[k - 1]))));
          require(width <= 15, "DC step too large");
          w_.put(width, 4);
          if (width == 0) continue;
          for (std::size_t k = i; k < end; ++k) {
            const std::int32_t d = v[k] - v[k - 1];
            w_.put(static_cast<std::uint32_t>(std::abs(d)), width);
            if (d != 0) w_.bit(d < 0);
          }
        }
        return;
      }
      default:
        w_.bit(same);
        if (same) {
          w_.put(static_cast<std::uint32_t>(v[0]), 4);
          return;
        }
        for (std::int32_t x : v) write_value(w_, tree, static_cast<std::uint8_t>(x));
        return;
    }
  }

 private:
  // The high half is coded with the tree chosen by the previous colour's high half, the low half
  // with the bundle's own tree. After 0x35, the colour 0x3A uses tree 3 for its high half.
  void colour(std::uint8_t c) {
    const auto high = static_cast<std::uint8_t>(c >> 4);
    write_value(w_, trees_.colour_high[context_], high);
    context_ = high;
    write_value(w_, trees_.bundle[reel::kColours], static_cast<std::uint8_t>(c & 15));
  }

  BitWriter& w_;
  const PlaneTrees& trees_;
  std::uint8_t context_ = 0;
};

// Bits in the count field of each bundle, by bundle number. Adding 511 keeps the largest count
// above the estimate v: 40 blocks give bit_width(551) = 10, so up to 1023. For colours v is 64 per
// block, so even a row of raw blocks fits one refill.
std::array<unsigned, 9> count_widths(std::uint32_t plane_width, std::uint32_t bw) {
  const std::uint64_t nb = (std::max<std::uint32_t>(plane_width, 8) + 7) / 8;
  auto width = [](std::uint64_t v) { return static_cast<unsigned>(std::bit_width(v + 511)); };
  const unsigned w0 = width(nb);
  return {w0, width(nb / 2), width(std::uint64_t{bw} * 64), width(std::uint64_t{bw} * 8), w0, w0, w0, w0,
          width(std::uint64_t{bw} * 48)};
}

}  // namespace

// Writes one plane in three stages: trees, a pass that collects every row, and a pass that writes
// them. The rows are collected first because a refill at one row may carry values for later ones.
void write_plane(BitWriter& w, const PlaneBlocks& blocks, std::uint32_t plane_width, const PlaneTrees& trees) {
  write_tree(w, trees.bundle[0]);
  write_tree(w, trees.bundle[1]);
  for (const TreeSpec& t : trees.colour_high) write_tree(w, t);
  // Bundles 6 and 7 get no tree, so their values must be written without write_value.
  for (int i : {2, 3, 4, 5, 8}) write_tree(w, trees.bundle[i]);

  std::vector<RowData> rows(blocks.bh);
  for (std::uint32_t j = 0; j < blocks.bh; ++j) {
    for (std::uint32_t i = 0; i < blocks.bw;) {
      const Block& b = blocks.at(i, j);
      const bool odd = ((i | j) & 1) != 0;
      emit_block(rows[j], b, odd);
      // A double block covers two columns, so the cell to its right is never written.
      i += b.kind == 1 ? 2 : 1;
    }
  }
  // Refills happen at row starts when everything decoded before has been
  // read; each refill carries whole rows, as many as its count allows.
  const auto widths = count_widths(plane_width, blocks.bw);
  BundleWriter bundles(w, trees);
  std::array<bool, 9> active{};
  active.fill(true);
  std::array<std::size_t, 9> pending{};
  for (std::uint32_t j = 0; j < blocks.bh; ++j) {
    for (int b = 0; b < 9; ++b) {
      // A bundle is refilled once its earlier values are used up. Refills hold whole rows, so
      // pending reaches zero exactly at a row boundary.
      if (!active[b] || pending[b] > 0) continue;
      const std::size_t max_count = (std::size_t{1} << widths[b]) - 1;
      std::vector<std::int32_t> chunk;
      for (std::uint32_t k = j; k < blocks.bh; ++k) {
        const auto& need = rows[k].values[b];
        // With a limit of 1023 and rows of 400 values, a refill takes two rows and the third waits
        // for the next.
        if (chunk.size() + need.size() > max_count) {
          require(k > j, "one row needs more values than a refill holds");
          break;
        }
        chunk.insert(chunk.end(), need.begin(), need.end());
      }
      w.put(static_cast<std::uint32_t>(chunk.size()), widths[b]);
      // An empty chunk means that no remaining row needs this bundle. Its zero count is the last
      // one written for it.
      if (chunk.empty()) {
        active[b] = false;
        continue;
      }
      bundles.write(b, chunk);
      pending[b] = chunk.size();
    }
    // The row's direct bits come after the refills made at its start.
    w.append(rows[j].stream);
    for (int b = 0; b < 9; ++b) {
      const std::size_t used = rows[j].values[b].size();
      require(pending[b] >= used, "bundle underrun in the encoder");
      pending[b] -= used;
    }
  }
  // Leaves the next plane to start on a 32-bit boundary.
  w.align32();
}

std::vector<std::uint8_t> write_video_packet(const FramePlanes& planes, std::uint32_t width, std::uint32_t height,
                                             unsigned tree_seed) {
  (void)height;
  BitWriter w;
  // The plane order is alpha, luma, cr, cb, with 32 zero bits at the front and again after alpha.
  // Seeds differ per plane, so mixing up the trees of two planes is likely to show.
  w.put(0, 32);
  if (planes.alpha) {
    write_plane(w, *planes.alpha, width, PlaneTrees::varied(tree_seed + 3));
    w.put(0, 32);
  }
  write_plane(w, planes.luma, width, PlaneTrees::varied(tree_seed));
  if (planes.cr) {
    write_plane(w, *planes.cr, width / 2, PlaneTrees::varied(tree_seed + 1));
    // cb is written only when cr is present too.
    if (planes.cb) write_plane(w, *planes.cb, width / 2, PlaneTrees::varied(tree_seed + 2));
  }
  return w.bytes();
}

namespace {

void put8(reel::Plane& p, std::size_t off, int x, int y, std::uint8_t v) { p.data[off + y * p.stride + x] = v; }

// Draws the kinds that emit_small writes as an 8 x 8 square, which apply_blocks uses as it is or
// enlarged. Other kinds leave out unchanged.
void small_pixels(const Block& b, unsigned kind, std::array<std::uint8_t, 64>& out) {
  static const auto patterns = reel::pattern_positions();
  switch (kind) {
    case 3: {
      // A run past the block (the decoder refuses it) fills the block and stops.
      unsigned t = 0;
      for (const Run& run : b.runs)
        for (unsigned k = 0; k < run.length && t < 64; ++k, ++t)
          out[patterns[b.pattern][t]] = run.colours.size() == 1 ? run.colours[0] : run.colours[k];
      // Runs that cover 63 positions take the extra colour that emit_small adds in the same case.
      if (t == 63) out[patterns[b.pattern][63]] = b.last_colour;
      return;
    }
    case 5: {
      static const auto m = reel::dequant_matrices(reel::tables::kIntraBase);
      reel::CoefBlock blk{};
      reel::IndexList idx;
      blk[0] = b.coeffs.dc;
      for (unsigned c = 1; c < 64; ++c)
        if (b.coeffs.ac[c] != 0) {
          // ac is indexed by scan position, so each value is moved to its place in the block, and
          // idx records the non-zero positions for dequantise.
          blk[reel::tables::kCoefficientScan[c]] = b.coeffs.ac[c];
          idx.push(static_cast<std::uint8_t>(c));
        }
      reel::dequantise(blk, m, b.coeffs.q, idx);
      reel::inverse_dct_8x8(blk);
      // The cast wraps and does not clamp: 260 becomes 4 and -1 becomes 255.
      for (int i = 0; i < 64; ++i) out[i] = static_cast<std::uint8_t>(blk[i]);
      return;
    }
    case 8:
      // The lowest bit of a row is its leftmost pixel, and a set bit selects c1.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) out[y * 8 + x] = (b.rows[y] >> x) & 1 ? b.c1 : b.c0;
      return;
    case 9: out = b.pixels; return;
    default: return;
  }
}

}  // namespace

// Draws a plane of blocks into cur, taking copies and motion sources from prev alone, so the order
// of blocks does not affect the result. prev must have the stride of cur, because offsets are
// computed once and used in both. After a source out of range, the remaining blocks of cur keep
// what they held.
void apply_blocks(const PlaneBlocks& blocks, const reel::Plane& prev, reel::Plane& cur) {
  static const auto inter_m = reel::dequant_matrices(reel::tables::kInterBase);
  const std::size_t stride = cur.stride;
  const std::int64_t last_block =
      blocks.bw == 0 || blocks.bh == 0 ? 0 : 8 * std::int64_t{blocks.bh - 1} * static_cast<std::int64_t>(stride) + 8 * std::int64_t{blocks.bw - 1};
  for (std::uint32_t j = 0; j < blocks.bh; ++j) {
    for (std::uint32_t i = 0; i < blocks.bw;) {
      const Block& b = blocks.at(i, j);
      const std::size_t off = 8 * j * stride + 8 * i;
      if (b.kind == 2 || b.kind == 4 || b.kind == 7) {
        // The decoder stops the frame at a source outside the plane.
        const std::int64_t src = static_cast<std::int64_t>(off) + std::int64_t{b.dy} * static_cast<std::int64_t>(stride) + b.dx;
        if (src < 0 || src > last_block) return;
      }
      const bool odd = ((i | j) & 1) != 0;
      auto copy_from = [&](std::size_t src) {
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) put8(cur, off, x, y, prev.data[src + y * stride + x]);
      };
      auto moved = [&] {
        return static_cast<std::size_t>(static_cast<std::int64_t>(off) + std::int64_t{b.dy} * static_cast<std::int64_t>(stride) + b.dx);
      };
      switch (b.kind) {
        case 0: copy_from(off); break;
        case 1: {
          // The lower row of a double block was drawn along with the upper one.
          if (odd) break;
          std::array<std::uint8_t, 64> px{};
          if (b.sub == 6)
            px.fill(b.colour);
          else
            small_pixels(b, b.sub, px);
          // Each pixel of the 8 x 8 square becomes a 2 x 2 patch.
          for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) put8(cur, off, x, y, px[(y / 2) * 8 + x / 2]);
          break;
        }
        case 2: copy_from(moved()); break;
        case 4: {
          copy_from(moved());
          // Adds the residue on top of the moved copy, so the copy has to come first. Sums wrap at
          // 256: 250 + 10 gives 4.
          for (unsigned c = 0; c < 64; ++c) {
            const unsigned pos = reel::tables::kCoefficientScan[c];
            auto& v = cur.data[off + (pos / 8) * stride + pos % 8];
            v = static_cast<std::uint8_t>(v + b.residue[c]);
          }
          break;
        }
        case 6:
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) put8(cur, off, x, y, b.colour);
          break;
        // As for intra blocks, but with the inter matrices, and the transform's output is added to
        // the moved copy, wrapping at 256.
        case 7: {
          copy_from(moved());
          reel::CoefBlock blk{};
          reel::IndexList idx;
          blk[0] = b.coeffs.dc;
          for (unsigned c = 1; c < 64; ++c)
            if (b.coeffs.ac[c] != 0) {
              blk[reel::tables::kCoefficientScan[c]] = b.coeffs.ac[c];
              idx.push(static_cast<std::uint8_t>(c));
            }
          reel::dequantise(blk, inter_m, b.coeffs.q, idx);
          reel::inverse_dct_8x8(blk);
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
              auto& v = cur.data[off + y * stride + x];
              v = static_cast<std::uint8_t>(v + blk[y * 8 + x]);
            }
          break;
        }
        // Kinds 3, 5, 8 and 9; their pixels replace whatever was there.
        default: {
          std::array<std::uint8_t, 64> px{};
          small_pixels(b, b.kind, px);
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) put8(cur, off, x, y, px[y * 8 + x]);
          break;
        }
      }
      // Must match the step in write_plane, or the two would disagree on which cells count.
      i += b.kind == 1 ? 2 : 1;
    }
  }
}

}  // namespace testing::reel_enc
