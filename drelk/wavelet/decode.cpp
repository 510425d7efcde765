#include "drelk/wavelet/decode.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drelk {

int wavelet_pixel_bytes(int variant) {
  static constexpr int kBytes[] = {4, 4, 2, 1, 1};
  return variant >= 0 && variant < 5 ? kBytes[variant] : 0;
}

int wavelet_coded_channels(int variant) {
  static constexpr int kChannels[] = {4, 3, 2, 1, 1};
  return variant >= 0 && variant < 5 ? kChannels[variant] : 0;
}

int wavelet_level_count(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t m = std::max(width, height);
  return m == 0 ? 0 : std::bit_width(m);
}

namespace {

// Fewest bits one 2x2 block can take (shortest codes of each table), used to
// refuse sizes the body cannot back before anything is allocated.
int min_block_bits(int variant) {
  constexpr int t1 = 3, t2 = 2, t3 = 1;
  switch (variant) {
    case 0: return (1 + 3 * t1) + 2 * (1 + 3 * t2) + (1 + 3 * t3);
    case 1: return (1 + 3 * t1) + 2 * (1 + 3 * t2);
    case 2: return (1 + 3 * t1) + (1 + 3 * t3);
    default: return 1 + 3 * t3;
  }
}

bool is_raw_level(std::uint32_t width, std::uint32_t height, int k) {
  return (width >> k) < 2 || (height >> k) < 2;
}

// One code table with its escape form.
struct SymbolCode {
  const WaveletLookupTable* table;
  int escape_bits;
  int bias;
};

// The bit cursor of the coded levels. The checked reads behave as
// WaveletBitReader does (zeros seen past the end, failing when a read would
// consume past the last bit); the unchecked reads (RegisterBits) start from
// its position and may only run before `fast_end`.
class Bits {
 public:
  Bits(std::span<const std::uint8_t> data, std::size_t start_byte)
      : data_(data.data()), bytes_(data.size()), size_(data.size() * 8), pos_(start_byte * 8) {
    // Unchecked loads read eight bytes from the current one.
    fast_end_ = bytes_ >= 8 ? (bytes_ - 8) * 8 : 0;
  }

  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  std::size_t fast_end() const { return fast_end_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size_bytes() const { return bytes_; }

  bool bit(std::uint32_t& out) {
    if (pos_ + 1 > size_) return false;
    out = fast_bit_checked();
    return true;
  }
  bool symbol(const SymbolCode& c, std::int32_t& out) {
    const WaveletLookupEntry e = (*c.table)[peek24() & 0xFFFu];
    if (pos_ + e.length > size_) return false;
    pos_ += e.length;
    if (e.value != kWaveletEscape) {
      out = e.value;
      return true;
    }
    if (pos_ + static_cast<std::size_t>(c.escape_bits) > size_) return false;
    const auto raw = static_cast<std::int32_t>(peek24() & ((1u << c.escape_bits) - 1u));
    pos_ += static_cast<std::size_t>(c.escape_bits);
    out = raw - c.bias;
    return true;
  }

 private:
  std::uint32_t fast_bit_checked() {
    const std::uint32_t b = (data_[pos_ >> 3] >> (pos_ & 7)) & 1u;
    ++pos_;
    return b;
  }
  std::uint32_t peek24() const {
    const std::size_t byte = pos_ / 8;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 3; ++i)
      if (byte + i < bytes_) v |= std::uint32_t{data_[byte + i]} << (8 * i);
    return v >> (pos_ % 8);
  }

  const std::uint8_t* data_;
  std::size_t bytes_;
  std::size_t size_;
  std::size_t pos_;
  std::size_t fast_end_;
};

// The most bits one symbol of a table can take: its longest entry, plus the
// raw bits when that entry is the escape.
std::size_t most_symbol_bits(const SymbolCode& c) {
  std::size_t most = 0;
  for (const WaveletLookupEntry& e : *c.table)
    most = std::max<std::size_t>(most, e.length + (e.value == kWaveletEscape ? c.escape_bits : 0));
  return most;
}

// A lookup table packed into 16-bit entries: the bits the symbol takes in the
// low six bits (escape bits included), above them the value plus the
// table's escape bias, which is never 0, and 0 for the escape. All three
// tables stay in the first-level cache, and the shift after a lookup is the
// entry itself (a 64-bit shift only sees its low six bits), so a symbol
// costs a mask, a load and a shift on the reading chain. Values read
// through it carry the bias, as an escape's raw bits do; the block writer
// takes it off four lanes at a time.
using PackedTable = std::array<std::uint16_t, kWaveletLookupSize>;
constexpr std::int32_t kPackedMost = 1023;  // the largest biased value the entries hold

// The escape forms the unchecked reads are built for: the escape code's own
// bits, then its raw bits and bias. A table whose escape differs is read
// by the checked reads only.
struct EscapeForm {
  std::uint32_t code_length, raw_bits;
  std::int32_t bias;
};
constexpr EscapeForm kFirstEscape{6, kFirstChannelEscapeBits, kFirstChannelEscapeBias};
constexpr EscapeForm kDifferenceEscape{7, kDifferenceEscapeBits, kDifferenceEscapeBias};
constexpr EscapeForm kLastEscape{4, kLastChannelEscapeBits, kLastChannelEscapeBias};

struct PackedCode {
  PackedTable table{};
  bool usable = true;  // every value and length fits the packed form
};

PackedCode pack(const SymbolCode& c, const EscapeForm& form) {
  PackedCode out;
  if (static_cast<std::uint32_t>(c.escape_bits) != form.raw_bits || c.bias != form.bias) out.usable = false;
  for (std::size_t i = 0; i < kWaveletLookupSize; ++i) {
    const WaveletLookupEntry& e = (*c.table)[i];
    const bool escape = e.value == kWaveletEscape;
    const std::int32_t v = escape ? 0 : e.value + form.bias;
    const std::uint32_t taken = e.length + (escape ? static_cast<std::uint32_t>(c.escape_bits) : 0);
    if (taken > 63 || v < 0 || v > kPackedMost || (!escape && v == 0)) out.usable = false;
    if (escape && e.length != form.code_length) out.usable = false;
    out.table[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) << 6 | taken);
  }
  return out;
}

// Two short codes read in one lookup: indexed by the ten bits after a
// group's sign bit; an entry holds both codes' bits (low six bits), bit 6
// set, and the two values as bytes 2 and 3. 0 where the first two codes do
// not both lie in those ten bits, either is the escape, or a value needs
// more than a byte.
constexpr int kPairBits = 10;
using PairTable = std::array<std::uint32_t, std::size_t{1} << kPairBits>;

PairTable pair_table(const SymbolCode& c) {
  PairTable out{};
  for (std::uint32_t i = 0; i < out.size(); ++i) {
    // Bits past the ten read as zero; a code inside them does not depend on them.
    const WaveletLookupEntry& a = (*c.table)[i & 0xFFFu];
    if (a.length == 0 || a.value == kWaveletEscape || a.length > kPairBits || a.value < -128 || a.value > 127) continue;
    const WaveletLookupEntry& b = (*c.table)[(i >> a.length) & 0xFFFu];
    if (b.length == 0 || b.value == kWaveletEscape || a.length + b.length > kPairBits || b.value < -128 ||
        b.value > 127)
      continue;
    out[i] = (std::uint32_t{a.length} + b.length) | 64u | std::uint32_t{static_cast<std::uint8_t>(a.value)} << 16 |
             std::uint32_t{static_cast<std::uint8_t>(b.value)} << 24;
  }
  return out;
}

// A group's three codes read in one lookup: indexed by the kTripleBits bits
// after its sign bit; an entry holds the three codes' bits (low six bits),
// bit 6 set, and the three values as bytes 1 to 3. 0 where the three codes do
// not all lie in those bits, one is the escape, or a value needs more than a
// byte.
constexpr int kTripleBits = 10;
using TripleTable = std::array<std::uint32_t, std::size_t{1} << kTripleBits>;

