#include "drelk/demo/huffman.hpp"

#include <gtest/gtest.h>

#include <set>

#include "testing/drelk/demo/huffman_writer.hpp"

namespace drelk::demo {
namespace {

TEST(DemoHuffman, TreeHasOneLeafPerByteAndTheEscape) {
  const auto& t = huffman_table();
  ASSERT_EQ(t.nodes.size(), 513u);
  std::set<std::uint16_t> leaves;
  std::size_t internal = 0;
  for (const auto& n : t.nodes) {
    if (n.leaf) {
      EXPECT_TRUE(leaves.insert(n.symbol).second) << n.symbol;
    } else {
      ++internal;
      EXPECT_LT(n.left, t.nodes.size());
      EXPECT_LT(n.right, t.nodes.size());
    }
  }
  EXPECT_EQ(leaves.size(), 257u);
  EXPECT_EQ(internal, 256u);
  // The most frequent byte gets the shortest code, a rare one a long code.
  const auto& codes = testing::demo_huffman_codes();
  for (int b = 1; b < 256; ++b) EXPECT_LE(codes[0].size(), codes[b].size()) << b;
  EXPECT_GT(codes[213].size(), codes[0].size());
}

TEST(DemoHuffman, RoundTripsAndOutgrowsTwiceTheInput) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const Case cases[] = {
      {"empty", {}},
      {"every byte", all},
      {"long run of the commonest byte", std::vector<std::uint8_t>(5000, 0)},
      {"text", {'h', 'e', 'l', 'l', 'o', 0, 255, 128}},
  };
  for (const auto& c : cases) {
    auto coded = testing::demo_huffman_encode(c.bytes);
    EXPECT_EQ(huffman_decode(huffman_table(), coded), c.bytes) << c.what;
  }
  // Zero bytes code in fewer than four bits each, so the decoded message is
  // longer than twice the coded one.
  auto coded = testing::demo_huffman_encode(std::vector<std::uint8_t>(5000, 0));
  EXPECT_GT(5000u, coded.size() * 2);
}

TEST(DemoHuffman, CutOffSymbolIsDropped) {
  const auto& codes = testing::demo_huffman_codes();
  // A byte with a code longer than 8 bits: the first byte of its code alone
  // decodes to nothing.
  int rare = 0;
  for (int b = 0; b < 256; ++b)
    if (codes[b].size() > codes[rare].size()) rare = b;
  ASSERT_GT(codes[rare].size(), 8u);
  auto coded = testing::demo_huffman_encode(std::vector<std::uint8_t>{static_cast<std::uint8_t>(rare)});
  ASSERT_GE(coded.size(), 2u);
  coded.resize(1);
  EXPECT_TRUE(huffman_decode(huffman_table(), coded).empty());
  // Bits decode least significant first: 'A' then a cut-off rare symbol.
  auto two = testing::demo_huffman_encode(std::vector<std::uint8_t>{'A', static_cast<std::uint8_t>(rare)});
  two.pop_back();
  auto out = huffman_decode(huffman_table(), two);
  EXPECT_EQ(out, std::vector<std::uint8_t>{'A'});
}

}  // namespace
}  // namespace drelk::demo
