/*
 * Derives prefix-code lookup tables, reads a plane's symbol trees and decodes values ahead of use
 * into nine bundles. The tables come first; start_plane then reads the trees and rewinds the
 * bundles, and each later refill tops up the bundles whose values are used up. Both refills share
 * the templated fills: one takes bits through a word reader and ready-made value lookups, the
 * other straight from the BitReader through table and map. The two must consume the same bits, so
 * a change to one branch needs its twin in the other. The colour context carries over between
 * refills of a plane.
 */
#include "reel/video/bundles.hpp"

#include <algorithm>
#include <bit>
#include <type_traits>

#include "reel/tables/tables.hpp"

namespace reel {

// The table holds code values without lengths, so each length is worked out as the smallest that
// both holds the code and separates it from the other codes of its table.
std::array<std::array<std::uint8_t, 16>, 16> code_lengths() {
  std::array<std::array<std::uint8_t, 16>, 16> out{};
  for (int t = 0; t < 16; ++t) {
    for (int s = 0; s < 16; ++s) {
      const unsigned code = tables::kCodeTables[t][s];
      // A lower bound: code 0b101 needs at least 3 bits. Code 0 starts at length 0 and gets its
      // real length from the comparisons below.
      unsigned len = static_cast<unsigned>(std::bit_width(code));
      // A code must be long enough to tell it apart from every other code.
      for (int o = 0; o < 16; ++o) {
        if (o == s) continue;
        // Codes are read lowest bit first, so the lowest differing bit is where two codes part.
        // 0b0011 and 0b0111 differ in bit 2, which makes both at least 3 bits long.
        const unsigned diff = code ^ tables::kCodeTables[t][o];
        // countr_zero of 0 is the full width, 32, and would push the length to 33.
        if (diff == 0) continue;
        len = std::max(len, static_cast<unsigned>(std::countr_zero(diff)) + 1);
      }
      out[t][s] = static_cast<std::uint8_t>(len);
    }
  }
  return out;
}

CodeLookup code_lookup_tables() {
  CodeLookup lookup{};
  const auto lengths = code_lengths();
  for (int t = 0; t < 16; ++t) {
    for (int s = 0; s < 16; ++s) {
      const unsigned len = lengths[t][s];
      const unsigned code = tables::kCodeTables[t][s];
      // Fills the indices whose low len bits equal the code, so the bits that follow it in the
      // stream do not matter. Code 0b01 of length 2 lands at 1, 5, 9 and so on up to 125, 32
      // entries in all.
      for (unsigned i = code; i < 128; i += 1u << len)
        lookup[t][i] = CodeEntry{static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(len)};
    }
  }
  return lookup;
}

Tree tree_from_bits(BitReader& r) {
  Tree tree;
  tree.table = static_cast<std::uint8_t>(r.bits(4));
  // Table 0 has no map in the stream: the tree keeps the identity map and costs 4 bits in total.
  if (tree.table == 0) return tree;
  if (r.bit()) {
    // An explicit list of the first n + 1 symbols; the rest follow in
    // ascending order, skipping those already listed.
    const unsigned n = r.bits(3);
    bool used[16] = {};
    unsigned filled = 0;
    for (unsigned i = 0; i <= n; ++i) {
      const auto s = static_cast<std::uint8_t>(r.bits(4));
      tree.map[filled++] = s;
      used[s] = true;
    }
    // The bound on filled matters when the list repeats a symbol. Listing 2, 2, 5 leaves 14
    // unlisted symbols for 13 places, so 15 is dropped instead of being written past the map.
    for (unsigned s = 0; s < 16 && filled < 16; ++s)
      if (!used[s]) tree.map[filled++] = static_cast<std::uint8_t>(s);
  } else {
    // Merge passes over runs of doubling length, the stream choosing which
    // run gives the next symbol.
    const unsigned depth = r.bits(2);
    std::array<std::uint8_t, 16> cur = tree.map, next{};
    // One to four passes with runs of 1, 2, 4 and 8. With fewer than four, symbols stay inside
    // their group: two passes reorder only within groups of four.
    for (unsigned p = 0; p <= depth; ++p) {
      const unsigned len = 1u << p;
      unsigned out = 0;
      for (unsigned start = 0; start < 16; start += 2 * len) {
        // A bit is spent only while both runs still hold symbols; what is left of the other run is
        // copied without bits. Merging two runs of two therefore costs 2 or 3 bits.
        unsigned a = start, b = start + len;
        const unsigned a_end = start + len, b_end = start + 2 * len;
        while (a < a_end && b < b_end) next[out++] = r.bit() ? cur[b++] : cur[a++];
        while (a < a_end) next[out++] = cur[a++];
        while (b < b_end) next[out++] = cur[b++];
      }
      cur = next;
    }
    tree.map = cur;
  }
  return tree;
}

std::array<unsigned, 9> bundle_count_widths(std::uint32_t plane_width, std::uint32_t block_columns) {
  // 64-bit arithmetic keeps the rounding up and the products below from wrapping for large 32-bit
  // sizes.
  const std::uint64_t nb = (std::max<std::uint64_t>(plane_width, 8) + 7) / 8;
  const std::uint64_t bw = block_columns;
  // The 511 sets a floor of 9 bits, even for v = 0. For 40 block columns, width(40 * 64) is
  // bit_width(3071), 12 bits.
  auto width = [](std::uint64_t v) { return static_cast<unsigned>(std::bit_width(v + 511)); };
  const unsigned w0 = width(nb);
  return {w0, width(nb / 2), width(bw * 64), width(bw * 8), w0, w0, w0, w0, width(bw * 48)};
}

ValueLookup value_lookup(const CodeLookup& lookup, const Tree& tree) {
  ValueLookup out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const CodeEntry e = lookup[tree.table][i];
    // The length is carried over unchanged, so decoding through this table consumes as many bits
    // as going through the table and the map.
    out[i] = CodeEntry{tree.map[e.symbol], e.length};
  }
  return out;
}