TripleTable triple_table(const SymbolCode& c) {
  TripleTable out{};
  for (std::uint32_t i = 0; i < out.size(); ++i) {
    // Bits past the window read as zero; a code inside it does not depend on them.
    std::uint32_t used = 0, entry = 64;
    bool fits = true;
    for (int k = 0; k < 3 && fits; ++k) {
      const WaveletLookupEntry& e = (*c.table)[(i >> used) & 0xFFFu];
      fits = e.length != 0 && e.value != kWaveletEscape && used + e.length <= kTripleBits && e.value >= -128 &&
             e.value <= 127;
      used += e.length;
      entry |= std::uint32_t{static_cast<std::uint8_t>(e.value)} << (8 * (k + 1));
    }
    if (fits) out[i] = entry | used;
  }
  return out;
}

// A lookup table for the refinement runs, where only a value's low byte
// counts (each is added to a byte): an entry holds the bits the symbol takes
// in its low byte and the value's low byte above. An escape whose code leaves
// eight of its raw bits inside the twelve looked up has its value in the
// entry too, so these reads need no raw bits at all.
using ByteTable = std::array<std::uint16_t, kWaveletLookupSize>;

struct ByteCode {
  ByteTable table{};
  bool usable = true;  // every escape's value and every length fits the entry
};

ByteCode byte_table(const SymbolCode& c) {
  ByteCode out;
  for (std::uint32_t i = 0; i < kWaveletLookupSize; ++i) {
    const WaveletLookupEntry& e = (*c.table)[i];
    std::uint32_t taken = e.length, value = static_cast<std::uint32_t>(e.value);
    if (e.value == kWaveletEscape) {
      // The raw value's low byte, from the bits after the escape's code.
      if (e.length + 8 > 12) out.usable = false;
      taken += static_cast<std::uint32_t>(c.escape_bits);
      value = ((i >> e.length) & 0xFFu) - static_cast<std::uint32_t>(c.bias);
    }
    if (taken > 63) out.usable = false;
    out.table[i] = static_cast<std::uint16_t>(taken | (value & 0xFFu) << 8);
  }
  return out;
}

struct Codes {
  SymbolCode first, difference, last;
  std::size_t most_first, most_difference, most_last;
  PackedCode packed_first, packed_difference, packed_last;
  PairTable pair_first, pair_difference, pair_last;
  TripleTable triple_first, triple_difference, triple_last;
  ByteCode byte_last;
};

// x shifted left by the low six bits of n, as the processor's shifts take
// their count; written out so the mask is not worked out on the way.
template <bool kBmi>
[[gnu::always_inline]] inline std::uint64_t shift_left(std::uint64_t x, std::uint64_t n) {
#if defined(__x86_64__)
  if constexpr (kBmi) {
    std::uint64_t out;
    asm("shlxq %[n], %[x], %[out]" : [out] "=r"(out) : [x] "r"(x), [n] "r"(n));
    return out;
  } else {
    asm("shlq %%cl, %[x]" : [x] "+r"(x) : "c"(n) : "cc");
    return x;
  }
#else
  return x << (n & 63);
#endif
}

// Unchecked reads from a 64-bit buffer refilled from the body without
// branches (the load's address does not wait on the symbols before it);
// only used while every byte a refill can touch is known to be there.
// `count` holds the valid bits modulo 64 only: a symbol subtracts its whole
// table entry, which is its length modulo 64.
// kBmi: the processor has BMI1 and BMI2 (the reads are then compiled in the
// BMI2 pass below), so a raw field is taken with one bit-field extract.
template <bool kBmi>
struct RegisterBits {
  const std::uint8_t* data;
  const std::uint8_t* next;  // the byte the next refill loads from
  std::uint64_t buf = 0;
  std::uint64_t count = 0;

  RegisterBits() : data(nullptr), next(nullptr) {}
  RegisterBits(const std::uint8_t* d, std::size_t pos) : data(d), next(d + (pos >> 3)) {
    refill();
    const auto skip = static_cast<std::uint32_t>(pos & 7);
    buf >>= skip;
    count -= skip;
  }
  std::size_t pos() const { return static_cast<std::size_t>(next - data) * 8 - (count & 63); }
  // Leaves 56 to 63 valid bits.
  [[gnu::always_inline]] void refill() {
    const std::uint64_t valid = count & 63;
    std::uint64_t v;
    std::memcpy(&v, next, 8);
    // The shift takes the count itself, keeping the mask off the reading chain.
    buf |= shift_left<kBmi>(v, count);
    next += (63 - valid) >> 3;
    count = valid | 56;
  }
  // One symbol; the buffer must hold the longest one (the caller refills).
  // An escape's raw bits follow its code.
  template <const EscapeForm& E>
  [[gnu::always_inline]] std::int32_t symbol(const PackedTable& table) {
    const std::int64_t p = table[buf & 0xFFFu];
    return take<E>(p, buf);
  }
  // One symbol's low byte, from a refinement run's table.
  [[gnu::always_inline]] std::uint32_t byte_symbol(const ByteTable& table) {
    const std::uint64_t e = table[buf & 0xFFFu];
    buf >>= e & 63;
    count -= e;
    return static_cast<std::uint32_t>(e >> 8);
  }
  // A sign bit and the symbol after it. The table index skips the sign bit
  // without a shift on the reading chain: bits 1 to 12 masked in place are
  // the byte offset of a 16-bit entry.
  template <const EscapeForm& E>
  [[gnu::always_inline]] std::int32_t signed_symbol(const PackedTable& table, std::int32_t& sign) {
    static_assert(sizeof(table[0]) == 2);
    std::uint16_t p;
    std::memcpy(&p, reinterpret_cast<const char*>(table.data()) + (buf & 0x1FFEu), 2);
    sign = static_cast<std::int32_t>(buf);  // only bit 0 counts
    buf >>= 1;
    count -= 1;
    return take<E>(p, buf);
  }

  // A sign bit and the two symbols after it, in one lookup when both are
  // short (as the pair table says), else one at a time. False for the
  // latter, so the caller can count how often pairs serve.
  template <const EscapeForm& E>
  [[gnu::always_inline]] bool signed_pair(const PairTable& pairs, const PackedTable& table, std::int32_t& sign,
                                          std::int32_t& v0, std::int32_t& v1) {
    static_assert(sizeof(pairs[0]) == 4);
    std::uint32_t e;
    // Bits 1 to 10 masked in place, doubled, are the byte offset of a 4-byte entry.
    std::memcpy(&e, reinterpret_cast<const char*>(pairs.data()) + (buf & 0x7FEu) * 2, 4);
    if (__builtin_expect(e != 0, 1)) {
      sign = static_cast<std::int32_t>(buf);  // only bit 0 counts
      buf = (buf >> 1) >> (e & 63u);
      count -= 1 + std::uint64_t{e};
      v0 = static_cast<std::int8_t>(e >> 16) + E.bias;
      v1 = static_cast<std::int8_t>(e >> 24) + E.bias;
      return true;
    }
    v0 = signed_symbol<E>(table, sign);
    v1 = symbol<E>(table);
    return false;
  }

