/*
 * Exercises the process-wide map record through its public functions. The record outlives each
 * test, so counts are compared with a value read beforehand.
 */
#include "game/state/current_map.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace state {
namespace {

TEST(CurrentMap, SetCountsEveryCall) {
  auto before = current_map_changes();
  EXPECT_EQ(set_current_map("mp_a"), "mp_a");
  EXPECT_EQ(set_current_map("mp_a"), "mp_a");
  EXPECT_EQ(current_map_changes(), before + 2);
  EXPECT_EQ(current_map_name(), "mp_a");
  EXPECT_EQ(set_current_map(""), "");
  EXPECT_EQ(current_map_name(), "");
}

TEST(CurrentMap, ShowcasePresetMatchesExactly) {
  // Starts from a preset of 3, so the 0 after "Mp_ironyard" shows that one differing letter clears
  // it.
  set_current_map(kShowcaseMaps[2].key);
  EXPECT_EQ(showcase_preset(), kShowcaseMaps[2].preset);
  std::string upper = kShowcaseMaps[2].key;
  upper[0] = 'M';
  set_current_map(upper);
  EXPECT_EQ(showcase_preset(), 0u);
}

TEST(CurrentMap, ConcurrentReadersSeeWholeNames) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      auto n = current_map_name();
      if (!(n.empty() || n == "mp_first_long_name" || n == "mp_b")) ++bad;
    }
  });
  // The two names differ in length and text, so a copy torn between them would equal neither.
  for (int i = 0; i < 2000; ++i) set_current_map(i % 2 ? "mp_first_long_name" : "mp_b");
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace state
