// Interned names: one entry per text for the whole process, so names
// compare by entry and stay readable after the text they were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "drelk/generic/name.hpp"

namespace drelk {
namespace {

TEST(GenericName, EqualTextsShareOneEntryThatOutlivesTheirSource) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"itemDef_s", "itemDef_s", true},
      {"itemDef_s", "itemDef_t", false},
      {"name", "Name", false},
      {"FxElemVelStateSample", "FxElemVelStateSample", true},  // past the short-string buffer
      {"a", "", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    GenericName na, nb;
    {
      std::string ta = c.a, tb = c.b;  // gone before the names are read
      na = ta;
      nb = std::string_view(tb);
    }
    EXPECT_EQ(na == nb, c.same) << c.a << " / " << c.b;
    EXPECT_EQ(na.data() == nb.data(), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(na.view(), c.a);
    EXPECT_EQ(na, std::string(c.a));
    EXPECT_EQ(na.empty(), *c.a == 0);
    EXPECT_EQ(na.size(), std::string_view(c.a).size());
    EXPECT_EQ((na <=> nb) == 0, c.same);
  }
  EXPECT_EQ(GenericName(), GenericName(""));
  EXPECT_STREQ(GenericName().c_str(), "");
}

TEST(GenericName, ThreadsMakingTheSameNamesGetOneEntryPerText) {
  constexpr int kTexts = 300, kThreads = 4;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("name-test-thread-text-" + std::to_string(i));
  const std::size_t before = GenericName::table_size();
  std::vector<std::vector<const char*>> seen(kThreads, std::vector<const char*>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread in its own order.
      for (int k = 0; k < kTexts; ++k) {
        const int i = t % 2 ? kTexts - 1 - k : (k * 7 + t) % kTexts;
        seen[t][i] = GenericName(texts[i]).data();
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(GenericName::table_size() - before, static_cast<std::size_t>(kTexts));
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << t;
  for (int i = 0; i < kTexts; ++i) EXPECT_EQ(std::string_view(seen[0][i]), texts[i]);
}

}  // namespace
}  // namespace drelk