  // A sign bit and the three symbols after it, in one lookup when all three
  // are short (as the triple table says), else one at a time. False for the
  // latter.
  template <const EscapeForm& E>
  [[gnu::always_inline]] bool signed_triple(const TripleTable& triples, const PackedTable& table, std::int32_t& sign,
                                            std::int32_t (&v)[3]) {
    static_assert(sizeof(triples[0]) == 4);
    constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << (kTripleBits + 1)) - 2;
    std::uint32_t e;
    // Bits 1 to kTripleBits masked in place, doubled, are the byte offset of a 4-byte entry.
    std::memcpy(&e, reinterpret_cast<const char*>(triples.data()) + (buf & kIndexMask) * 2, 4);
    if (__builtin_expect(e != 0, 1)) {
      sign = static_cast<std::int32_t>(buf);  // only bit 0 counts
      buf = (buf >> 1) >> (e & 63u);
      count -= 1 + std::uint64_t{e};
      v[0] = static_cast<std::int8_t>(e >> 8) + E.bias;
      v[1] = static_cast<std::int8_t>(e >> 16) + E.bias;
      v[2] = static_cast<std::int8_t>(e >> 24) + E.bias;
      return true;
    }
    v[0] = signed_symbol<E>(table, sign);
    v[1] = symbol<E>(table);
    v[2] = symbol<E>(table);
    return false;
  }

 private:
  // Without a branch: noisy pictures escape often and unpredictably, so the
  // raw value is worked out for every symbol and taken in place of the
  // table's value where the entry is the escape.
  template <const EscapeForm& E>
  [[gnu::always_inline]] std::int32_t take(std::int64_t p, std::uint64_t from) {
    buf = from >> (p & 63);
    count -= static_cast<std::uint64_t>(p);
    std::uint64_t raw;
#if defined(__x86_64__)
    if constexpr (kBmi) {
      // One bit-field extract in place of a shift and a mask.
      asm("bextrq %[ctl], %[from], %[raw]"
          : [raw] "=r"(raw)
          : [ctl] "r"(std::uint64_t{E.code_length | E.raw_bits << 8}), [from] "r"(from));
    } else
#endif
    {
      raw = (from >> E.code_length) & ((1u << E.raw_bits) - 1u);
    }
    std::uint64_t v = static_cast<std::uint64_t>(p);
#if defined(__x86_64__)
    // The shift sets the zero flag for the escape, whose value field is 0;
    // a conditional move, as escapes come at random.
    asm("shrq $6, %[v]\n\tcmovzq %[raw], %[v]" : [v] "+r"(v) : [raw] "r"(raw) : "cc");
#else
    v = (v >> 6) != 0 ? v >> 6 : raw;
#endif
    return static_cast<std::int32_t>(v);
  }
};

