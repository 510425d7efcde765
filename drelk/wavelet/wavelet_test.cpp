#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "drelk/wavelet/decode.hpp"
#include "drelk/wavelet/tables.hpp"
#include "testing/drelk/wavelet/encoder.hpp"
#include "testing/drelk/wavelet/reference_decoder.hpp"

namespace {

using drelk::WaveletLookupTable;

// The same three codes written out as bit strings in reading order, each
// nonzero magnitude once (its sign bit follows). Kept as an independent
// listing so a slip in either form shows.
const char* const kFirstBits =
    "0=100, escape=001111, 1=1110, 2=1010, 3=0101, 4=0010, 5=11111, 6=11010, 7=11000, 8=01111, 9=01100, 1"
    "0=01000, 11=00011, 12=00000, 13=111100, 14=110110, 15=101111, 16=101101, 17=011101, 18=011010, 19=01"
    "0010, 20=001101, 21=000101, 22=000011, 23=1111010, 24=1101110, 25=1100110, 26=1100100, 27=1011100, 2"
    "8=1011000, 29=0111000, 30=0100111, 31=0011101, 32=0011001, 33=0001001, 34=0001000, 35=11110111, 36=1"
    "1011111, 37=11011110, 38=11001011, 39=10111011, 40=10110011, 41=01110011, 42=01101111, 43=01101110, "
    "44=01101100, 45=01001100, 46=00111000, 47=00110000, 48=00001010, 49=00001001, 50=111101101, 51=11001"
    "1111, 52=110011101, 53=110010101, 54=101110101, 55=101110100, 56=101100100, 57=011100100, 58=0110110"
    "11, 59=010011011, 60=001110011, 61=001110010, 62=001100010, 63=000010111, 64=000010001, 65=000010000"
    ", 66=1111011000, 67=1100111101, 68=1100111001, 69=1100111000, 70=1100101000, 71=1011001011, 72=01110"
    "01011, 73=0111001010, 74=0110110101, 75=0110110100, 76=0100110101, 77=0100110100, 78=0011000111, 79="
    "0011000110, 80=0000101101, 81=0000101100, 82=11110110011, 83=11110110010, 84=11001111001, 85=1100111"
    "1000, 86=11001010011, 87=11001010010, 88=10110010101, 89=10110010100";
const char* const kDifferenceBits =
    "0=11, escape=0001011, 1=01, 2=100, 3=1011, 4=0010, 5=10101, 6=00110, 7=00001, 8=101001, 9=001110, 10"
    "=000110, 11=000001, 12=1010001, 13=0011111, 14=0001110, 15=0001001, 16=0000001, 17=10100001, 18=0011"
    "1101, 19=00011111, 20=00010101, 21=00010001, 22=00000001, 23=101000001, 24=001111001, 25=001111000, "
    "26=000111100, 27=000101001, 28=000100001, 29=000000001, 30=000000000, 31=1010000000, 32=0001111011, "
    "33=0001111010, 34=0001010001, 35=0001010000, 36=0001000001, 37=0001000000, 38=10100000011, 39=101000"
    "00010";
const char* const kLastBits =
    "0=1, escape=0000, 1=010, 2=0011, 3=01101, 4=00011, 5=011101, 6=001011, 7=001000, 8=0111111, 9=011110"
    "0, 10=0110011, 11=0110000, 12=0010100, 13=0001011, 14=0001000, 15=0001001, 16=01111011, 17=01110001,"
    " 18=01100011, 19=01100010, 20=00101010, 21=00100111, 22=00100101, 23=00010100, 24=00010101, 25=01111"
    "1001, 26=011110101, 27=011100111, 28=011100100, 29=011100000, 30=011001001, 31=011001000, 32=0111110"
    "10, 33=001010110, 34=001001101, 35=001001100, 36=001001001, 37=001001000, 38=0111110111, 39=01111101"
    "10, 40=0111110001, 41=0111110000, 42=0111101001, 43=0111101000, 44=0111001101, 45=0111001011, 46=011"
    "1000011, 47=0110010101, 48=0111001100, 49=0111000010, 50=0110010100, 64=0111001010, 127=011001011, 1"
    "28=001010111";

// Expands a bit-string listing into (value -> code, length) records.
std::map<int, std::pair<unsigned, int>> parse_listing(const std::string& text) {
  std::map<int, std::pair<unsigned, int>> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(pos, comma - pos);
    pos = comma + 1;
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    const auto eq = item.find('=');
    const std::string name = item.substr(0, eq), bits = item.substr(eq + 1);
    unsigned code = 0;
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (bits[i] == '1') code |= 1u << i;
    const int len = static_cast<int>(bits.size());
    if (name == "escape") {
      out[drelk::kWaveletEscape] = {code, len};
    } else {
      const int v = std::stoi(name);
      if (v == 0) {
        out[0] = {code, len};
      } else {
        out[v] = {code, len + 1};
        out[-v] = {code | (1u << len), len + 1};
      }
    }
  }
  return out;
}

