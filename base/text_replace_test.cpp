// Replacing every occurrence of a piece, and the numbered argument marks.
#include "base/text_replace.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TextReplace, EveryOccurrenceOnceAndNeverInsideTheReplacement) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* want;
  };
  // The search goes on after what was put in: "aaaa" with "aa" to "a" matches at 0 and at 2 and
  // gives "aa", where a second pass would shrink it to "a". The weapon row without a leading space
  // keeps its text because the piece starts with one.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"{k} hit {k}", "{k}", "Sam", "Sam hit Sam"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"aaaa", "aa", "a", "aa"},
      {"with this weapon", " with this weapon", "", "with this weapon"},
      {"Get 5 kills with this weapon", " with this weapon", "", "Get 5 kills"},
      {"no match", "x", "y", "no match"},
      {"kept", "", "y", "kept"},  // an empty piece replaces nothing
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    // replace_all edits in place, so each row works on its own copy.
    std::string text = c.text;
    base::replace_all(text, c.from, c.to);
    EXPECT_EQ(text, c.want) << c.text << " / " << c.from;
  }
}

TEST(TextReplace, NumberedArgumentsReplaceEveryOccurrence) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* want;
  };
  // The digits are read as one number: "&&10" is the tenth argument, "j", and with one argument it
  // stays whole instead of becoming "a0". In "&&&1" the mark is the last two ampersands, so the
  // first survives. The 24-digit row guards against a number that overflows into a valid index.
  const Case cases[] = {
      {"&&1 called in by &&1", {"Sam"}, "Sam called in by Sam"},
      {"&&1 killed &&2", {"A", "B"}, "A killed B"},
      {"&&1 only", {"A", "B", "C"}, "A only"},
      {"no marks", {"A"}, "no marks"},
      {"&&3 stays", {"A"}, "&&3 stays"},
      {"&&10 and &&1 and &&11", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "j and a and k"},
      {"&&12 of &&1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "&&12 of a"},
      {"&&10", {"a"}, "&&10"},
      {"&&2&&1&&2", {"x", "y"}, "yxy"},
      {"&& alone, &&x, a && b, trailing &&", {"A"}, "&& alone, &&x, a && b, trailing &&"},
      {"&&0 and &&01", {"A"}, "&&0 and &&01"},
      {"&&&1", {"A"}, "&A"},
      {"&&1 wins", {"&&2", "B"}, "&&2 wins"},
      {"", {"A"}, ""},
      {"&&123456789012345678901234 x", {"A"}, "&&123456789012345678901234 x"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::replace_numbered_args(c.text, c.args), c.want) << c.text;
}

TEST(TextReplace, NumberedArgumentsSayWhichWereUsed) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    std::vector<bool> used;
  };
  // Argument i sets flag i - 1: "&&10 &&1" sets flags 9 and 0. "&&4" with two arguments sets
  // nothing.
  const Case cases[] = {
      {"&&2 then &&2", {"a", "b", "c"}, {false, true, false}},
      {"&&10 &&1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
       {true, false, false, false, false, false, false, false, false, true}},
      {"&&0 &&01 &&4 &&", {"a", "b"}, {false, false}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    // Twelve flags are more than any row has arguments, so a length left over fails the comparison
    // too.
    std::vector<bool> used{true, true, true, true, true, true, true, true, true, true, true, true};  // reset by the call
    base::replace_numbered_args(c.text, c.args, &used);
    EXPECT_EQ(used, c.used) << c.text;
  }
}

}  // namespace