const Codes& codes() {
  static const Codes c = [] {
    const WaveletCodeTables& t = wavelet_code_tables();
    Codes out{{&t.first_channel, kFirstChannelEscapeBits, kFirstChannelEscapeBias},
              {&t.difference, kDifferenceEscapeBits, kDifferenceEscapeBias},
              {&t.last_channel, kLastChannelEscapeBits, kLastChannelEscapeBias},
              0, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    out.most_first = most_symbol_bits(out.first);
    out.most_difference = most_symbol_bits(out.difference);
    out.most_last = most_symbol_bits(out.last);
    out.packed_first = pack(out.first, kFirstEscape);
    out.packed_difference = pack(out.difference, kDifferenceEscape);
    out.packed_last = pack(out.last, kLastEscape);
    out.pair_first = pair_table(out.first);
    out.pair_difference = pair_table(out.difference);
    out.pair_last = pair_table(out.last);
    out.triple_first = triple_table(out.first);
    out.triple_difference = triple_table(out.difference);
    out.triple_last = triple_table(out.last);
    out.byte_last = byte_table(out.last);
    return out;
  }();
  return c;
}

// The most bits one 2x2 block of a variant can take.
std::size_t most_block_bits(int variant, const Codes& c) {
  switch (variant) {
    case 0: return (1 + 3 * c.most_first) + 2 * (1 + 3 * c.most_difference) + (1 + 3 * c.most_last);
    case 1: return (1 + 3 * c.most_first) + 2 * (1 + 3 * c.most_difference);
    case 2: return (1 + 3 * c.most_first) + (1 + 3 * c.most_last);
    default: return 1 + 3 * c.most_last;
  }
}

// One refill of the register buffer must hold a sign bit and three symbols.
constexpr std::size_t kMostUncheckedGroupBits = 56;

// Levels are decoded straight into RGBA. Coded channel ch of a variant lies
// at byte kChannelByte[V][ch] of its pixel (colour is stored blue first; a
// grey value is also copied to green and blue when the pixel is written).
constexpr int kChannelByte[5][4] = {{2, 1, 0, 3}, {2, 1, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}};

// The RGBA word of a pixel from its coded channel values.
template <int V>
std::uint32_t pixel_word(std::uint32_t c0, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3) {
  if constexpr (V == 0) return c2 | c1 << 8 | c0 << 16 | c3 << 24;
  if constexpr (V == 1) return c2 | c1 << 8 | c0 << 16 | 0xFF000000u;
  if constexpr (V == 2) return c0 * 0x010101u | c1 << 24;
  if constexpr (V == 3) return c0 * 0x010101u | 0xFF000000u;
  return 0x00FFFFFFu | c0 << 24;
}

// A block's four pixels are worked out four channels at a time in one
// 64-bit word: 16-bit lanes, lane i for byte i of an RGBA pixel. Each lane
// holds kLaneBias + 2 * low +- p +- q +- r (+ 2 * correction for the
// top-left pixel); with the table values bounded as they are (magnitudes at
// most 256, differences 513, so sums under 2,400) every lane stays in 0 to
// 65535, so whole-word adds and subtracts are exact lane by lane. Halving
// the word and keeping each lane's low byte gives what wavelet_unpack_block
// writes, as kLaneBias / 2 is a multiple of 256.
constexpr std::uint64_t kLaneBias = 4096 * 0x0001000100010001ull;
constexpr std::uint64_t kLaneLowBytes = 0x00FF00FF00FF00FFull;

// The lanes coded channel ch of variant V lands in (a grey value in three).
constexpr std::uint64_t kChannelLanes[5][4] = {
    {1ull << 32, 1ull << 16, 1ull, 1ull << 48},
    {1ull << 32, 1ull << 16, 1ull, 0},
    {0x0000000100010001ull, 1ull << 48, 0, 0},
    {0x0000000100010001ull, 0, 0, 0},
    {1ull << 48, 0, 0, 0},
};
// The bytes every pixel of a variant has without coding them.
constexpr std::uint32_t kFixedBytes[5] = {0, 0xFF000000u, 0, 0xFF000000u, 0x00FFFFFFu};

// The escape bias each coded channel's values carry when read (first
// channel, two differences, last channel; 0 for lanes not coded).
constexpr std::int32_t kLaneBias32[5][4] = {
    {kFirstChannelEscapeBias, kDifferenceEscapeBias, kDifferenceEscapeBias, kLastChannelEscapeBias},
    {kFirstChannelEscapeBias, kDifferenceEscapeBias, kDifferenceEscapeBias, 0},
    {kFirstChannelEscapeBias, kLastChannelEscapeBias, 0, 0},
    {kLastChannelEscapeBias, 0, 0, 0},
    {kLastChannelEscapeBias, 0, 0, 0},
};

template <int V, int ch>
[[gnu::always_inline]] inline std::uint64_t spread_one(std::int32_t v) {
  if constexpr (kChannelLanes[V][ch] == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) * kChannelLanes[V][ch];
}
template <int V>
[[gnu::always_inline]] inline std::uint64_t spread(const std::int32_t (&v)[4]) {
  return spread_one<V, 0>(v[0]) + spread_one<V, 1>(v[1]) + spread_one<V, 2>(v[2]) + spread_one<V, 3>(v[3]);
}

// One pixel's RGBA word from its lanes.
template <int V>
[[gnu::always_inline]] inline std::uint64_t lanes_to_word(std::uint64_t x) {
  const std::uint64_t w = (x >> 1) & kLaneLowBytes;
  const std::uint64_t b = w | w >> 8;
  return ((b & 0xFFFFu) | ((b >> 16) & 0xFFFF0000u)) | kFixedBytes[V];
}

#if defined(__SSE2__)
// A pshufd selector taking lane sel[i] into lane i.
constexpr int shuffle_of(const int (&sel)[4]) { return sel[0] | sel[1] << 2 | sel[2] << 4 | sel[3] << 6; }
// The coded channel each RGBA byte shows (a fixed byte takes the first
// channel; what lands there is replaced).
constexpr int kLaneChannel[5][4] = {{2, 1, 0, 3}, {2, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// Writes a block's four pixels from each coded channel's low value, correction
// bit (bit 0 of s) and three differences (for variants 0 and 1, the middle
// channels' as read: differences from the first channel's): the channels
// side by side in 32-bit lanes, lane b for RGBA byte b. Half a lane's
// differences plus the low value is what wavelet_unpack_block writes
// (floor((2 * low + d) / 2) is low + floor(d / 2)), so the lower pixel is
// added bytewise at the end; the sums stay far inside 16 bits, so the
// saturating pack is exact and the mask keeps each value's low byte, as the
// byte stores of wavelet_unpack_block do.
template <int V>
[[gnu::always_inline]] inline void write_block(const std::uint8_t* l, const std::int32_t (&s)[4],
                                               const std::int32_t (&p)[4], const std::int32_t (&q)[4],
                                               const std::int32_t (&r)[4], std::uint8_t* o, std::size_t row) {
  constexpr const int* lane = kLaneChannel[V];
  auto in_lanes = [](const std::int32_t (&x)[4]) __attribute__((always_inline)) {
    if constexpr (V == 2) {
      // Two values, spread by one shuffle.
      constexpr int spread = shuffle_of({0, 0, 0, 1});
      return _mm_shuffle_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(x[0]), _mm_cvtsi32_si128(x[1])), spread);
    } else if constexpr (V >= 3) {
      return _mm_set1_epi32(x[0]);
    } else {
      return _mm_set_epi32(x[lane[3]], x[lane[2]], x[lane[1]], x[lane[0]]);
    }
  };
  __m128i vp = in_lanes(p), vq = in_lanes(q), vr = in_lanes(r);
  const __m128i vs = _mm_and_si128(in_lanes(s), _mm_set1_epi32(1));
  // Values come with their tables' escape biases.
  const __m128i bias = _mm_set_epi32(kLaneBias32[V][lane[3]], kLaneBias32[V][lane[2]], kLaneBias32[V][lane[1]],
                                     kLaneBias32[V][lane[0]]);
  vp = _mm_sub_epi32(vp, bias), vq = _mm_sub_epi32(vq, bias), vr = _mm_sub_epi32(vr, bias);
  if constexpr (V <= 1) {
    // The middle channels (bytes 0 and 1) are coded as differences from the
    // first (byte 2). Named constants: the shuffle takes an immediate, which
    // an unoptimised build only sees through a constant variable.
    constexpr int first = shuffle_of({2, 2, 2, 2});
    const __m128i middle = _mm_set_epi32(0, 0, -1, -1);
    vp = _mm_add_epi32(vp, _mm_and_si128(_mm_shuffle_epi32(vp, first), middle));
    vq = _mm_add_epi32(vq, _mm_and_si128(_mm_shuffle_epi32(vq, first), middle));
    vr = _mm_add_epi32(vr, _mm_and_si128(_mm_shuffle_epi32(vr, first), middle));
  }
  const __m128i u = _mm_add_epi32(vq, vr), v = _mm_sub_epi32(vq, vr), w = _mm_sub_epi32(vr, vq);
  const __m128i o0 = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(vp, u), 1), vs);
  const __m128i o1 = _mm_srai_epi32(_mm_sub_epi32(vp, u), 1);
  const __m128i o2 = _mm_srai_epi32(_mm_sub_epi32(v, vp), 1);
  const __m128i o3 = _mm_srai_epi32(_mm_sub_epi32(w, vp), 1);
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  const __m128i top = _mm_and_si128(_mm_packs_epi32(o0, o1), low_byte);
  const __m128i bottom = _mm_and_si128(_mm_packs_epi32(o2, o3), low_byte);
  // The lower pixel as stored serves where each coded channel has its own
  // byte (what lands in a fixed byte is replaced); a grey value is spread
  // over three bytes.
  constexpr const int* at = kChannelByte[V];
  std::uint32_t word;
  if constexpr (V == 2 || V == 3)
    word = pixel_word<V>(l[at[0]], l[at[1]], l[at[2]], l[at[3]]);
  else
    std::memcpy(&word, l, 4);
  __m128i px = _mm_add_epi8(_mm_packus_epi16(top, bottom), _mm_set1_epi32(static_cast<int>(word)));
  if constexpr (kFixedBytes[V] != 0) px = _mm_or_si128(px, _mm_set1_epi32(static_cast<int>(kFixedBytes[V])));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), px);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o + row), _mm_unpackhi_epi64(px, px));
}
#else
// Writes a block's four pixels from each coded channel's low value, correction
// bit (bit 0 of s) and three differences (for variants 0 and 1, the middle
// channels' as read: differences from the first channel's).
template <int V>
[[gnu::always_inline]] inline void write_block(const std::uint8_t* l, const std::int32_t (&sign)[4],
                                               const std::int32_t (&pd)[4], const std::int32_t (&qd)[4],
                                               const std::int32_t (&rd)[4], std::uint8_t* o, std::size_t row) {
  const std::int32_t s[4] = {sign[0] & 1, sign[1] & 1, sign[2] & 1, sign[3] & 1};
  auto whole = [](const std::int32_t (&biased)[4]) {
    std::int32_t d[4];
    for (int i = 0; i < 4; ++i) d[i] = biased[i] - kLaneBias32[V][i];
    const std::int32_t m = V <= 1 ? d[0] : 0;
    return std::array<std::int32_t, 4>{d[0], d[1] + m, d[2] + m, d[3]};
  };
  const auto pa = whole(pd), qa = whole(qd), ra = whole(rd);
  const std::int32_t p[4] = {pa[0], pa[1], pa[2], pa[3]}, q[4] = {qa[0], qa[1], qa[2], qa[3]};
  const std::int32_t r[4] = {ra[0], ra[1], ra[2], ra[3]};
  const std::int32_t low[4] = {l[kChannelByte[V][0]], l[kChannelByte[V][1]], l[kChannelByte[V][2]],
                               l[kChannelByte[V][3]]};
  const std::uint64_t a = kLaneBias + 2 * spread<V>(low);
  const std::uint64_t pp = spread<V>(p), qq = spread<V>(q), rr = spread<V>(r);
  const std::uint64_t t1 = a + pp, t2 = a - pp, u = qq + rr, v = qq - rr;
  const std::uint64_t top = lanes_to_word<V>(t1 + u + 2 * spread<V>(s)) | lanes_to_word<V>(t1 - u) << 32;
  const std::uint64_t bottom = lanes_to_word<V>(t2 + v) | lanes_to_word<V>(t2 - v) << 32;
  std::memcpy(o, &top, 8);
  std::memcpy(o + row, &bottom, 8);
}
#endif

// Readers for decode_block: the register buffer with no end checks, or the
// checked cursor near the body's end. A group is a sign bit and three
// symbols of one table; each read returns false when the stream ends inside it.
enum class Table { First, Difference, Last };

// How a fast reader takes a group's three symbols of one table: one at a
// time, the first two in one lookup where they are short, or all three in one
// lookup where they are short.
enum class Lookups : std::uint8_t { Single, Pairs, Triples };