void Bundles::start_plane(BitReader& r, std::uint32_t plane_width, std::uint32_t block_columns) {
  // The reading order is fixed by the stream: 2 trees, then 16 for the high halves of colours,
  // then 5, making 23. The two DC bundles have no tree, as their values are raw bits.
  b[kBlockKinds].tree = tree_from_bits(r);
  b[kDoubleKinds].tree = tree_from_bits(r);
  for (Tree& t : colour_high) t = tree_from_bits(r);
  for (int i : {kColours, kPatterns, kMotionX, kMotionY, kRunLengths}) b[i].tree = tree_from_bits(r);
  colour_context = 0;
  // The lookups still describe the previous plane's trees; leaving this set would decode the new
  // plane with them.
  values_made = false;
  const auto widths = bundle_count_widths(plane_width, block_columns);
  for (int i = 0; i < 9; ++i) {
    // A bundle that a zero count stopped in the last plane starts again here.
    b[i].active = true;
    b[i].decoded = 0;
    b[i].read = 0;
    b[i].count_width = widths[i];
  }
}

// The previous colour's high half picks the tree for this one's high half, while the low half has
// one shared tree. With context 3, colour_high[3] giving 10 and the low tree giving 4 make 10 * 16
// + 4 = 164, and the next colour uses colour_high[10].
template <class Reader>
std::uint8_t Bundles::colour_from_bits(Reader& r, const CodeLookup& lookup) {
  const std::uint8_t high = tree_value(r, lookup, colour_high[colour_context]);
  colour_context = high;
  const std::uint8_t low = tree_value(r, lookup, b[kColours].tree);
  return static_cast<std::uint8_t>(high * 16 + low);
}

