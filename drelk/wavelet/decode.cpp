#include "drelk/wavelet/decode.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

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
// consume past the last bit); the unchecked ones load eight bytes at once and
// may only run while `fast_ok` says the bytes they can touch are there.
class Bits {
 public:
  Bits(std::span<const std::uint8_t> data, std::size_t start_byte)
      : data_(data.data()), bytes_(data.size()), size_(data.size() * 8), pos_(start_byte * 8) {
    // Unchecked loads read eight bytes from the current one.
    fast_end_ = bytes_ >= 8 ? (bytes_ - 8) * 8 : 0;
  }

  bool fast_ok(std::size_t most_bits) const { return pos_ + most_bits <= fast_end_; }
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  std::size_t fast_end() const { return fast_end_; }
  const std::uint8_t* data() const { return data_; }

  std::int32_t fast_symbol(const SymbolCode& c) {
    std::uint64_t v;
    std::memcpy(&v, data_ + (pos_ >> 3), 8);
    v >>= pos_ & 7;
    const WaveletLookupEntry e = (*c.table)[v & 0xFFFu];
    if (e.value != kWaveletEscape) {
      pos_ += e.length;
      return e.value;
    }
    const auto raw = static_cast<std::int32_t>((v >> e.length) & ((1u << c.escape_bits) - 1u));
    pos_ += static_cast<std::size_t>(e.length) + static_cast<std::size_t>(c.escape_bits);
    return raw - c.bias;
  }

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

// A lookup table packed into 16-bit entries (the bits the symbol takes in
// the low five bits, escape bits included; the value above it, the escape as
// kPackedEscape) so all three stay in the first-level cache, and a symbol's
// length needs no choice after its lookup.
using PackedTable = std::array<std::int16_t, kWaveletLookupSize>;
constexpr std::int32_t kPackedEscape = -1024;

struct PackedCode {
  PackedTable table{};
  std::uint32_t escape_bits = 0;
  std::uint32_t escape_code_length = 0;  // the escape code's own bits, before its raw bits
  std::int32_t bias = 0;
  bool usable = true;  // every value and length fits the packed form
};

PackedCode pack(const SymbolCode& c) {
  PackedCode out;
  out.escape_bits = static_cast<std::uint32_t>(c.escape_bits);
  out.bias = c.bias;
  bool escape_seen = false;
  for (std::size_t i = 0; i < kWaveletLookupSize; ++i) {
    const WaveletLookupEntry& e = (*c.table)[i];
    const bool escape = e.value == kWaveletEscape;
    const std::int32_t v = escape ? kPackedEscape : e.value;
    const std::uint32_t taken = e.length + (escape ? out.escape_bits : 0);
    if (taken > 31 || (!escape && (v <= kPackedEscape || v > 1023))) out.usable = false;
    // One escape code per table: its raw bits always start at the same place.
    if (escape) {
      if (escape_seen && out.escape_code_length != e.length) out.usable = false;
      escape_seen = true;
      out.escape_code_length = e.length;
    }
    out.table[i] = static_cast<std::int16_t>(v * 32 + static_cast<std::int32_t>(taken));
  }
  return out;
}

// A block's channel group read in one lookup: its sign bit and three short
// codes that all lie in the next kGroupBits bits. An entry packs the three
// values (8 bits each), the sign (bit 24) and the bits taken (from bit 25);
// 0 where the group is longer, holds an escape or a value past 8 bits.
constexpr int kGroupBits = 11;
using GroupTable = std::array<std::uint32_t, std::size_t{1} << kGroupBits>;

GroupTable group_table(const SymbolCode& c, bool with_sign) {
  GroupTable out{};
  for (std::uint32_t index = 0; index < out.size(); ++index) {
    std::uint32_t pos = with_sign ? 1 : 0;
    std::uint32_t packed = with_sign ? (index & 1u) << 24 : 0;
    bool whole = true;
    for (int j = 0; j < 3 && whole; ++j) {
      // Bits past kGroupBits read as zero; an entry no longer than the bits
      // known is the same whatever they hold.
      const WaveletLookupEntry& e = (*c.table)[(index >> pos) & 0xFFFu];
      if (e.length == 0 || e.value == kWaveletEscape || pos + e.length > static_cast<std::uint32_t>(kGroupBits) ||
          e.value < -128 || e.value > 127) {
        whole = false;
        break;
      }
      packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(e.value)) << (8 * j);
      pos += e.length;
    }
    if (whole) out[index] = packed | (pos << 25);
  }
  return out;
}