// Each table's way of reading stays fixed for a row, so its branch is
// predicted; `misses` counts, per table, the groups where the wide lookup did
// not serve.
template <bool kBmi>
struct FastReader {
  RegisterBits<kBmi>& bits;
  const Codes& c;
  const Lookups (&lookups)[3];
  std::uint32_t misses[3] = {0, 0, 0};
  template <Table T>
  [[gnu::always_inline]] bool group(std::int32_t& s, std::int32_t (&v)[3]) {
    bits.refill();
    if constexpr (T == Table::First)
      read<kFirstEscape, 0>(c.triple_first, c.pair_first, c.packed_first.table, s, v);
    if constexpr (T == Table::Difference)
      read<kDifferenceEscape, 1>(c.triple_difference, c.pair_difference, c.packed_difference.table, s, v);
    if constexpr (T == Table::Last) read<kLastEscape, 2>(c.triple_last, c.pair_last, c.packed_last.table, s, v);
    return true;
  }
  template <const EscapeForm& E, int t>
  [[gnu::always_inline]] void read(const TripleTable& triples, const PairTable& pairs, const PackedTable& table,
                                   std::int32_t& s, std::int32_t (&v)[3]) {
    if (lookups[t] == Lookups::Triples) {
      misses[t] += bits.template signed_triple<E>(triples, table, s, v) ? 0 : 1;
      return;
    }
    if (lookups[t] == Lookups::Pairs) {
      misses[t] += bits.template signed_pair<E>(pairs, table, s, v[0], v[1]) ? 0 : 1;
    } else {
      v[0] = bits.template signed_symbol<E>(table, s);
      v[1] = bits.template symbol<E>(table);
    }
    v[2] = bits.template symbol<E>(table);
  }
};
struct CheckedReader {
  Bits& bits;
  const Codes& c;
  template <Table T>
  bool group(std::int32_t& s, std::int32_t (&v)[3]) {
    const SymbolCode& code = T == Table::First ? c.first : T == Table::Difference ? c.difference : c.last;
    std::uint32_t b = 0;
    if (!bits.bit(b)) return false;
    s = static_cast<std::int32_t>(b);
    if (!bits.symbol(code, v[0]) || !bits.symbol(code, v[1]) || !bits.symbol(code, v[2])) return false;
    // As the fast reads give them: with the table's escape bias.
    for (std::int32_t& x : v) x += code.bias;
    return true;
  }
};

// One 2x2 block of variant V: the first channel's differences, the two
// middle channels' differences against them, then the last channel; `l` is
// the lower level's RGBA pixel, `o` the block's top-left RGBA pixel. Writes
// nothing and returns false when the stream ends inside the block.
template <int V, class Reader>
[[gnu::always_inline]] inline bool decode_block(Reader& rd, const std::uint8_t* l, std::uint8_t* o, std::size_t row) {
  std::int32_t sign[4] = {0, 0, 0, 0}, p[4] = {0, 0, 0, 0}, q[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
  std::int32_t a[3] = {0, 0, 0};
  if constexpr (V <= 2) {
    if (!rd.template group<Table::First>(sign[0], a)) return false;
    p[0] = a[0], q[0] = a[1], r[0] = a[2];
  }
  if constexpr (V <= 1) {
    auto middle = [&](int k) __attribute__((always_inline)) {
      std::int32_t d[3];
      if (!rd.template group<Table::Difference>(sign[k], d)) return false;
      p[k] = d[0], q[k] = d[1], r[k] = d[2];
      return true;
    };
    if (!middle(1) || !middle(2)) return false;
  }
  if constexpr (V != 1) {
    constexpr int k = V == 0 ? 3 : V == 2 ? 1 : 0;
    std::int32_t e[3];
    if (!rd.template group<Table::Last>(sign[k], e)) return false;
    p[k] = e[0], q[k] = e[1], r[k] = e[2];
  }
  write_block<V>(l, sign, p, q, r, o, row);
  return true;
}

// Each table's way of reading a group, kept for a row at a time so its
// branch is predicted: the widest lookup that served well lately; a narrower
// one is held for a few rows after the wider one missed often, then the
// widest is tried again.
struct LookupChoice {
  static constexpr std::uint32_t kPairRows = 16, kFewestSingleRows = 8, kMostSingleRows = 256;
  Lookups lookups[3] = {Lookups::Triples, Lookups::Triples, Lookups::Triples};
  std::uint32_t hold_rows[3] = {0, 0, 0};
  std::uint32_t single_rows[3] = {kFewestSingleRows, kFewestSingleRows, kFewestSingleRows};

  void begin_row() {
    for (int t = 0; t < 3; ++t) {
      if (hold_rows[t] > 0)
        --hold_rows[t];
      else
        lookups[t] = Lookups::Triples;
    }
  }
  // `groups[t]` groups of table t were read, `misses[t]` of them one symbol at a time.
  void end_row(const std::uint32_t (&misses)[3], const std::uint32_t (&groups)[3]) {
    for (int t = 0; t < 3; ++t) {
      if (lookups[t] == Lookups::Single) continue;
      if (misses[t] * 8 > groups[t]) {
        if (lookups[t] == Lookups::Triples) {
          lookups[t] = Lookups::Pairs;
          hold_rows[t] = kPairRows;
        } else {
          // Every failed try of the wide lookups doubles the rows read one
          // symbol at a time before the next try.
          lookups[t] = Lookups::Single;
          hold_rows[t] = single_rows[t];
          single_rows[t] = std::min(2 * single_rows[t], kMostSingleRows);
        }
      } else {
        single_rows[t] = kFewestSingleRows;
      }
    }
  }
};

// Blocks decoded ahead by a second reader that started at a guessed bit
// position: for each, where it began and its four pixels less the lower
// pixel (bytewise, as the pixels wrap; for a refinement run, a pixel's four
// byte additions), so they can be placed once the first reader shows which
// block that position starts.
struct Trail {
  std::unique_ptr<std::size_t[]> starts;  // one more than the records: the end of the last
  std::unique_ptr<std::uint8_t[]> deltas;
  std::size_t capacity = 0;  // records

  void reserve(std::size_t records) {
    if (records <= capacity) return;
    starts = std::make_unique_for_overwrite<std::size_t[]>(records + 1);
    deltas = std::make_unique_for_overwrite<std::uint8_t[]>(records * 16);
    capacity = records;
  }
};

// A level with fewer blocks is read by one reader.
constexpr std::size_t kSplitBlocks = 256;

// A block's four pixels from its lower pixel `l` and its trail record.
template <int V>
[[gnu::always_inline]] inline void place_block(const std::uint8_t* l, const std::uint8_t* delta, std::uint8_t* o,
                                               std::size_t row) {
  constexpr const int* at = kChannelByte[V];
  const std::uint32_t word = pixel_word<V>(l[at[0]], l[at[1]], l[at[2]], l[at[3]]);
#if defined(__SSE2__)
  // Bytewise sums, then the fixed bytes.
  __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta));
  px = _mm_add_epi8(px, _mm_set1_epi32(static_cast<int>(word)));
  if constexpr (kFixedBytes[V] != 0) px = _mm_or_si128(px, _mm_set1_epi32(static_cast<int>(kFixedBytes[V])));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), px);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o + row), _mm_unpackhi_epi64(px, px));
#else
  const std::uint64_t two = std::uint64_t{word} * 0x0000000100000001ull;
  std::uint64_t top, bottom;
  std::memcpy(&top, delta, 8);
  std::memcpy(&bottom, delta + 8, 8);
  // Bytewise sums without carries between bytes, then the fixed bytes.
  auto add = [](std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    return ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
  };
  constexpr std::uint64_t fixed = std::uint64_t{kFixedBytes[V]} * 0x0000000100000001ull;
  top = add(two, top) | fixed;
  bottom = add(two, bottom) | fixed;
  std::memcpy(o, &top, 8);
  std::memcpy(o + row, &bottom, 8);
#endif
}

