/*
 * Exercises the tuning store through its two public functions: fallbacks for missing keys,
 * replacing and removing, refusal of non-finite values, exact key matching and reads that overlap
 * writes. Overrides outlive the test that set them, so the expected fallbacks hold because no
 * other test here uses the same key.
 */
#include "nimbra/tune.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using nimbra::nimbra_tune_get;
using nimbra::nimbra_tune_set;

// The store is process-wide, so every test uses keys of its own.

TEST(NimbraTune, UnsetKeyGivesTheCallersDefaultUnchanged) {
  EXPECT_EQ(nimbra_tune_get("test.unset", 1.25f), 1.25f);
  // NaN compares unequal to itself, so `EXPECT_EQ` would fail here even on a correct result.
  EXPECT_TRUE(std::isnan(nimbra_tune_get("test.unset", std::nanf(""))));
  EXPECT_EQ(nimbra_tune_get("test.unset", std::numeric_limits<float>::infinity()),
            std::numeric_limits<float>::infinity());
}

TEST(NimbraTune, SetThenClearWithoutThePresentFlag) {
  nimbra_tune_set("test.set", true, 0.5f);
  EXPECT_EQ(nimbra_tune_get("test.set", 1.0f), 0.5f);
  nimbra_tune_set("test.set", true, 0.75f);
  EXPECT_EQ(nimbra_tune_get("test.set", 1.0f), 0.75f);
  // The 3.0 must be ignored: without the flag the call removes the key, and the next read gives
  // its own fallback of 1.0.
  nimbra_tune_set("test.set", false, 3.0f);
  EXPECT_EQ(nimbra_tune_get("test.set", 1.0f), 1.0f);
  nimbra_tune_set("test.set", false, 3.0f);  // removing nothing is fine
  EXPECT_EQ(nimbra_tune_get("test.set", 2.0f), 2.0f);
}

TEST(NimbraTune, NonFiniteValuesClearTheOverride) {
  const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float v : bad) {
    // An override is put back before each bad value, so that reading 1.0 afterwards shows a
    // removal and not a key that was missing all along.
    nimbra_tune_set("test.nonfinite", true, 4.0f);
    ASSERT_EQ(nimbra_tune_get("test.nonfinite", 1.0f), 4.0f);
    nimbra_tune_set("test.nonfinite", true, v);
    EXPECT_EQ(nimbra_tune_get("test.nonfinite", 1.0f), 1.0f) << v;
  }
}

TEST(NimbraTune, KeysMatchByteForByte) {
  nimbra_tune_set("test.tint", true, 0.3f);
  EXPECT_EQ(nimbra_tune_get("test.tint", 0.0f), 0.3f);
  EXPECT_EQ(nimbra_tune_get("test.Tint", 0.0f), 0.0f);
  EXPECT_EQ(nimbra_tune_get("test.tint ", 0.0f), 0.0f);
  EXPECT_EQ(nimbra_tune_get("test.tin", 0.0f), 0.0f);
  EXPECT_EQ(nimbra_tune_get(" test.tint", 0.0f), 0.0f);
}

TEST(NimbraTune, ReadersDuringWritesSeeOldOrNewValueOnly) {
  nimbra_tune_set("test.race", true, 1.0f);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        float v = nimbra_tune_get("test.race", -1.0f);
        // -1.0 is the reader's own fallback, seen between a removal and the next set; a value
        // other than these three would be a torn read.
        if (v != 1.0f && v != 2.0f && v != -1.0f) ++torn;
        nimbra_tune_get("test.other", 0.0f);
      }
    });
  for (int i = 0; i < 4000; ++i) {
    nimbra_tune_set("test.race", true, (i & 1) ? 2.0f : 1.0f);
    if (i % 97 == 0) nimbra_tune_set("test.race", false, 0.0f);
    nimbra_tune_set("test.other", true, float(i));
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