struct TableCase {
  const char* name;
  std::span<const drelk::WaveletCode> (*codes)();
  const char* bits;
  std::size_t records;
};

class WaveletCodeTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(WaveletCodeTable, MatchesBitListingAndFormsCompletePrefixCode) {
  const TableCase& c = GetParam();
  const auto codes = c.codes();
  ASSERT_EQ(codes.size(), c.records);
  const auto listing = parse_listing(c.bits);
  ASSERT_EQ(listing.size(), codes.size());
  double kraft = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto& r = codes[i];
    auto it = listing.find(r.value);
    ASSERT_NE(it, listing.end()) << r.value;
    EXPECT_EQ(it->second.first, r.code) << "value " << r.value;
    EXPECT_EQ(it->second.second, r.length) << "value " << r.value;
    kraft += 1.0 / double(1u << r.length);
    if (i > 0) {
      const auto& p = codes[i - 1];
      EXPECT_TRUE(p.length < r.length || (p.length == r.length && p.code < r.code)) << "order at " << i;
    }
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  const WaveletLookupTable table = drelk::build_wavelet_lookup(codes);
  for (std::size_t i = 0; i < table.size(); ++i) ASSERT_NE(table[i].length, 0) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WaveletCodeTable,
    ::testing::Values(TableCase{"first", drelk::first_channel_codes, kFirstBits, 180},
                      TableCase{"difference", drelk::difference_codes, kDifferenceBits, 80},
                      TableCase{"last", drelk::last_channel_codes, kLastBits, 108}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveletLookup, EntriesRepeatOverTheUnusedHighBits) {
  const auto& t = drelk::wavelet_code_tables();
  EXPECT_EQ(t.first_channel[1].value, 0);
  EXPECT_EQ(t.first_channel[1].length, 3);
  for (unsigned i = 1; i < 4096; i += 8) {
    EXPECT_EQ(t.first_channel[i].value, 0);
    EXPECT_EQ(t.first_channel[i].length, 3);
  }
  for (unsigned i = 1; i < 4096; i += 2) {
    EXPECT_EQ(t.last_channel[i].value, 0);
    EXPECT_EQ(t.last_channel[i].length, 1);
  }
  // Sign rule: the code of -v is the code of +v plus 2^(length - 1).
  EXPECT_EQ(t.first_channel[23].value, -1);
  EXPECT_EQ(t.first_channel[23].length, 5);
  EXPECT_EQ(t.difference[6].value, -1);
  EXPECT_EQ(t.last_channel[980].value, -128);
  EXPECT_EQ(t.last_channel[980].length, 10);
  EXPECT_EQ(&drelk::wavelet_code_tables(), &t);
}

TEST(WaveletReadSymbol, EscapesAndEndOfData) {
  const auto& t = drelk::wavelet_code_tables();
  struct Case {
    const WaveletLookupTable* table;
    unsigned escape_code;
    int escape_len, bits, bias;
    unsigned raw;
    std::int32_t expect;
  };
  const Case cases[] = {
      {&t.first_channel, 60, 6, 9, 255, 0, -255},
      {&t.first_channel, 60, 6, 9, 255, 511, 256},
      {&t.difference, 104, 7, 10, 510, 0, -510},
      {&t.last_channel, 0, 4, 9, 255, 300, 45},
  };
  for (const Case& c : cases) {
    testing::WaveletBitWriter w;
    w.put_bits(c.escape_code, c.escape_len);
    w.put_bits(c.raw, c.bits);
    auto bytes = w.bytes();
    drelk::WaveletBitReader r(bytes);
    auto v = drelk::wavelet_read_symbol(r, *c.table, c.bits, c.bias);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.expect);
    EXPECT_EQ(r.bit_pos(), std::size_t(c.escape_len + c.bits));
  }
  {
    // 0 in the last-channel table is the single bit 1: eight of them fill a byte.
    std::vector<std::uint8_t> one{0xFF};
    drelk::WaveletBitReader r(one);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(drelk::wavelet_read_symbol(r, t.last_channel, 9, 255), 0);
    EXPECT_FALSE(drelk::wavelet_read_symbol(r, t.last_channel, 9, 255).has_value());
  }
  {
    // Bits 1,0,0 (value 0) then 0,0,1,0,0 (value 4), which ends exactly at the
    // last bit; the next code would need bits past the end, although its peek reads zeros.
    std::vector<std::uint8_t> b{0b00100001};
    drelk::WaveletBitReader r(b);
    EXPECT_EQ(drelk::wavelet_read_symbol(r, t.first_channel, 9, 255), 0);
    EXPECT_EQ(drelk::wavelet_read_symbol(r, t.first_channel, 9, 255), 4);
    EXPECT_FALSE(drelk::wavelet_read_symbol(r, t.first_channel, 9, 255).has_value());
  }
  {
    // An escape that ends at the last bit fails: its raw bits are missing.
    testing::WaveletBitWriter w;
    w.put_bits(0, 4);  // last-channel escape
    w.put_bits(0, 4);
    auto bytes = w.bytes();
    drelk::WaveletBitReader r(bytes, 0);
    ASSERT_TRUE(r.advance(4));
    EXPECT_FALSE(drelk::wavelet_read_symbol(r, t.last_channel, 9, 255).has_value());
  }
}