// Every block of one coded level from its (refined) lower level: unchecked
// while a whole block's bits are known to be in the body, checked near its
// end. A large level is read by two readers at once, the second starting at
// `guess` (a bit position near where the level's second half should begin,
// 0 for none); it keeps a trail of the blocks it read, and once the first
// reader stands where one of them began, the rest of that trail is placed
// without reading it again. The guess only decides how much is read twice,
// never what is decoded.
template <int V, bool kBmi>
[[gnu::always_inline]] inline bool decode_level(Bits& bits, const Codes& c, bool fast, const std::uint8_t* low,
                                                std::uint8_t* level, std::uint32_t w, std::uint32_t h,
                                                std::size_t block_bits, std::size_t guess, Trail& trail) {
  const std::size_t row = std::size_t{w} * 4;
  const std::uint32_t bw = w / 2;  // blocks in a row, and pixels in a lower row
  const std::size_t n = std::size_t{bw} * (h / 2);
  // A refill reads eight bytes from at most eight past the current one;
  // fast_end keeps every read of a whole block inside the body.
  const std::size_t fast_end = bits.fast_end() > block_bits + 64 ? bits.fast_end() - block_bits - 64 : 0;
  const bool tables_fast = fast;  // the fast reads' tables serve this body
  fast = fast && bits.pos() <= fast_end;
  CheckedReader checked{bits, c};
  // Groups of each table in one block.
  constexpr std::uint32_t kTableGroups[3] = {V <= 2 ? 1u : 0u, V <= 1 ? 2u : 0u, V != 1 ? 1u : 0u};
  LookupChoice choice;
  // Sides are powers of two: a block's row and column by shift and mask.
  const int bw_shift = std::countr_zero(bw);
  auto out_at = [&](std::size_t m) { return level + (m >> bw_shift) * 2 * row + (m & (bw - 1)) * 8; };
  // Blocks a fast reader at `at` may read before the checked reads take over.
  auto room = [&](std::size_t at) { return at <= fast_end ? (fast_end - at) / block_bits + 1 : 0; };
  std::size_t m = 0;  // the next block

  if (fast && n >= kSplitBlocks && guess > bits.pos() && guess <= fast_end) {
    trail.reserve(n / 2 + n / 8);
    RegisterBits<kBmi> a(bits.data(), bits.pos()), b(bits.data(), guess);
    std::size_t nb = 0;  // trail records
    static constexpr std::uint8_t kZero[4] = {0, 0, 0, 0};
    // Both readers a row at a time, while the first has not reached the
    // guess and the second's row is surely inside the body.
    while (m + bw <= n && a.pos() < guess && room(b.pos()) >= bw && nb + bw <= trail.capacity) {
      choice.begin_row();
      RegisterBits<kBmi> la = a, lb = b;
      FastReader<kBmi> ra{la, c, choice.lookups}, rb{lb, c, choice.lookups};
      const std::uint8_t* l = low + 4 * m;
      std::uint8_t* out = out_at(m);
      std::size_t* starts = trail.starts.get() + nb;
      std::uint8_t* d = trail.deltas.get() + 16 * nb;
      for (std::uint32_t i = 0; i < bw; ++i, l += 4, out += 8, d += 16) {
        decode_block<V>(ra, l, out, row);
        starts[i] = lb.pos();
        decode_block<V>(rb, kZero, d, 8);
      }
      const std::uint32_t misses[3] = {ra.misses[0] + rb.misses[0], ra.misses[1] + rb.misses[1],
                                       ra.misses[2] + rb.misses[2]};
      const std::uint32_t groups[3] = {2 * bw * kTableGroups[0], 2 * bw * kTableGroups[1], 2 * bw * kTableGroups[2]};
      choice.end_row(misses, groups);
      a = la, b = lb;
      m += bw, nb += bw;
    }
    trail.starts[nb] = b.pos();
    // The first reader on, a block at a time, until it stands where a
    // trail record began or has passed them all.
    std::size_t j = 0;
    bool met = false;
    if (nb > 0) {
      FastReader<kBmi> ra{a, c, choice.lookups};
      while (m < n) {
        const std::size_t at = a.pos();
        while (j < nb && trail.starts[j] < at) ++j;
        if (j == nb || at > fast_end) break;
        if (trail.starts[j] == at) {
          met = true;
          break;
        }
        decode_block<V>(ra, low + 4 * m, out_at(m), row);
        ++m;
      }
    }
    if (met) {
      const std::size_t valid = std::min(nb - j, n - m);
      const std::uint8_t* d = trail.deltas.get() + 16 * j;
      for (std::size_t i = 0; i < valid; ++i, ++m, d += 16) place_block<V>(low + 4 * m, d, out_at(m), row);
      bits.set_pos(trail.starts[j + valid]);
    } else {
      bits.set_pos(a.pos());
    }
    fast = bits.pos() <= fast_end;
  }

  // One reader from block m on, a row (or what is left of it) at a time.
  RegisterBits<kBmi> reg = fast ? RegisterBits<kBmi>(bits.data(), bits.pos()) : RegisterBits<kBmi>();
  while (m < n) {
    const std::uint32_t col = static_cast<std::uint32_t>(m & (bw - 1));
    const std::uint32_t in_row = bw - col;
    const std::uint8_t* l = low + 4 * m;
    std::uint8_t* out = out_at(m);
    std::uint32_t x = 0;
    if (fast) {
      // The blocks of this row whose worst case is surely inside the body.
      const auto run = static_cast<std::uint32_t>(std::min<std::size_t>(room(reg.pos()), in_row));
      // A local copy, so the buffer stays in registers across the stores.
      RegisterBits<kBmi> local = reg;
      choice.begin_row();
      FastReader<kBmi> rd{local, c, choice.lookups};
      for (; x < run; ++x, l += 4, out += 8) decode_block<V>(rd, l, out, row);
      const std::uint32_t groups[3] = {run * kTableGroups[0], run * kTableGroups[1], run * kTableGroups[2]};
      choice.end_row(rd.misses, groups);
      reg = local;
      if (x < in_row) {
        bits.set_pos(reg.pos());
        fast = false;
      }
    }
    if (x < in_row) {
      m += x;
      break;
    }
    m += in_row;
  }
  if (fast) {
    bits.set_pos(reg.pos());
    return true;
  }
  if (m == n) return true;
  // The blocks left near the body's end: fast reads from a copy padded with
  // zeros (what the checked reads see past the end), each block then checked
  // to have ended inside the body. One that did not ends the stream inside
  // itself, and the level fails (what it wrote is never used).
  constexpr std::size_t kTailBytes = 512, kPadBytes = 64;
  const std::size_t from = bits.pos() / 8, left = bits.size_bytes() - from;
  if (tables_fast && left <= kTailBytes && block_bits / 8 + 24 <= kPadBytes) {
    std::uint8_t tail[kTailBytes + kPadBytes] = {};
    std::memcpy(tail, bits.data() + from, left);
    RegisterBits<kBmi> t(tail, bits.pos() % 8);
    FastReader<kBmi> rd{t, c, choice.lookups};
    for (; m < n; ++m) {
      decode_block<V>(rd, low + 4 * m, out_at(m), row);
      if (t.pos() > left * 8) return false;
    }
    bits.set_pos(from * 8 + t.pos());
    return true;
  }
  for (; m < n; ++m)
    if (!decode_block<V>(checked, low + 4 * m, out_at(m), row)) return false;
  return true;
}

// Four bytewise sums without carries between the bytes.
[[gnu::always_inline]] inline std::uint32_t add_bytes(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t kHigh = 0x80808080u;
  return ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
}

