#include <gtest/gtest.h>

#include <map>
#include <random>

#include "multiplayer/transport/cid_table.hpp"

namespace multiplayer::transport {
namespace {

CidKey key_of(std::uint32_t n, std::uint8_t len = 18) {
  std::array<std::uint8_t, kMaxCidLen> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((n >> (8 * (i % 4))) + i);
  return cid_key(bytes.data(), len);
}

// Random inserts, replacements and removals against an ordered map: with
// few distinct ids in a small table, runs of probed slots are long, wrap
// around the end and are shifted back on removal, and every id must still
// be found where it is and not where it was removed.
TEST(CidTable, AgreesWithAMap) {
  for (std::uint64_t salt : {0ull, 1ull, 0x9E3779B97F4A7C15ull}) {
    CidTable<int> table{CidHash{salt}};
    std::map<std::uint32_t, int> model;
    std::mt19937 rng(static_cast<std::uint32_t>(salt + 7));
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t id = rng() % 48;  // up to 48 ids: the table grows to 128 slots and stays crowded
      switch (rng() % 3) {
        case 0:
        case 1:
          table.set(key_of(id), step);
          model[id] = step;
          break;
        case 2:
          table.erase(key_of(id));
          model.erase(id);
          break;
      }
      if (step % 97 == 0) {
        for (std::uint32_t probe = 0; probe < 48; ++probe) {
          const int* got = table.find(key_of(probe));
          const auto want = model.find(probe);
          ASSERT_EQ(got != nullptr, want != model.end()) << "id " << probe << " at step " << step;
          if (got) {
            ASSERT_EQ(*got, want->second) << "id " << probe;
          }
        }
        ASSERT_EQ(table.empty(), model.empty());
      }
    }
    int visited = 0;
    table.for_each([&](const CidKey&, int) { ++visited; });
    EXPECT_EQ(visited, static_cast<int>(model.size()));
  }
}

// Ids that differ only in length, an empty id, growth far past the first
// size, and a moved-from table left empty and usable.
TEST(CidTable, LengthsGrowthAndMove) {
  CidTable<int> table{CidHash{42}};
  table.set(key_of(1, 8), 8);
  table.set(key_of(1, 18), 18);
  table.set(key_of(1, 0), 0);
  EXPECT_EQ(*table.find(key_of(1, 8)), 8);
  EXPECT_EQ(*table.find(key_of(1, 18)), 18);
  EXPECT_EQ(*table.find(key_of(1, 0)), 0);
  EXPECT_EQ(table.find(key_of(1, 9)), nullptr);
  for (std::uint32_t i = 100; i < 5100; ++i) table.set(key_of(i), static_cast<int>(i));
  for (std::uint32_t i = 100; i < 5100; i += 2) table.erase(key_of(i));
  for (std::uint32_t i = 100; i < 5100; ++i) {
    const int* v = table.find(key_of(i));
    ASSERT_EQ(v != nullptr, i % 2 == 1) << i;
    if (v) {
      ASSERT_EQ(*v, static_cast<int>(i));
    }
  }
  CidTable<int> moved(std::move(table));
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(key_of(101)), nullptr);
  table.set(key_of(7), 7);
  EXPECT_EQ(*table.find(key_of(7)), 7);
  EXPECT_EQ(*moved.find(key_of(101)), 101);
}

}  // namespace
}  // namespace multiplayer::transport