struct Codes {
  SymbolCode first, difference, last;
  std::size_t most_first, most_difference, most_last;
  PackedCode packed_first, packed_difference, packed_last;
  GroupTable group_first, group_difference, group_last;
  GroupTable triple_last;  // three symbols of the last table, no sign bit (the refinements)
};

// Unchecked reads from a 64-bit buffer refilled from the body without
// branches (the load's address does not wait on the symbols before it);
// only used while every byte a refill can touch is known to be there.
struct RegisterBits {
  const std::uint8_t* data;
  const std::uint8_t* next;  // the byte the next refill loads from
  std::uint64_t buf = 0;
  std::uint32_t count = 0;  // valid bits in buf

  RegisterBits(const std::uint8_t* d, std::size_t pos) : data(d), next(d + (pos >> 3)) {
    refill();
    skip(static_cast<std::uint32_t>(pos & 7));
  }
  std::size_t pos() const { return static_cast<std::size_t>(next - data) * 8 - count; }
  // Leaves 56 to 63 valid bits.
  void refill() {
    std::uint64_t v;
    std::memcpy(&v, next, 8);
    buf |= v << count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  void skip(std::uint32_t n) {
    buf >>= n;
    count -= n;
  }
  std::uint32_t bit() {
    const auto b = static_cast<std::uint32_t>(buf & 1u);
    skip(1);
    return b;
  }
  // One symbol; the buffer must hold the longest one (the caller refills).
  std::int32_t symbol(const PackedCode& c) {
    const std::int32_t p = c.table[buf & 0xFFFu];
    const std::int32_t value = p >> 5;
    const auto raw = static_cast<std::int32_t>((buf >> c.escape_code_length) & ((1u << c.escape_bits) - 1u)) - c.bias;
    skip(static_cast<std::uint32_t>(p & 31));
    return value == kPackedEscape ? raw : value;
  }
};

const Codes& codes() {
  static const Codes c = [] {
    const WaveletCodeTables& t = wavelet_code_tables();
    Codes out{{&t.first_channel, kFirstChannelEscapeBits, kFirstChannelEscapeBias},
              {&t.difference, kDifferenceEscapeBits, kDifferenceEscapeBias},
              {&t.last_channel, kLastChannelEscapeBits, kLastChannelEscapeBias},
              0, 0, 0, {}, {}, {}, {}, {}, {}, {}};
    out.most_first = most_symbol_bits(out.first);
    out.most_difference = most_symbol_bits(out.difference);
    out.most_last = most_symbol_bits(out.last);
    out.packed_first = pack(out.first);
    out.packed_difference = pack(out.difference);
    out.packed_last = pack(out.last);
    out.group_first = group_table(out.first, true);
    out.group_difference = group_table(out.difference, true);
    out.group_last = group_table(out.last, true);
    out.triple_last = group_table(out.last, false);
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

// The unchecked symbol reads of one block can shift a 64-bit load by at most
// seven bits and then take a symbol of this many bits.
constexpr std::size_t kMostUncheckedSymbolBits = 57;

// One 2x2 block of variant V: the first channel's differences, the two
// middle channels' differences against them, then the last channel. Returns
// false when the stream ends inside the block.
template <int V>
bool decode_block_checked(Bits& bits, const Codes& c, const std::uint8_t* l, std::span<std::uint8_t> level,
                          std::size_t off, std::size_t g, std::size_t row) {
  auto three = [&](const SymbolCode& code, std::int32_t (&out)[3]) {
    return bits.symbol(code, out[0]) && bits.symbol(code, out[1]) && bits.symbol(code, out[2]);
  };
  constexpr int f = V == 0 ? 4 : V == 1 ? 3 : V == 2 ? 2 : 1;
  std::int32_t a[3] = {0, 0, 0};
  std::uint32_t s = 0;
  if constexpr (V <= 2) {
    if (!bits.bit(s) || !three(c.first, a)) return false;
    wavelet_unpack_block(l[0], static_cast<std::int32_t>(s), a[0], a[1], a[2], level, off, g, row);
  }
  if constexpr (V <= 1) {
    for (int ch = 1; ch <= 2; ++ch) {
      std::int32_t d[3];
      if (!bits.bit(s) || !three(c.difference, d)) return false;
      wavelet_unpack_block(l[ch], static_cast<std::int32_t>(s), a[0] + d[0], a[1] + d[1], a[2] + d[2], level,
                           off + static_cast<std::size_t>(ch), g, row);
    }
  }
  if constexpr (V == 1) {
    std::uint8_t* o = level.data() + off;
    o[3] = o[g + 3] = o[row + 3] = o[row + g + 3] = 0xFF;
  } else {
    constexpr int ch = f - 1;
    std::int32_t e[3];
    if (!bits.bit(s) || !three(c.last, e)) return false;
    wavelet_unpack_block(l[ch], static_cast<std::int32_t>(s), e[0], e[1], e[2], level, off + ch, g, row);
  }
  return true;
}

// The same block from the register buffer, with no end checks.
template <int V>
void decode_block_fast(RegisterBits& bits, const Codes& c, std::uint32_t most, const std::uint8_t* l,
                       std::uint8_t* o, std::size_t g, std::size_t row) {
  auto unpack = [&](std::int32_t low, std::int32_t correction, std::int32_t p, std::int32_t q, std::int32_t r,
                    std::uint8_t* at) {
    const std::int32_t a2 = 2 * low;
    at[0] = static_cast<std::uint8_t>(((a2 + p + q + r) >> 1) + correction);
    at[g] = static_cast<std::uint8_t>((a2 + p - q - r) >> 1);
    at[row] = static_cast<std::uint8_t>((a2 - p + q - r) >> 1);
    at[row + g] = static_cast<std::uint8_t>((a2 - p - q + r) >> 1);
  };
  (void)most;
  // A group in one lookup when it is short, else its bit and three symbols
  // (a bit and one symbol, or two symbols, fit one refill).
  auto group = [&](const GroupTable& groups, const PackedCode& code, std::int32_t& s, std::int32_t (&out)[3]) {
    bits.refill();
    const std::uint32_t e = groups[bits.buf & ((1u << kGroupBits) - 1u)];
    if (e != 0) {
      s = static_cast<std::int32_t>((e >> 24) & 1u);
      out[0] = static_cast<std::int8_t>(e);
      out[1] = static_cast<std::int8_t>(e >> 8);
      out[2] = static_cast<std::int8_t>(e >> 16);
      bits.skip(e >> 25);
      return;
    }
    s = static_cast<std::int32_t>(bits.bit());
    out[0] = bits.symbol(code);
    bits.refill();
    out[1] = bits.symbol(code);
    out[2] = bits.symbol(code);
  };
  constexpr int f = V == 0 ? 4 : V == 1 ? 3 : V == 2 ? 2 : 1;
  std::int32_t a[3] = {0, 0, 0};
  if constexpr (V <= 2) {
    std::int32_t s;
    group(c.group_first, c.packed_first, s, a);
    unpack(l[0], s, a[0], a[1], a[2], o);
  }
  if constexpr (V <= 1) {
    for (int ch = 1; ch <= 2; ++ch) {
      std::int32_t d[3], s;
      group(c.group_difference, c.packed_difference, s, d);
      unpack(l[ch], s, a[0] + d[0], a[1] + d[1], a[2] + d[2], o + ch);
    }
  }
  if constexpr (V == 1) {
    o[3] = o[g + 3] = o[row + 3] = o[row + g + 3] = 0xFF;
  } else {
    constexpr int ch = f - 1;
    std::int32_t e[3], s;
    group(c.group_last, c.packed_last, s, e);
    unpack(l[ch], s, e[0], e[1], e[2], o + ch);
  }
}

// Every block of one coded level from its (refined) lower level: unchecked
// while a whole block's bits are known to be in the body, checked near its end.
template <int V>
bool decode_level(Bits& bits, const Codes& c, bool fast, const std::uint8_t* low, std::uint32_t lw,
                  std::span<std::uint8_t> level, std::uint32_t w, std::uint32_t h, std::size_t g,
                  std::size_t block_bits) {
  const std::size_t row = std::size_t{w} * g;
  const auto most = static_cast<std::uint32_t>(std::max({c.most_first, c.most_difference, c.most_last}));
  // A refill reads eight bytes from at most eight past the current one;
  // fast_end keeps every read of a whole block inside the body.
  const std::size_t fast_end = bits.fast_end() > block_bits + 64 ? bits.fast_end() - block_bits - 64 : 0;
  fast = fast && bits.pos() <= fast_end;
  std::optional<RegisterBits> reg;
  if (fast) reg.emplace(bits.data(), bits.pos());
  for (std::uint32_t y = 0; y < h; y += 2) {
    const std::uint8_t* low_row = low + std::size_t{y / 2} * lw * g;
    std::size_t off = std::size_t{y} * row;
    for (std::uint32_t x = 0; x < w; x += 2, off += 2 * g) {
      const std::uint8_t* l = low_row + std::size_t{x / 2} * g;
      if (reg) {
        if (reg->pos() <= fast_end) {
          decode_block_fast<V>(*reg, c, most, l, level.data() + off, g, row);
          continue;
        }
        bits.set_pos(reg->pos());
        reg.reset();
      }
      if (!decode_block_checked<V>(bits, c, l, level, off, g, row)) return false;
    }
  }
  if (reg) bits.set_pos(reg->pos());
  return true;
}

// Stored channels to RGBA, one loop per variant so each stays simple.
void to_rgba(int variant, std::span<const std::uint8_t> src, std::vector<std::uint8_t>& dst) {
  const std::size_t g = static_cast<std::size_t>(wavelet_pixel_bytes(variant));
  const std::size_t pixels = src.size() / g;
  dst.resize(pixels * 4);
  const std::uint8_t* c = src.data();
  std::uint8_t* o = dst.data();
  switch (variant) {
    case 0:
      for (std::size_t i = 0; i < pixels; ++i, c += 4, o += 4) o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = c[3];
      break;
    case 1:
      for (std::size_t i = 0; i < pixels; ++i, c += 4, o += 4) o[0] = c[2], o[1] = c[1], o[2] = c[0], o[3] = 0xFF;
      break;
    case 2:
      for (std::size_t i = 0; i < pixels; ++i, c += 2, o += 4) o[0] = o[1] = o[2] = c[0], o[3] = c[1];
      break;
    case 3:
      for (std::size_t i = 0; i < pixels; ++i, c += 1, o += 4) o[0] = o[1] = o[2] = c[0], o[3] = 0xFF;
      break;
    default:
      for (std::size_t i = 0; i < pixels; ++i, c += 1, o += 4) o[0] = o[1] = o[2] = 0xFF, o[3] = c[0];
      break;
  }
}
}  // namespace

std::optional<std::vector<std::vector<std::uint8_t>>> decode_qzi_wavelet(int variant, std::uint32_t width,
                                                                        std::uint32_t height,
                                                                        std::span<const std::uint8_t> body) {
  if (variant < 0 || variant > 4) return std::nullopt;
  if (width == 0 || height == 0 || !std::has_single_bit(width) || !std::has_single_bit(height)) return std::nullopt;
  const int g = wavelet_pixel_bytes(variant);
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
  // Unchecked reads run only while a whole block's bits, each symbol taken
  // from one eight-byte load, are known to be in the body.
  const std::size_t fast_bits = most_block_bits(variant, c);
  const bool can_fast = std::max({c.most_first, c.most_difference, c.most_last}) <= kMostUncheckedSymbolBits &&
                        c.packed_first.usable && c.packed_difference.usable && c.packed_last.usable;
  std::vector<std::vector<std::uint8_t>> levels(static_cast<std::size_t>(n));
  std::size_t cursor = 0;  // byte cursor of the raw levels
  std::optional<Bits> bits;
  std::vector<std::uint8_t> refined;

  for (int k = n - 1; k >= 0; --k) {
    const std::uint32_t w = level_w(k), h = level_h(k);
    std::vector<std::uint8_t>& level = levels[static_cast<std::size_t>(k)];
    level.assign(std::size_t{w} * h * static_cast<std::size_t>(g), 0);

    if (is_raw_level(width, height, k)) {
      if (bits) return std::nullopt;
      const std::size_t pixels = std::size_t{w} * h;
      if (body.size() - cursor < pixels * static_cast<std::size_t>(f)) return std::nullopt;
      for (std::size_t px = 0; px < pixels; ++px) {
        for (int ch = 0; ch < g; ++ch)
          level[px * g + ch] = ch < f ? body[cursor++] : 0xFF;
      }
      continue;
    }

    if (!bits) bits.emplace(body, cursor);
    const std::uint32_t lw = level_w(k + 1);
    // The lower level as stored is the output; its refinement only predicts this one.
    const std::vector<std::uint8_t>& lower = levels[static_cast<std::size_t>(k + 1)];
    const std::uint8_t* low = lower.data();
    std::uint32_t refine = 0;
    if (!bits->bit(refine)) return std::nullopt;
    if (refine == 1) {
      refined = lower;
      const std::size_t gs = static_cast<std::size_t>(g);
      const std::size_t pixels = refined.size() / gs;
      // Unchecked while three symbols and a refill stay inside the body.
      const std::size_t margin = 3 * c.most_last + 64;
      const std::size_t fast_end = bits->fast_end() > margin ? bits->fast_end() - margin : 0;
      std::size_t px = 0;
      if (can_fast && bits->pos() <= fast_end) {
        // The refinements are one run of last-table symbols, pixel by pixel
        // and channel by channel: read three at a time where they are short.
        RegisterBits reg(bits->data(), bits->pos());
        const auto channels = static_cast<std::size_t>(f);
        std::size_t ch = 0;
        auto add = [&](std::int32_t e) {
          std::uint8_t& v = refined[px * gs + ch];
          v = static_cast<std::uint8_t>(v + e);
          if (++ch == channels) ch = 0, ++px;
        };
        while (px < pixels && reg.pos() <= fast_end) {
          reg.refill();
          const std::uint32_t e = c.triple_last[reg.buf & ((1u << kGroupBits) - 1u)];
          // Three at once only when all three belong to this run.
          if (e != 0 && (pixels - px) * channels - ch >= 3) {
            reg.skip(e >> 25);
            add(static_cast<std::int8_t>(e));
            add(static_cast<std::int8_t>(e >> 8));
            add(static_cast<std::int8_t>(e >> 16));
          } else {
            add(reg.symbol(c.packed_last));
          }
        }
        bits->set_pos(reg.pos());
        // A pixel left part way: finish its channels with checked reads.
        for (; ch != 0 && ch < channels; ++ch) {
          std::int32_t e;
          if (!bits->symbol(c.last, e)) return std::nullopt;
          auto& v = refined[px * gs + ch];
          v = static_cast<std::uint8_t>(v + e);
        }
        if (ch == channels) ++px;
      }
      for (; px < pixels; ++px)
        for (int ch = 0; ch < f; ++ch) {
          std::int32_t e;
          if (!bits->symbol(c.last, e)) return std::nullopt;
          auto& v = refined[px * gs + static_cast<std::size_t>(ch)];
          v = static_cast<std::uint8_t>(v + e);
        }
      low = refined.data();
    }

    const std::size_t gs = static_cast<std::size_t>(g);
    bool ok = false;
    switch (variant) {
      case 0: ok = decode_level<0>(*bits, c, can_fast, low, lw, level, w, h, gs, fast_bits); break;
      case 1: ok = decode_level<1>(*bits, c, can_fast, low, lw, level, w, h, gs, fast_bits); break;
      case 2: ok = decode_level<2>(*bits, c, can_fast, low, lw, level, w, h, gs, fast_bits); break;
      case 3: ok = decode_level<3>(*bits, c, can_fast, low, lw, level, w, h, gs, fast_bits); break;
      default: ok = decode_level<4>(*bits, c, can_fast, low, lw, level, w, h, gs, fast_bits); break;
    }
    if (!ok) return std::nullopt;
  }

  std::vector<std::vector<std::uint8_t>> out(levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) {
    to_rgba(variant, levels[k], out[k]);
    levels[k].clear();
    levels[k].shrink_to_fit();
  }
  return out;
}

}  // namespace drelk