// The refinement run: one last-table symbol for each coded channel of each
// lower pixel, added to it. Unchecked while a pixel's symbols and a refill
// stay inside the body, checked near its end.
template <int V, bool kBmi>
[[gnu::always_inline]] inline bool refine_level(Bits& bits, const Codes& c, bool fast,
                                                std::vector<std::uint8_t>& refined, std::size_t guess, Trail& trail) {
  constexpr int f = V == 0 ? 4 : V == 1 ? 3 : V == 2 ? 2 : 1;
  constexpr const int* at = kChannelByte[V];
  const std::size_t pixels = refined.size() / 4;
  const std::size_t margin = 4 * c.most_last + 64;
  const std::size_t fast_end = bits.fast_end() > margin ? bits.fast_end() - margin : 0;
  // Pixels a fast reader at `pos` may refine before the checked reads take over.
  auto room = [&](std::size_t pos) { return pos <= fast_end ? (fast_end - pos) / (4 * c.most_last) + 1 : 0; };
  std::size_t px = 0;
  // A long run is read by two readers at once, as decode_level reads a
  // large level: the second from `guess`, keeping a trail of where its
  // pixels began and their four byte additions.
  constexpr std::size_t kChunk = 256;
  if (fast && c.byte_last.usable && pixels >= 2 * kSplitBlocks && guess > bits.pos() && guess <= fast_end) {
    const ByteTable& table = c.byte_last.table;
    trail.reserve(pixels / 2 + pixels / 8);
    RegisterBits<kBmi> a(bits.data(), bits.pos()), b(bits.data(), guess);
    std::size_t nb = 0;
    std::uint8_t* p = refined.data();
    // A pixel's byte additions as one word (0 in the bytes not coded).
    auto additions = [&](RegisterBits<kBmi>& r) __attribute__((always_inline)) {
      r.refill();
      std::uint32_t word = r.byte_symbol(table) << (8 * at[0]);
      if constexpr (f > 1) word |= r.byte_symbol(table) << (8 * at[1]);
      if constexpr (f > 2) word |= r.byte_symbol(table) << (8 * at[2]);
      if constexpr (f > 3) word |= r.byte_symbol(table) << (8 * at[3]);
      return word;
    };
    while (px + kChunk <= pixels && a.pos() < guess && room(b.pos()) >= kChunk && nb + kChunk <= trail.capacity) {
      RegisterBits<kBmi> la = a, lb = b;
      std::size_t* starts = trail.starts.get() + nb;
      std::uint8_t* d = trail.deltas.get() + 4 * nb;
      for (std::size_t i = 0; i < kChunk; ++i, p += 4, d += 4) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        word = add_bytes(word, additions(la));
        std::memcpy(p, &word, 4);
        starts[i] = lb.pos();
        const std::uint32_t delta = additions(lb);
        std::memcpy(d, &delta, 4);
      }
      a = la, b = lb;
      px += kChunk, nb += kChunk;
    }
    trail.starts[nb] = b.pos();
    // The first reader on, a symbol at a time, until it stands where a trail
    // record began or has passed them all. A record may begin at any
    // channel of a pixel: every symbol of the run comes from one table, so
    // the second reader can fall into step with the stream a few symbols
    // off a pixel's start and stay there.
    std::size_t j = 0;
    int phase = 0;  // the channel of pixel px the first reader stands at
    bool met = false;
    while (nb > 0 && px < pixels) {
      const std::size_t pos = a.pos();
      while (j < nb && trail.starts[j] < pos) ++j;
      if (j == nb || pos > fast_end) break;
      if (trail.starts[j] == pos) {
        met = true;
        break;
      }
      a.refill();
      p[at[phase]] = static_cast<std::uint8_t>(p[at[phase]] + a.byte_symbol(table));
      if (++phase == f) phase = 0, ++px, p += 4;
    }
    if (met) {
      // Record j + i holds channels phase to f - 1 of pixel px + i, then
      // channels 0 to phase - 1 of the pixel after it.
      const std::size_t valid = std::min(nb - j, pixels - px - (phase > 0 ? 1 : 0));
      const std::uint8_t* d = trail.deltas.get() + 4 * j;
      if (phase == 0) {
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= valid; i += 4, p += 16, d += 16) {
          const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p), sum);
        }
#endif
        for (; i < valid; ++i, p += 4, d += 4)
          for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(p[k] + d[k]);
      } else {
        for (std::size_t i = 0; i < valid; ++i, p += 4, d += 4)
          for (int ch = 0; ch < f; ++ch) {
            const int to = phase + ch;
            std::uint8_t& v = to < f ? p[at[to]] : p[4 + at[to - f]];
            v = static_cast<std::uint8_t>(v + d[at[ch]]);
          }
      }
      px += valid;
      bits.set_pos(trail.starts[j + valid]);
    } else {
      bits.set_pos(a.pos());
    }
    // A pixel left part-way: its other channels by checked reads.
    if (phase > 0) {
      std::uint8_t* q = refined.data() + 4 * px;
      for (int ch = phase; ch < f; ++ch) {
        std::int32_t e;
        if (!bits.symbol(c.last, e)) return false;
        q[at[ch]] = static_cast<std::uint8_t>(q[at[ch]] + e);
      }
      ++px;
    }
  }
  if (fast && px < pixels && bits.pos() <= fast_end) {
    RegisterBits<kBmi> reg(bits.data(), bits.pos());
    std::uint8_t* p = refined.data() + 4 * px;
    // The pixels whose worst case is surely inside the body.
    const std::size_t run = std::min<std::size_t>(pixels, px + room(bits.pos()));
    if (c.byte_last.usable) {
      const ByteTable& table = c.byte_last.table;
      for (; px < run; ++px, p += 4) {
        reg.refill();
        std::uint32_t add = reg.byte_symbol(table) << (8 * at[0]);
        if constexpr (f > 1) add |= reg.byte_symbol(table) << (8 * at[1]);
        if constexpr (f > 2) add |= reg.byte_symbol(table) << (8 * at[2]);
        if constexpr (f > 3) add |= reg.byte_symbol(table) << (8 * at[3]);
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        word = add_bytes(word, add);
        std::memcpy(p, &word, 4);
      }
    } else {
      const PackedTable& table = c.packed_last.table;
      for (; px < run; ++px, p += 4) {
        reg.refill();
        auto add = [&](int ch) __attribute__((always_inline)) {
          p[at[ch]] = static_cast<std::uint8_t>(p[at[ch]] + reg.template symbol<kLastEscape>(table) - kLastEscape.bias);
        };
        add(0);
        if constexpr (f > 1) add(1);
        if constexpr (f > 2) add(2);
        if constexpr (f > 3) add(3);
      }
    }
    bits.set_pos(reg.pos());
  }
  for (; px < pixels; ++px)
    for (int ch = 0; ch < f; ++ch) {
      std::int32_t e;
      if (!bits.symbol(c.last, e)) return false;
      std::uint8_t& v = refined[px * 4 + static_cast<std::size_t>(at[ch])];
      v = static_cast<std::uint8_t>(v + e);
    }
  return true;
}

// Fills a raw level from `f` coded bytes per pixel.
void raw_level(int variant, const std::uint8_t* src, std::vector<std::uint8_t>& level) {
  const std::size_t pixels = level.size() / 4;
  const int f = wavelet_coded_channels(variant);
  for (std::size_t px = 0; px < pixels; ++px, src += f) {
    std::uint32_t word = 0;
    switch (variant) {
      case 0: word = pixel_word<0>(src[0], src[1], src[2], src[3]); break;
      case 1: word = pixel_word<1>(src[0], src[1], src[2], 0); break;
      case 2: word = pixel_word<2>(src[0], src[1], 0, 0); break;
      case 3: word = pixel_word<3>(src[0], 0, 0, 0); break;
      default: word = pixel_word<4>(src[0], 0, 0, 0); break;
    }
    std::memcpy(level.data() + px * 4, &word, 4);
  }
}