TEST(WaveletUnpack, LowValueAndCorrectionBit) {
  std::vector<std::uint8_t> level(4, 0);
  drelk::wavelet_unpack_block(200, 1, 0, 0, 0, level, 0, 1, 2);
  EXPECT_EQ(level, (std::vector<std::uint8_t>{201, 200, 200, 200}));
  drelk::wavelet_unpack_block(10, 0, 4, -2, 6, level, 0, 1, 2);
  EXPECT_EQ(level, (std::vector<std::uint8_t>{14, 10, 4, 12}));
  // Negative sums shift arithmetically and keep their low 8 bits.
  drelk::wavelet_unpack_block(0, 0, -3, 0, 0, level, 0, 1, 2);
  EXPECT_EQ(level, (std::vector<std::uint8_t>{254, 254, 1, 1}));
}

TEST(WaveletDecode, RejectsSizesThatAreNotPowersOfTwo) {
  const std::vector<std::uint8_t> body(4096, 0);
  EXPECT_FALSE(drelk::decode_qzi_wavelet(0, 96, 64, body).has_value());
  EXPECT_FALSE(drelk::decode_qzi_wavelet(0, 0, 64, body).has_value());
  EXPECT_FALSE(drelk::decode_qzi_wavelet(5, 4, 4, body).has_value());
  // Huge sides with a tiny body are refused before anything is allocated.
  EXPECT_FALSE(drelk::decode_qzi_wavelet(3, 32768, 32768, body).has_value());
}

TEST(WaveletDecode, OnePixelImageIsRawBytes) {
  const std::vector<std::uint8_t> body{1, 2, 3, 4};
  auto levels = drelk::decode_qzi_wavelet(0, 1, 1, body);
  ASSERT_TRUE(levels.has_value());
  ASSERT_EQ(levels->size(), 1u);
  EXPECT_EQ((*levels)[0], (std::vector<std::uint8_t>{3, 2, 1, 4}));
  EXPECT_FALSE(drelk::decode_qzi_wavelet(0, 1, 1, std::span(body).first(3)).has_value());
}

