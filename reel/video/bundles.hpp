#pragma once
// Prefix-code trees and the nine value bundles that the block decoder reads
// ahead one block row at a time.
#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "reel/video/bit_reader.hpp"

namespace reel {

// One 7-bit lookup entry: the symbol whose code matches and its code length.
struct CodeEntry {
  std::uint8_t symbol = 0;
  std::uint8_t length = 1;
};
using CodeLookup = std::array<std::array<CodeEntry, 128>, 16>;

// Code length of every symbol of the sixteen fixed codes.
std::array<std::array<std::uint8_t, 16>, 16> code_lengths();
// The sixteen 7-bit lookup tables, built once per decoder.
CodeLookup code_lookup_tables();

struct Tree {
  std::uint8_t table = 0;
  std::array<std::uint8_t, 16> map{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

Tree tree_from_bits(BitReader& r);

// Decodes one value through a tree: a symbol by one table lookup, then the
// tree's symbol map.
template <class Reader>
inline std::uint8_t tree_value(Reader& r, const CodeLookup& lookup, const Tree& tree) {
  const CodeEntry e = lookup[tree.table][r.peek(7)];
  r.skip(e.length);
  return tree.map[e.symbol];
}

// The same from the word reader with the table and map already looked up:
// one look-ahead check covers the lookup and the code it consumes (codes are
// at most 8 bits).
inline std::uint8_t tree_value_in(WordReader& r, const CodeEntry* table, const std::uint8_t* map) {
  r.ensure(8);
  const CodeEntry e = table[r.word() & 127];
  r.consume(e.length);
  return map[e.symbol];
}
template <class Reader>
inline std::uint8_t tree_value_in(Reader& r, const CodeEntry* table, const std::uint8_t* map) {
  const CodeEntry e = table[r.peek(7)];
  r.skip(e.length);
  return map[e.symbol];
}

// tree_value from the word reader: one look-ahead check.
inline std::uint8_t tree_value(WordReader& r, const CodeLookup& lookup, const Tree& tree) {
  return tree_value_in(r, lookup[tree.table].data(), tree.map.data());
}

// Two values in a row, the first through table `a`, the second through `b`;
// from the word reader one look-ahead check covers both codes.
struct ValuePair {
  std::uint8_t first, second;
};
inline ValuePair tree_pair_in(WordReader& r, const CodeEntry* a, const std::uint8_t* a_map, const CodeEntry* b,
                              const std::uint8_t* b_map) {
  r.ensure(16);
  const CodeEntry e = a[r.word() & 127];
  r.consume(e.length);
  const CodeEntry f = b[r.word() & 127];
  r.consume(f.length);
  return {a_map[e.symbol], b_map[f.symbol]};
}
// tree_pair_in from the word reader without the look-ahead check: the word
// must hold 16 bits.
inline ValuePair tree_pair_held(WordReader& r, const CodeEntry* a, const std::uint8_t* a_map, const CodeEntry* b,
                                const std::uint8_t* b_map) {
  const CodeEntry e = a[r.word() & 127];
  r.consume(e.length);
  const CodeEntry f = b[r.word() & 127];
  r.consume(f.length);
  return {a_map[e.symbol], b_map[f.symbol]};
}
template <class Reader>
inline ValuePair tree_pair_in(Reader& r, const CodeEntry* a, const std::uint8_t* a_map, const CodeEntry* b,
                              const std::uint8_t* b_map) {
  const std::uint8_t first = tree_value_in(r, a, a_map);
  return {first, tree_value_in(r, b, b_map)};
}

struct Bundle {
  Tree tree;
  unsigned count_width = 0;
  std::vector<std::int32_t> values;  // kept for the decoder's life, never cleared
  std::uint32_t decoded = 0;
  std::uint32_t read = 0;
  bool active = true;

  // The value at the read position (0 when the list holds none there).
  std::int32_t next() {
    std::int32_t v = read < values.size() ? values[read] : 0;
    ++read;
    return v;
  }
  // Room for the next n values at the decode position, written through the
  // pointer; `decoded` moves on by what the caller stored.
  std::int32_t* room(std::uint32_t n) {
    if (values.size() - decoded < n) values.resize(std::size_t{decoded} + n);
    return values.data() + decoded;
  }
};

enum BundleIndex : int {
  kBlockKinds = 0,
  kDoubleKinds = 1,
  kColours = 2,
  kPatterns = 3,
  kMotionX = 4,
  kMotionY = 5,
  kIntraDc = 6,
  kInterDc = 7,
  kRunLengths = 8,
};

// Count widths of the bundles for a plane `plane_width` pixels wide with
// `block_columns` block columns, in bundle order.
std::array<unsigned, 9> bundle_count_widths(std::uint32_t plane_width, std::uint32_t block_columns);

// A tree's lookup table with its symbol map applied: `symbol` holds the
// value, so one load gives a value and its code length.
using ValueLookup = std::array<CodeEntry, 128>;
ValueLookup value_lookup(const CodeLookup& lookup, const Tree& tree);

struct Bundles {
  std::array<Bundle, 9> b;
  std::array<Tree, 16> colour_high;
  std::uint8_t colour_context = 0;
  // The trees as value lookups, made by the plane's first refill: a colour's
  // high half picks the next colour's table, and without the map and tree
  // loads that chain is one load per colour. By bundle (the DC bundles' stay
  // unused).
  std::array<ValueLookup, 16> colour_high_values;
  std::array<ValueLookup, 9> tree_values;
  bool values_made = false;

  // Reads the plane's trees and resets the per-plane counters.
  void start_plane(BitReader& r, std::uint32_t plane_width, std::uint32_t block_columns);
  // Refills bundles 0 to 8 for the next block row.
  base::Result<void> refill(BitReader& r, const CodeLookup& lookup);
  // The same taking its bits straight from the BitReader: the reference the
  // refill above equals on every stream.
  base::Result<void> refill_plain(BitReader& r, const CodeLookup& lookup);
  template <class Reader>
  std::uint8_t colour_from_bits(Reader& r, const CodeLookup& lookup);
};

}  // namespace reel