// The two passes over a coded level, compiled once for any x86-64 and once
// more where the processor has the BMI2 shifts (three operands, any
// register as the count), which take a move off every symbol.
struct PortablePass {
  template <int V>
  static bool refine(Bits& bits, const Codes& c, bool fast, std::vector<std::uint8_t>& refined, std::size_t guess,
                     Trail& trail) {
    return refine_level<V, false>(bits, c, fast, refined, guess, trail);
  }
  template <int V>
  static bool decode(Bits& bits, const Codes& c, bool fast, const std::uint8_t* low, std::uint8_t* level,
                     std::uint32_t w, std::uint32_t h, std::size_t block_bits, std::size_t guess, Trail& trail) {
    return decode_level<V, false>(bits, c, fast, low, level, w, h, block_bits, guess, trail);
  }
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("bmi,bmi2")
struct Bmi2Pass {
  template <int V>
  static bool refine(Bits& bits, const Codes& c, bool fast, std::vector<std::uint8_t>& refined, std::size_t guess,
                     Trail& trail) {
    return refine_level<V, true>(bits, c, fast, refined, guess, trail);
  }
  template <int V>
  static bool decode(Bits& bits, const Codes& c, bool fast, const std::uint8_t* low, std::uint8_t* level,
                     std::uint32_t w, std::uint32_t h, std::size_t block_bits, std::size_t guess, Trail& trail) {
    return decode_level<V, true>(bits, c, fast, low, level, w, h, block_bits, guess, trail);
  }
};
#pragma GCC pop_options
#endif

using Levels = std::optional<std::vector<std::vector<std::uint8_t>>>;

template <class Pass>
Levels decode_body(int variant, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> body) {
  if (variant < 0 || variant > 4) return std::nullopt;
  if (width == 0 || height == 0 || !std::has_single_bit(width) || !std::has_single_bit(height)) return std::nullopt;
  const int f = wavelet_coded_channels(variant);
  const int n = wavelet_level_count(width, height);

  auto level_w = [&](int k) { return std::max<std::uint32_t>(width >> k, 1); };
  auto level_h = [&](int k) { return std::max<std::uint32_t>(height >> k, 1); };

  // The least the body must hold for these sizes.
  std::uint64_t need_bits = 0;
  for (int k = n - 1; k >= 0; --k) {
    const std::uint64_t pixels = std::uint64_t{level_w(k)} * level_h(k);
    if (is_raw_level(width, height, k))
      need_bits += pixels * static_cast<std::uint64_t>(f) * 8;
    else
      need_bits += 1 + (pixels / 4) * static_cast<std::uint64_t>(min_block_bits(variant));
  }
  if (need_bits > std::uint64_t{body.size()} * 8) return std::nullopt;

  const Codes& c = codes();
  // Unchecked reads run only while a whole block's bits, each group taken
  // from one refill, are known to be in the body.
  const std::size_t fast_bits = most_block_bits(variant, c);
  const std::size_t most_group =
      1 + 3 * std::max({variant <= 2 ? c.most_first : 0, variant <= 1 ? c.most_difference : 0, c.most_last});
  const bool can_fast = most_group <= kMostUncheckedGroupBits && 4 * c.most_last <= kMostUncheckedGroupBits &&
                        c.packed_first.usable && c.packed_difference.usable && c.packed_last.usable;
  std::vector<std::vector<std::uint8_t>> levels(static_cast<std::size_t>(n));
  std::size_t cursor = 0;  // byte cursor of the raw levels
  std::optional<Bits> bits;
  std::vector<std::uint8_t> refined;
  Trail trail;
  // The bits of the two coded levels below the current one, 0 where none;
  // the bits and symbols of the last refinement run.
  std::size_t lower_bits = 0, lower_lower_bits = 0, refine_bits = 0, refine_symbols = 0;

  for (int k = n - 1; k >= 0; --k) {
    const std::uint32_t w = level_w(k), h = level_h(k);
    std::vector<std::uint8_t>& level = levels[static_cast<std::size_t>(k)];
    level.resize(std::size_t{w} * h * 4);

    if (is_raw_level(width, height, k)) {
      if (bits) return std::nullopt;
      const std::size_t pixels = std::size_t{w} * h;
      if (body.size() - cursor < pixels * static_cast<std::size_t>(f)) return std::nullopt;
      raw_level(variant, body.data() + cursor, level);
      cursor += pixels * static_cast<std::size_t>(f);
      continue;
    }

    if (!bits) bits.emplace(body, cursor);
    // The lower level as stored is the output; its refinement only predicts this one.
    const std::vector<std::uint8_t>& lower = levels[static_cast<std::size_t>(k + 1)];
    const std::uint8_t* low = lower.data();
    std::uint32_t refine = 0;
    if (!bits->bit(refine)) return std::nullopt;
    if (refine == 1) {
      refined = lower;
      // Halfway through the run's bits, at the bits per symbol of the run before.
      const std::size_t start = bits->pos(), symbols = lower.size() / 4 * static_cast<std::size_t>(f);
      const std::size_t guess =
          refine_symbols > 0 ? start + static_cast<std::size_t>(double(refine_bits) / double(refine_symbols) *
                                                                double(symbols) / 2)
                             : 0;
      bool done = false;
      switch (variant) {
        case 0: done = Pass::template refine<0>(*bits, c, can_fast, refined, guess, trail); break;
        case 1: done = Pass::template refine<1>(*bits, c, can_fast, refined, guess, trail); break;
        case 2: done = Pass::template refine<2>(*bits, c, can_fast, refined, guess, trail); break;
        case 3: done = Pass::template refine<3>(*bits, c, can_fast, refined, guess, trail); break;
        default: done = Pass::template refine<4>(*bits, c, can_fast, refined, guess, trail); break;
      }
      if (!done) return std::nullopt;
      refine_bits = bits->pos() - start, refine_symbols = symbols;
      low = refined.data();
    }

    // Where the second half of this level's blocks should begin: the last
    // level runs to the body's end; another is guessed from how the bits
    // grew from level to level below it.
    const std::size_t start = bits->pos();
    std::size_t guess = 0;
    if (k == 0) {
      guess = start + (body.size() * 8 - std::min(start, body.size() * 8)) / 2;
    } else if (lower_bits > 0) {
      const double growth =
          lower_lower_bits > 0 ? std::clamp(double(lower_bits) / double(lower_lower_bits), 2.0, 6.0) : 4.0;
      guess = start + static_cast<std::size_t>(double(lower_bits) * growth / 2);
    }
    bool ok = false;
    switch (variant) {
      case 0: ok = Pass::template decode<0>(*bits, c, can_fast, low, level.data(), w, h, fast_bits, guess, trail); break;
      case 1: ok = Pass::template decode<1>(*bits, c, can_fast, low, level.data(), w, h, fast_bits, guess, trail); break;
      case 2: ok = Pass::template decode<2>(*bits, c, can_fast, low, level.data(), w, h, fast_bits, guess, trail); break;
      case 3: ok = Pass::template decode<3>(*bits, c, can_fast, low, level.data(), w, h, fast_bits, guess, trail); break;
      default: ok = Pass::template decode<4>(*bits, c, can_fast, low, level.data(), w, h, fast_bits, guess, trail); break;
    }
    lower_lower_bits = lower_bits;
    lower_bits = bits->pos() - start;
    if (!ok) return std::nullopt;
  }
  return levels;
}

Levels decode_portable(int variant, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> body) {
  return decode_body<PortablePass>(variant, width, height, body);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
Levels decode_bmi2(int variant, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> body) {
  return decode_body<Bmi2Pass>(variant, width, height, body);
}

bool cpu_has_bmi2() {
  static const bool yes = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return yes;
}
#endif

}  // namespace

std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet(int variant, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        std::span<const std::uint8_t> body,
                                                                        WaveletPath path) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (path == WaveletPath::Fastest && cpu_has_bmi2()) return decode_bmi2(variant, width, height, body);
#endif
  (void)path;
  return decode_portable(variant, width, height, body);
}

}  // namespace drelk