TEST(WaveletDecode, HandCodedTwoByTwoGrey) {
  // Variant 3: raw byte 100 for the 1x1 level, then refine bit 1 with T3 value
  // +1 (code 2, sign 0), then s = 0 and three zeros.
  testing::WaveletBitWriter w;
  w.put_bit(true);
  w.put_bits(2, 4);
  w.put_bit(false);
  w.put_bits(1, 1), w.put_bits(1, 1), w.put_bits(1, 1);
  std::vector<std::uint8_t> body{100};
  body.insert(body.end(), w.bytes().begin(), w.bytes().end());
  auto levels = drelk::decode_qzi_wavelet(3, 2, 2, body);
  ASSERT_TRUE(levels.has_value());
  ASSERT_EQ(levels->size(), 2u);
  // The 1x1 level keeps its decoded value; the refined band is used only for the 2x2 level.
  EXPECT_EQ((*levels)[1], (std::vector<std::uint8_t>{100, 100, 100, 255}));
  for (int px = 0; px < 4; ++px) EXPECT_EQ((*levels)[0][px * 4], 101) << px;
}

struct RoundTrip {
  int variant;
  std::uint32_t w, h;
};

class WaveletRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WaveletRoundTrip, DecodesWhatTheEncoderWrote) {
  const RoundTrip c = GetParam();
  const auto levels = testing::wavelet_test_levels(c.variant, c.w, c.h, c.w * 31 + c.h + c.variant);
  const auto body = testing::encode_qzi_wavelet(c.variant, c.w, c.h, levels);
  auto decoded = drelk::decode_qzi_wavelet(c.variant, c.w, c.h, body);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) EXPECT_EQ((*decoded)[k], levels[k]) << "level " << k;
  // The last byte always carries bits of the last symbol.
  if (body.size() > 1 && c.w > 1 && c.h > 1) {
    EXPECT_FALSE(drelk::decode_qzi_wavelet(c.variant, c.w, c.h, std::span(body).first(body.size() - 1)).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, WaveletRoundTrip,
                         ::testing::Values(RoundTrip{0, 1, 1}, RoundTrip{0, 2, 2}, RoundTrip{0, 64, 64},
                                           RoundTrip{1, 16, 4}, RoundTrip{1, 32, 32}, RoundTrip{2, 8, 32},
                                           RoundTrip{2, 64, 16}, RoundTrip{3, 2, 2}, RoundTrip{3, 256, 64},
                                           RoundTrip{4, 32, 8}, RoundTrip{4, 1, 16}));

// The decoder reads most of a body without end checks and switches to
// checked reads near its end; cut and damaged bodies must give what the
// plain decoder gives, wherever the end or the damage falls.
TEST(WaveletDecode, CutAndDamagedBodiesMatchThePlainDecoder) {
  struct Case {
    int variant;
    std::uint32_t w, h;
  };
  const Case cases[] = {{0, 64, 64}, {1, 32, 16}, {2, 16, 64}, {3, 64, 64}, {4, 32, 32}};
  for (const Case& c : cases) {
    const auto levels = testing::wavelet_test_levels(c.variant, c.w, c.h, c.w + 7 * c.variant);
    const auto body = testing::encode_qzi_wavelet(c.variant, c.w, c.h, levels);
    auto same = [&](std::span<const std::uint8_t> b, const char* what, std::size_t at) {
      const auto plain = testing::decode_qzi_wavelet_reference(c.variant, c.w, c.h, b);
      for (const auto path : {drelk::WaveletPath::Fastest, drelk::WaveletPath::Portable})
        EXPECT_EQ(drelk::decode_qzi_wavelet(c.variant, c.w, c.h, b, path), plain)
            << "variant " << c.variant << ", " << what << " at " << at
            << (path == drelk::WaveletPath::Portable ? ", portable" : "");
    };
    for (std::size_t cut = 0; cut <= body.size(); cut += 1 + body.size() / 97) same(std::span(body).first(cut), "cut", cut);
    for (std::size_t tail = 1; tail <= 40 && tail <= body.size(); ++tail)
      same(std::span(body).first(body.size() - tail), "cut from the end", tail);
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 60; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      auto damaged = body;
      const std::size_t at = x % damaged.size();
      damaged[at] ^= static_cast<std::uint8_t>(1u << (x >> 29));
      same(damaged, "flipped bit", at);
      // Extra bytes after the stream are not read.
      damaged.insert(damaged.end(), 16, static_cast<std::uint8_t>(x));
      same(damaged, "flipped bit with a tail", at);
    }
  }
}