namespace {

// A value of bundle i's tree: one load of its value lookup from the word
// reader; through the table and the map from the plain reader, the reference.
template <class Reader>
std::uint8_t bundle_value(const Bundles& bs, int i, Reader& r, const CodeLookup& lookup) {
  if constexpr (std::is_same_v<Reader, WordReader>) {
    r.ensure(8);
    const CodeEntry e = bs.tree_values[static_cast<std::size_t>(i)][r.word() & 127];
    r.consume(e.length);
    return e.symbol;
  } else {
    return tree_value(r, lookup, bs.b[static_cast<std::size_t>(i)].tree);
  }
}

// Each fill stores exactly n values (or fails part way), written straight into
// the bundle's room for them.

template <class Reader>
base::Result<void> fill_block_kinds(Bundles& bs, int index, Reader& r, const CodeLookup& lookup, std::uint32_t n) {
  Bundle& bundle = bs.b[static_cast<std::size_t>(index)];
  std::int32_t* out = bundle.room(n);
  // A set bit means one raw 4-bit value for the whole refill. It is stored as it is, so 12 to 15
  // are not runs here.
  if (r.bit()) {
    const auto v = static_cast<std::int32_t>(r.bits(4));
    std::fill(out, out + n, v);
    bundle.decoded += n;
    return {};
  }
  static constexpr std::uint32_t kRuns[4] = {4, 8, 12, 32};
  // Starts at 0 in each refill, so a run before any literal repeats 0 and not the last value of
  // the refill before.
  std::int32_t last = 0;
  std::uint32_t stored = 0;
  while (stored < n) {
    const std::uint8_t s = bundle_value(bs, index, r, lookup);
    if (s <= 11) {
      out[stored++] = s;
      last = s;
      continue;
    }
    // Symbols 12 to 15 repeat the last literal 4, 8, 12 or 32 more times: 5 followed by 12 gives
    // five fives.
    const std::uint32_t run = kRuns[s - 12];
    if (n - stored < run) {
      // Values stored before the failure still count as decoded. With n = 8, a literal and then
      // symbol 13 asks for 8 more with 7 places left, so decoded grows by 1.
      bundle.decoded += stored;
      return base::fail("block type run past the row");
    }
    std::fill(out + stored, out + stored + run, last);
    stored += run;
  }
  bundle.decoded += n;
  return {};
}

template <class Reader>
void fill_colours(Bundles& bs, Reader& r, const CodeLookup& lookup, std::uint32_t n) {
  Bundle& bundle = bs.b[kColours];
  std::int32_t* out = bundle.room(n);
  if (r.bit()) {
    // The context moves on once, however many times the colour is repeated.
    const std::uint8_t c = bs.colour_from_bits(r, lookup);
    std::fill(out, out + n, c);
  } else {
    // The context in a local: the stores of the values cannot touch it.
    std::uint8_t context = bs.colour_context;
    const CodeEntry* low_table = lookup[bs.b[kColours].tree.table].data();
    const std::uint8_t* low_map = bs.b[kColours].tree.map.data();
    std::uint32_t i = 0;
    if constexpr (std::is_same_v<Reader, WordReader>) {
      const ValueLookup* high_values = bs.colour_high_values.data();
      const CodeEntry* low_values = bs.tree_values[kColours].data();
      // Three colours (at most 48 bits) from one load of the word: how many
      // bits each takes is up to the stream, so a check per colour would
      // branch either way.
      for (; i + 3 <= n; i += 3) {
        // One refill has to cover all six codes below, since nothing in the inner loop checks how
        // many bits the word still holds.
        r.refill();
        for (std::uint32_t k = 0; k < 3; ++k) {
          const CodeEntry high = high_values[context][r.word() & 127];
          r.consume(high.length);
          const CodeEntry low = low_values[r.word() & 127];
          r.consume(low.length);
          out[i + k] = high.symbol * 16 + low.symbol;
          context = high.symbol;
        }
      }
    }
    // Takes the one or two colours left over by the word reader's loop, or all n from the plain
    // reader. Both loops go through the same local context, so the chain is unbroken between them.
    for (; i < n; ++i) {
      const Tree& high_tree = bs.colour_high[context];
      const auto [high, low] = tree_pair_in(r, lookup[high_tree.table].data(), high_tree.map.data(), low_table, low_map);
      out[i] = high * 16 + low;
      context = high;
    }
    // Without this the next refill would choose its first tree from an outdated high half.
    bs.colour_context = context;
  }
  bundle.decoded += n;
}

// Unlike the other tree-coded bundles there is no repeat flag, and both halves use one tree, low
// half first: symbols 3 and then 10 give 10 * 16 + 3 = 163.
template <class Reader>
void fill_patterns(Bundles& bs, Reader& r, const CodeLookup& lookup, std::uint32_t n) {
  Bundle& bundle = bs.b[kPatterns];
  std::int32_t* out = bundle.room(n);
  const CodeEntry* table = lookup[bundle.tree.table].data();
  const std::uint8_t* map = bundle.tree.map.data();
  std::uint32_t i = 0;
  if constexpr (std::is_same_v<Reader, WordReader>) {
    const CodeEntry* values = bs.tree_values[kPatterns].data();
    // Three bytes from one load of the word, as for the colours.
    for (; i + 3 <= n; i += 3) {
      r.refill();
      for (std::uint32_t k = 0; k < 3; ++k) {
        const CodeEntry low = values[r.word() & 127];
        r.consume(low.length);
        const CodeEntry high = values[r.word() & 127];
        r.consume(high.length);
        out[i + k] = high.symbol * 16 + low.symbol;
      }
    }
  }
  for (; i < n; ++i) {
    const auto [low, high] = tree_pair_in(r, table, map, table, map);
    out[i] = high * 16 + low;
  }
  bundle.decoded += n;
}

template <class Reader>
void fill_signed_nibbles(Bundles& bs, int index, Reader& r, const CodeLookup& lookup, std::uint32_t n) {
  Bundle& bundle = bs.b[static_cast<std::size_t>(index)];
  std::int32_t* out = bundle.room(n);
  if (r.bit()) {
    auto v = static_cast<std::int32_t>(r.bits(4));
    // Zero carries no sign bit; reading one would shift everything after it. The same holds for
    // each value below, and the results lie in -15 to 15.
    if (v != 0 && r.bit()) v = -v;
    std::fill(out, out + n, v);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) {
      std::int32_t v = bundle_value(bs, index, r, lookup);
      if (v != 0 && r.bit()) v = -v;
      out[i] = v;
    }
  }
  bundle.decoded += n;
}

