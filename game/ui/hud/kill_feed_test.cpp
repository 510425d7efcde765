#include "game/ui/hud/kill_feed.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ui::hud {
namespace {

TEST(KillFeedAgeing, RowFadesInHoldsAndFadesOut) {
  struct Case {
    float age, alpha;
  };
  const Case cases[] = {
      {-1.0f, 0.0f}, {0.0f, 0.0f},  {0.125f, 0.5f}, {0.25f, 1.0f}, {2.0f, 1.0f},
      {4.5f, 1.0f},  {4.75f, 0.5f}, {5.0f, 0.0f},   {6.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kill_feed_row_alpha(c.age), c.alpha) << "age " << c.age;
}

TEST(KillFeedAgeing, InfiniteAgeIsGone) {
  EXPECT_EQ(kill_feed_row_alpha(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(KillFeedText, NumberedArgumentsReplaceEveryOccurrence) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* want;
  };
  const Case cases[] = {
      {"&&1 called in by &&1", {"Sam"}, "Sam called in by Sam"},
      {"&&1 killed &&2", {"A", "B"}, "A killed B"},
      {"&&1 only", {"A", "B", "C"}, "A only"},
      {"no marks", {"A"}, "no marks"},
      {"&&3 stays", {"A"}, "&&3 stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_numbered_args(c.text, c.args), c.want) << c.text;
}

}  // namespace
}  // namespace ui::hud