// The fast decoder (unchecked register reads, RGBA written straight from
// each block) against the plain one: every variant, square, wide and tall
// shapes, noisy and smooth pictures, and bodies of random bytes.
TEST(WaveletDecode, FastDecoderMatchesThePlainDecoderOnManyShapes) {
  struct Shape {
    std::uint32_t w, h;
  };
  const Shape shapes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 64}, {64, 4}, {2, 256}, {128, 128}, {256, 32}, {512, 512}};
  for (int variant = 0; variant < 5; ++variant)
    for (const Shape& sh : shapes) {
      const std::string what = "variant " + std::to_string(variant) + ", " + std::to_string(sh.w) + "x" +
                               std::to_string(sh.h);
      for (const bool smooth : {false, true}) {
        const auto levels = smooth ? testing::wavelet_smooth_test_levels(variant, sh.w, sh.h)
                                   : testing::wavelet_test_levels(variant, sh.w, sh.h, sh.w * 7 + sh.h + variant);
        const auto body = testing::encode_qzi_wavelet(variant, sh.w, sh.h, levels);
        const auto fast = drelk::decode_qzi_wavelet(variant, sh.w, sh.h, body);
        ASSERT_TRUE(fast.has_value()) << what << (smooth ? " smooth" : " noisy");
        EXPECT_EQ(*fast, levels) << what << (smooth ? " smooth" : " noisy");
        EXPECT_EQ(fast, testing::decode_qzi_wavelet_reference(variant, sh.w, sh.h, body)) << what;
        EXPECT_EQ(drelk::decode_qzi_wavelet(variant, sh.w, sh.h, body, drelk::WaveletPath::Portable), fast)
            << what << (smooth ? " smooth" : " noisy") << ", portable";
      }
      // Random bodies decode to something or fail, the same way in both.
      std::uint32_t x = 0x9E3779B9u * static_cast<std::uint32_t>(variant + 1) + sh.w;
      for (std::size_t size : {std::size_t{16}, std::size_t{sh.w} * sh.h, std::size_t{sh.w} * sh.h * 4}) {
        std::vector<std::uint8_t> body(size);
        for (auto& b : body) x ^= x << 13, x ^= x >> 17, x ^= x << 5, b = static_cast<std::uint8_t>(x);
        const auto plain = testing::decode_qzi_wavelet_reference(variant, sh.w, sh.h, body);
        EXPECT_EQ(drelk::decode_qzi_wavelet(variant, sh.w, sh.h, body), plain) << what << ", random body of " << size;
        EXPECT_EQ(drelk::decode_qzi_wavelet(variant, sh.w, sh.h, body, drelk::WaveletPath::Portable), plain)
            << what << ", random body of " << size << ", portable";
      }
    }
}