// Stores a raw first value, then differences in groups of up to eight that share a 4-bit width. n
// must be at least 1 because out[0] is written unconditionally; refill_from handles a zero count
// before calling.
template <class Reader>
base::Result<void> fill_dc_values(Bundle& bundle, Reader& r, std::uint32_t n, bool signed_start) {
  std::int32_t* out = bundle.room(n);
  std::int32_t prev;
  if (signed_start) {
    // The signed start is a 10-bit magnitude and a sign, -1023 to 1023; the unsigned one spans 0
    // to 2047.
    prev = static_cast<std::int32_t>(r.bits(10));
    if (prev != 0 && r.bit()) prev = -prev;
  } else {
    prev = static_cast<std::int32_t>(r.bits(11));
  }
  out[0] = prev;
  for (std::uint32_t done = 1; done < n;) {
    const std::uint32_t group = std::min<std::uint32_t>(8, n - done);
    const unsigned w = r.bits(4);
    // Width 0 repeats the previous value over the group and reads nothing more.
    if (w == 0) {
      std::fill(out + done, out + done + group, prev);
    } else {
      for (std::uint32_t i = 0; i < group; ++i) {
        std::int32_t d = static_cast<std::int32_t>(r.bits(w));
        if (d != 0 && r.bit()) d = -d;
        prev += d;
        // Checked at each step, before the value is stored. A difference has at most 15 bits and
        // prev was in range, so the sum cannot overflow 32 bits.
        if (prev < -32768 || prev > 32767) {
          bundle.decoded += done + i;
          return base::fail("DC out of range");
        }
        out[done + i] = prev;
      }
    }
    done += group;
  }
  bundle.decoded += n;
  return {};
}

template <class Reader>
void fill_nibbles(Bundles& bs, int index, Reader& r, const CodeLookup& lookup, std::uint32_t n) {
  Bundle& bundle = bs.b[static_cast<std::size_t>(index)];
  std::int32_t* out = bundle.room(n);
  if (r.bit()) {
    const auto v = static_cast<std::int32_t>(r.bits(4));
    std::fill(out, out + n, v);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) out[i] = bundle_value(bs, index, r, lookup);
  }
  bundle.decoded += n;
}

template <class Reader>
base::Result<void> refill_from(Bundles& bs, Reader& r, const CodeLookup& lookup) {
  for (int i = 0; i < 9; ++i) {
    Bundle& bundle = bs.b[i];
    // A bundle that is stopped or still has unread values reads nothing, not even a count.
    if (!bundle.active || bundle.read < bundle.decoded) continue;
    const std::uint32_t n = r.bits(bundle.count_width);
    if (n == 0) {
      // A zero count ends the bundle until start_plane makes it active again.
      bundle.active = false;
      continue;
    }
    switch (i) {
      case kBlockKinds:
      case kDoubleKinds: TW_TRY_VOID(fill_block_kinds(bs, i, r, lookup, n)); break;
      case kColours: fill_colours(bs, r, lookup, n); break;
      case kPatterns: fill_patterns(bs, r, lookup, n); break;
      case kMotionX:
      case kMotionY: fill_signed_nibbles(bs, i, r, lookup, n); break;
      case kIntraDc: TW_TRY_VOID(fill_dc_values(bundle, r, n, false)); break;
      case kInterDc: TW_TRY_VOID(fill_dc_values(bundle, r, n, true)); break;
      default: fill_nibbles(bs, i, r, lookup, n); break;
    }
  }
  return {};
}

}  // namespace

base::Result<void> Bundles::refill(BitReader& r, const CodeLookup& lookup) {
  // Made once per plane from the trees start_plane read; later refills of the plane reuse them, so
  // they must be given the same lookup.
  if (!values_made) {
    for (std::size_t i = 0; i < colour_high.size(); ++i) colour_high_values[i] = value_lookup(lookup, colour_high[i]);
    for (std::size_t i = 0; i < b.size(); ++i) tree_values[i] = value_lookup(lookup, b[i].tree);
    values_made = true;
  }
  WordScope local(r);
  return refill_from(*this, local.r, lookup);
}

// Goes through the trees directly, so it neither needs nor touches the value lookups.
base::Result<void> Bundles::refill_plain(BitReader& r, const CodeLookup& lookup) { return refill_from(*this, r, lookup); }

}  // namespace reel