// Smooth pictures with noisy bands across them: the fast decoder changes how
// wide a lookup each table takes as the rows change, and still matches the
// pictures and the plain decoder.
TEST(WaveletDecode, FastDecoderFollowsPicturesThatChangeAlongTheRows) {
  constexpr std::uint32_t kSide = 512;
  for (int variant = 0; variant < 5; ++variant) {
    auto levels = testing::wavelet_smooth_test_levels(variant, kSide, kSide);
    const auto noisy = testing::wavelet_test_levels(variant, kSide, kSide, 77 + variant);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const std::size_t row = std::size_t{std::max<std::uint32_t>(kSide >> k, 1)} * 4;
      const std::size_t rows = levels[k].size() / row;
      // Noisy from an eighth to a quarter of the height and past seven eighths.
      for (std::size_t y = 0; y < rows; ++y)
        if ((y >= rows / 8 && y < rows / 4) || y >= rows - rows / 8)
          std::copy_n(noisy[k].begin() + static_cast<std::ptrdiff_t>(y * row), row,
                      levels[k].begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    const auto body = testing::encode_qzi_wavelet(variant, kSide, kSide, levels);
    const auto fast = drelk::decode_qzi_wavelet(variant, kSide, kSide, body);
    ASSERT_TRUE(fast.has_value()) << "variant " << variant;
    EXPECT_EQ(*fast, levels) << "variant " << variant;
    EXPECT_EQ(fast, testing::decode_qzi_wavelet_reference(variant, kSide, kSide, body)) << "variant " << variant;
  }
}

// A large level is read by two readers at once, the second from a guessed
// position (for the last level, halfway to the body's end). Bytes after the
// stream move that guess anywhere, even past the stream's end; what is
// decoded must not change.
TEST(WaveletDecode, BytesAfterTheStreamDoNotChangeWhatIsDecoded) {
  constexpr std::uint32_t kSide = 256;
  for (const int variant : {0, 2, 3}) {
    for (const bool smooth : {false, true}) {
      const auto levels = smooth ? testing::wavelet_smooth_test_levels(variant, kSide, kSide)
                                 : testing::wavelet_test_levels(variant, kSide, kSide, 11 + variant);
      const auto body = testing::encode_qzi_wavelet(variant, kSide, kSide, levels);
      for (const std::size_t tail : {body.size() / 8, body.size() / 2, body.size(), 3 * body.size()})
        for (const std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
          auto longer = body;
          longer.insert(longer.end(), tail, fill);
          const auto fast = drelk::decode_qzi_wavelet(variant, kSide, kSide, longer);
          ASSERT_TRUE(fast.has_value()) << "variant " << variant << ", tail " << tail;
          EXPECT_EQ(*fast, levels) << "variant " << variant << (smooth ? " smooth" : " noisy") << ", tail " << tail
                                   << " of " << int{fill};
        }
    }
  }
}

// A long refinement run is read by two readers at once too. All its symbols
// come from one table, so the second reader can fall into step with the
// stream a channel or more off a pixel's start; noisy pictures refine every
// level, and bytes after the stream move where the last level's second
// reader starts. Every variant, square, wide and tall pictures, down to
// their one-pixel levels.
TEST(WaveletDecode, RefinementRunsMatchThePlainDecoder) {
  struct Shape {
    std::uint32_t w, h;
    std::size_t tails;  // tail lengths tried
  };
  const Shape shapes[] = {{256, 256, 8}, {1024, 1024, 2}, {512, 64, 4}, {32, 1024, 4}};
  for (const Shape& sh : shapes)
    for (int variant = 0; variant < 5; ++variant) {
      const auto levels = testing::wavelet_test_levels(variant, sh.w, sh.h, 40 + variant + sh.w + sh.h - 512);
      const auto body = testing::encode_qzi_wavelet(variant, sh.w, sh.h, levels);
      for (std::size_t tail = 0; tail < sh.tails * 9; tail += 9) {
        const std::string what = "variant " + std::to_string(variant) + ", " + std::to_string(sh.w) + "x" +
                                 std::to_string(sh.h) + ", tail " + std::to_string(tail);
        auto longer = body;
        longer.insert(longer.end(), tail * 61, static_cast<std::uint8_t>(tail));
        const auto plain = testing::decode_qzi_wavelet_reference(variant, sh.w, sh.h, longer);
        ASSERT_TRUE(plain.has_value()) << what;
        EXPECT_EQ(*plain, levels) << what;
        for (const auto path : {drelk::WaveletPath::Fastest, drelk::WaveletPath::Portable})
          EXPECT_EQ(drelk::decode_qzi_wavelet(variant, sh.w, sh.h, longer, path), plain)
              << what << (path == drelk::WaveletPath::Portable ? ", portable" : "");
      }
    }
}

TEST(WaveletDecode, WideImageReadsItsRawLevelsFirst) {
  // 256x64: the 1x1, 2x1 and 4x1 levels are one pixel tall and raw; 8x2 is
  // the first coded level.
  const auto levels = testing::wavelet_test_levels(3, 256, 64, 7);
  ASSERT_EQ(levels.size(), 9u);
  const auto body = testing::encode_qzi_wavelet(3, 256, 64, levels);
  std::vector<std::uint8_t> raw;
  for (int k = 8; k >= 6; --k)
    for (std::size_t px = 0; px < levels[k].size() / 4; ++px) raw.push_back(levels[k][px * 4]);
  ASSERT_EQ(raw.size(), 7u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), body.begin()));
}

TEST(WaveletDecode, ConcurrentFirstUseDecodesCorrectly) {
  const auto levels = testing::wavelet_test_levels(0, 32, 32, 3);
  const auto body = testing::encode_qzi_wavelet(0, 32, 32, levels);
  bool ok[2] = {false, false};
  std::thread a([&] { ok[0] = drelk::decode_qzi_wavelet(0, 32, 32, body) == levels; });
  std::thread b([&] { ok[1] = drelk::decode_qzi_wavelet(0, 32, 32, body) == levels; });
  a.join();
  b.join();
  EXPECT_TRUE(ok[0] && ok[1]);
}

}  // namespace
