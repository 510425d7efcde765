/*
 * Runs the expression evaluator over tables of hand-built token lists and checks both the value
 * and its type. The one-letter helpers build entries, FakeContext supplies outside values from
 * plain maps, and expect_value does the typed comparison for each Case. Separate tests cover
 * operators, conversions, functions, the cost of a wide stat range, the context's right to answer
 * first, and the highlight matcher.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/expr/expr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "base/ascii.hpp"

namespace ui::expr {
namespace {

ExprEntry I(std::int32_t v) { return ExprInt{v}; }
ExprEntry F(float v) { return ExprFloat{v}; }
ExprEntry S(std::string v) { return ExprString{std::move(v)}; }
ExprEntry O(std::uint8_t op) { return ExprOp{op}; }

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct FakeContext : ExprContext {
  // Names are lowered before the lookup in dvars and locals, so keys there must be written in
  // lower case or they are not found. Keys of strings are matched exactly, without the leading
  // "@".
  std::map<std::string, std::string> dvars, locals, strings;
  std::map<std::int32_t, std::int32_t> stats;
  std::vector<std::string> open;
  std::optional<ExprValue> answer;
  // Mutable because stat_value is const; the wide-range test reads it to see how much work was
  // done.
  mutable int stat_reads = 0;

  std::string dvar_text(std::string_view name) const override {
    auto it = dvars.find(base::to_ascii_lower(name));
    return it == dvars.end() ? "" : it->second;
  }
  std::int32_t stat_value(std::int32_t index) const override {
    ++stat_reads;
    auto it = stats.find(index);
    return it == stats.end() ? 0 : it->second;
  }
  std::vector<std::int32_t> stats_in_range(std::int32_t first, std::int32_t last) const override {
    std::vector<std::int32_t> out;
    // Starts at the first stored index not below first, so the cost follows the number of stored
    // stats in the range and not its width. A reversed range gives an empty list.
    for (auto it = stats.lower_bound(first); it != stats.end() && it->first <= last; ++it) out.push_back(it->first);
    return out;
  }
  std::string local_var_text(std::string_view name) const override {
    auto it = locals.find(base::to_ascii_lower(name));
    return it == locals.end() ? "" : it->second;
  }
  bool menu_is_open(std::string_view name) const override {
    for (const auto& m : open)
      if (base::iequals(m, name)) return true;
    return false;
  }
  std::string table_lookup(std::string_view table, std::int32_t kc, std::string_view key,
                           std::int32_t vc) const override {
    if (table == "mp/gametypesTable.csv" && kc == 0 && key == "war") return vc == 1 ? "MPUI_WAR" : "MPUI_WAR_DESC";
    if (table == "t" && kc == 0 && key == "k" && vc == 1) return "cell";
    return "";
  }
  std::string localize(std::string_view text) const override {
    // Only a text starting with "@" is a key. Plain text comes back unchanged, so an argument such
    // as "3" survives localisation, and an unknown key comes back without its "@".
    if (!text.starts_with("@")) return std::string(text);
    auto it = strings.find(std::string(text.substr(1)));
    return it == strings.end() ? std::string(text.substr(1)) : it->second;
  }
  std::int32_t milliseconds() const override { return 1234; }
  std::string team_name() const override { return "TEAM_FREE"; }
  std::optional<ExprValue> call_function(std::uint8_t, std::span<const ExprValue>) const override { return answer; }
};

// The type of expected counts as well as its value: 0 demands an Int, 0.0f a Float, and texts are
// written as std::string.
struct Case {
  const char* what;
  std::vector<ExprEntry> entries;
  ExprValue expected;
};

void expect_value(const ExprValue& got, const ExprValue& want, const char* what) {
  // Different alternatives fail here, so Int 2 does not pass for Float 2. Stopping also keeps the
  // std::get calls below from throwing. The assertion leaves only this function, and the caller's
  // loop goes on to the next case.
  ASSERT_EQ(got.index(), want.index()) << what << ": got " << menu_value_to_string(got);
  if (auto* f = std::get_if<float>(&want)) {
    if (std::isnan(*f))
      EXPECT_TRUE(std::isnan(std::get<float>(got))) << what;
    else
      EXPECT_FLOAT_EQ(std::get<float>(got), *f) << what;
  } else {
    EXPECT_EQ(got, want) << what;
  }
}

TEST(MenuExpr, OperatorsAndPrecedence) {
  FakeContext ctx;
  // Several cases are chosen so that a wrong grouping changes the result: 0 AND 1 OR 1 is (0 AND
  // 1) OR 1 = 1, while taking the OR first would give 0. For wrapping, 65536 times 65536 is
  // 4294967296, whose low 32 bits are 0. A shift by 33 uses 33 & 31 = 1, so 1 becomes 2. A missing
  // right operand reads 0, so 4 times nothing is 0.
  const std::vector<Case> cases = {
      {"empty list", {}, 0},
      {"sum before product", {I(2), O(OP_ADD), I(3), O(OP_MULTIPLY), I(4)}, 14},
      {"parentheses", {O(OP_LEFTPAREN), I(2), O(OP_ADD), I(3), O(OP_RIGHTPAREN), O(OP_MULTIPLY), I(4)}, 20},
      {"left associative", {I(10), O(OP_SUBTRACT), I(4), O(OP_SUBTRACT), I(3)}, 3},
      {"unary minus takes the sum", {O(OP_SUBTRACT), I(1), O(OP_ADD), I(2)}, -3},
      {"unary minus takes the product", {O(OP_SUBTRACT), I(2), O(OP_MULTIPLY), I(3)}, -6},
      {"unary minus of a text", {O(OP_SUBTRACT), S("2.5")}, -2.5f},
      {"unclosed parenthesis", {O(OP_LEFTPAREN), I(2), O(OP_ADD), I(3)}, 5},
      {"int division truncates", {I(7), O(OP_DIVIDE), I(2)}, 3},
      {"float division", {F(7), O(OP_DIVIDE), I(2)}, 3.5f},
      {"division by zero", {I(7), O(OP_DIVIDE), I(0)}, 0},
      {"float division by minus zero", {F(7), O(OP_DIVIDE), F(-0.0f)}, 0.0f},
      {"remainder keeps the sign of the left", {I(-7), O(OP_MODULUS), I(2)}, -1},
      {"float remainder", {F(7.5f), O(OP_MODULUS), I(2)}, 1.5f},
      {"remainder by zero", {I(7), O(OP_MODULUS), I(0)}, 0},
      {"smallest over minus one wraps", {I(kMin), O(OP_DIVIDE), I(-1)}, kMin},
      {"smallest remainder minus one", {I(kMin), O(OP_MODULUS), I(-1)}, 0},
      {"sum wraps", {I(kMax), O(OP_ADD), I(1)}, kMin},
      {"product wraps", {I(65536), O(OP_MULTIPLY), I(65536)}, 0},
      {"negating the smallest wraps", {O(OP_SUBTRACT), I(kMin)}, kMin},
      {"text concatenation", {I(1), O(OP_ADD), S("a")}, std::string("1a")},
      {"float and empty text", {F(1.5f), O(OP_ADD), S("")}, std::string("1.5")},
      {"int and float sum", {I(1), O(OP_ADD), F(0.5f)}, 1.5f},
      {"texts equal ignoring case", {S("ab"), O(OP_EQUALS), S("AB")}, 1},
      {"text ordering", {S("b"), O(OP_GREATERTHAN), S("abc")}, 1},
      {"prefix orders first", {S("ab"), O(OP_LESSTHAN), S("abc")}, 1},
      {"text 10 vs int 9 numeric", {S("10"), O(OP_LESSTHAN), I(9)}, 0},
      {"text 10 vs text 9", {S("10"), O(OP_LESSTHAN), S("9")}, 1},
      {"int 0 equals text abc", {I(0), O(OP_EQUALS), S("abc")}, 1},
      {"NaN equals anything", {F(NAN), O(OP_EQUALS), I(5)}, 1},
      {"NaN less-or-equal", {F(NAN), O(OP_LESSTHANEQUALTO), I(5)}, 1},
      {"NaN not less", {F(NAN), O(OP_LESSTHAN), I(5)}, 0},
      {"not equal", {I(1), O(OP_NOTEQUAL), F(1.0f)}, 0},
      {"comparison below sum", {I(1), O(OP_ADD), I(1), O(OP_EQUALS), I(2)}, 1},
      {"shift by low five bits", {I(1), O(OP_BITSHIFTLEFT), I(33)}, 2},
      {"arithmetic right shift", {I(-8), O(OP_BITSHIFTRIGHT), I(1)}, -4},
      {"bitwise not", {O(OP_BITWISENOT), I(0)}, -1},
      {"text truncated for or", {S("3.9"), O(OP_BITWISEOR), I(0)}, 3},
      {"huge text saturates", {S("1e12"), O(OP_BITWISEOR), I(0)}, kMax},
      {"and below or", {I(0), O(OP_AND), I(1), O(OP_OR), I(1)}, 1},
      {"and of texts", {S("false"), O(OP_AND), S(" 0.0 ")}, 0},
      {"not of blank text", {O(OP_NOT), S("   ")}, 0},
      {"not of zero text", {O(OP_NOT), S(" -0 ")}, 1},
      {"stray operator as operand", {O(OP_COMMA), O(OP_ADD), I(4)}, 4},
      {"trailing operand ignored", {I(4), I(5)}, 4},
      {"missing right operand", {I(4), O(OP_MULTIPLY)}, 0},
  };
  for (const auto& c : cases) expect_value(evaluate(c.entries, ctx), c.expected, c.what);
}

TEST(MenuExpr, Conversions) {
  EXPECT_EQ(menu_value_to_string(2.0f), "2");
  EXPECT_EQ(menu_value_to_string(0.5f), "0.5");
  // The float nearest 1e20 is exactly 100000002004087734272; the expected text is a 1 with twenty
  // zeros and has no exponent.
  EXPECT_EQ(menu_value_to_string(1e20f), "100000000000000000000");
  EXPECT_EQ(menu_value_to_string(NAN), "NaN");
  EXPECT_EQ(menu_value_to_string(-INFINITY), "-inf");
  EXPECT_EQ(menu_value_to_string(-12), "-12");
  EXPECT_EQ(expr_to_int(-2.9f), -2);
  EXPECT_EQ(expr_to_int(NAN), 0);
  EXPECT_EQ(expr_to_int(-1e20f), kMin);
  // Trailing letters spoil the whole text; its leading 12 is not used.
  EXPECT_EQ(expr_to_int(std::string(" 12abc")), 0);
  EXPECT_FLOAT_EQ(expr_to_float(std::string(" +1.5e1 ")), 15.0f);
  EXPECT_TRUE(std::isinf(expr_to_float(std::string("Infinity"))));
  EXPECT_TRUE(expr_truthy(NAN));
  EXPECT_FALSE(expr_truthy(-0.0f));
  EXPECT_TRUE(expr_truthy(std::string("abc")));
  EXPECT_FALSE(expr_truthy(std::string("")));
}

TEST(MenuExpr, Functions) {
  FakeContext ctx;
  // The name "0" is there for OP_DVARSTRING called without an argument: the missing argument is
  // Int 0, its text is "0", and that name is looked up.
  ctx.dvars = {{"a", "2.9"}, {"b", "-2.9"}, {"c", "abc"}, {"d", "1e10"}, {"z", "0.0"}, {"f", "false"},
               {"w", "   "}, {"0", "zero"}, {"ui_netgametypename", "war"}};
  ctx.locals = {{"lv", "7.5"}};
  // "&&10" sits beside "&&1" to catch a replacement that reads the tenth mark as the first
  // followed by a 0.
  ctx.strings = {{"OF", "&&1 of &&2"}, {"PLAIN", "Kills:"}, {"MPUI_WAR", "Team Deathmatch"}, {"TWICE", "&&1-&&1"},
                 {"TENTH", "&&10/&&1"}};
  // Index 100 holds 0 and 101 holds 8, so over 100 to 101 the mask 8 finds a bit and the mask 4
  // finds none.
  ctx.stats = {{100, 0}, {101, 8}, {2000000000, 1}};
  ctx.open = {"main"};
  // Builds the operator, the arguments split by commas, and a closing parenthesis. No opening one
  // is emitted, as the evaluator would read it as part of the first argument. Each argument is a
  // single entry, so a call inside a larger expression is written out by hand.
  auto call = [](std::uint8_t op, std::vector<ExprEntry> args) {
    std::vector<ExprEntry> e{O(op)};
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) e.push_back(O(OP_COMMA));
      e.push_back(std::move(args[i]));
    }
    e.push_back(O(OP_RIGHTPAREN));
    return e;
  };
  // With ten arguments "&&10/&&1" becomes "j/a", and the eight unplaced ones follow, giving
  // "j/abcdefghi". In the last case the parenthesis after 101 ends the argument list of the stat
  // call, so the product applies to its result: 1 + 8 * 2 = 17. A lone -4 passed to OP_MAX is
  // compared with a missing second argument read as 0, so 0 wins.
  const std::vector<Case> cases = {
      {"dvarint truncates", call(OP_DVARINT, {S("A")}), 2},
      {"dvarint negative", call(OP_DVARINT, {S("b")}), -2},
      {"dvarint of a word", call(OP_DVARINT, {S("c")}), 0},
      {"dvarint of an absent name", call(OP_DVARINT, {S("nope")}), 0},
      {"dvarint saturates", call(OP_DVARINT, {S("d")}), kMax},
      {"dvarbool of 0.0", call(OP_DVARBOOL, {S("z")}), 0},
      {"dvarbool of empty", call(OP_DVARBOOL, {S("nope")}), 0},
      {"dvarbool of false", call(OP_DVARBOOL, {S("f")}), 1},
      {"dvarbool of blanks", call(OP_DVARBOOL, {S("w")}), 1},
      {"dvarfloat", call(OP_DVARFLOAT, {S("a")}), 2.9f},
      {"dvarstring without argument reads 0", {O(OP_DVARSTRING), O(OP_RIGHTPAREN)}, std::string("zero")},
      {"min keeps type", call(OP_MIN, {S("5"), I(3)}), 3},
      {"max of equals is first", call(OP_MAX, {I(2), F(2.0f)}), 2},
      {"max with a missing argument", call(OP_MAX, {I(-4)}), 0},
      {"sin", call(OP_SIN, {F(0)}), 0.0f},
      {"milliseconds", {O(OP_MILLISECONDS), O(OP_RIGHTPAREN)}, 1234},
      {"stat", call(OP_STAT, {I(101)}), 8},
      {"absent stat", call(OP_STAT, {I(5)}), 0},
      {"seconds as time", call(OP_SECONDSASTIME, {I(125)}), std::string("2:05")},
      {"seconds 59", call(OP_SECONDSASTIME, {I(59)}), std::string("0:59")},
      {"seconds 600", call(OP_SECONDSASTIME, {I(600)}), std::string("10:00")},
      {"negative seconds", call(OP_SECONDSASTIME, {I(-5)}), std::string("0:00")},
      {"countdown rounds up", call(OP_SECONDSASCOUNTDOWN, {F(0.2f)}), std::string("0:01")},
      {"countdown of NaN", call(OP_SECONDSASCOUNTDOWN, {F(NAN)}), std::string("0:00")},
      {"table lookup", call(OP_TABLELOOKUP, {S("t"), I(0), S("k"), I(1)}), std::string("cell")},
      {"localize with placeholders", call(OP_LOCALIZESTRING, {S("@OF"), I(3), I(10)}), std::string("3 of 10")},
      {"localize appends", call(OP_LOCALIZESTRING, {S("@PLAIN"), I(3), S("x")}), std::string("Kills:3x")},
      {"every placeholder replaced", call(OP_LOCALIZESTRING, {S("@TWICE"), S("a")}), std::string("a-a")},
      {"the tenth placeholder",
       call(OP_LOCALIZESTRING, {S("@TENTH"), S("a"), S("b"), S("c"), S("d"), S("e"), S("f"), S("g"), S("h"), S("i"), S("j")}),
       std::string("j/abcdefghi")},
      {"a placeholder past the arguments stays", call(OP_LOCALIZESTRING, {S("@TENTH"), S("a")}), std::string("&&10/a")},
      {"local var float", call(OP_LOCALVARFLOAT, {S("LV")}), 7.5f},
      {"local var int", call(OP_LOCALVARINT, {S("lv")}), 7},
      {"to string", call(OP_TOSTRING, {F(2.0f)}), std::string("2")},
      {"to int", call(OP_TOINT, {S("9.9")}), 9},
      {"to float", call(OP_TOFLOAT, {I(3)}), 3.0f},
      {"menu is open ignores case", call(OP_MENUISOPEN, {S("MAIN")}), 1},
      {"scoreboard not open", call(OP_MENUISOPEN, {S("SCOREBOARD")}), 0},
      {"game type", {O(OP_GAMETYPE), O(OP_RIGHTPAREN)}, std::string("war")},
      {"game type name", {O(OP_GAMETYPENAME), O(OP_RIGHTPAREN)}, std::string("Team Deathmatch")},
      {"team field", call(OP_TEAMFIELD, {S("name")}), std::string("TEAM_FREE")},
      {"stat range with a bit", call(OP_STATRANGEBITSSET, {I(100), I(101), I(8)}), 1},
      {"stat range without the bit", call(OP_STATRANGEBITSSET, {I(100), I(101), I(4)}), 0},
      {"stat range single", call(OP_STATRANGEBITSSET, {I(101), I(101), I(8)}), 1},
      {"stat range reversed", call(OP_STATRANGEBITSSET, {I(101), I(100), I(8)}), 0},
      {"max players", {O(OP_MAXPLAYERS), O(OP_RIGHTPAREN)}, 18},
      {"unlisted function", {O(75), O(OP_RIGHTPAREN)}, 0},
      {"missing closing parenthesis", {O(OP_DVARINT), S("a")}, 2},
      {"function inside arithmetic", {I(1), O(OP_ADD), O(OP_STAT), I(101), O(OP_RIGHTPAREN), O(OP_MULTIPLY), I(2)}, 17},
  };
  for (const auto& c : cases) expect_value(evaluate(c.entries, ctx), c.expected, c.what);
}

TEST(MenuExpr, StatRangeOverTheWholeIntegerSpanStaysBounded) {
  FakeContext ctx;
  // One stat at each end of the range. The fake lists them in ascending order, so kMin is read
  // first and 4 & 2 gives 0, then kMax gives 2 & 2 and ends the search: two reads.
  ctx.stats = {{kMax, 2}, {kMin, 4}};
  const std::vector<ExprEntry> all = {O(OP_STATRANGEBITSSET), I(kMin), O(OP_COMMA), I(kMax), O(OP_COMMA), I(2),
                                      O(OP_RIGHTPAREN)};
  expect_value(evaluate(all, ctx), 1, "bit found at the largest index");
  // Visiting each index of the range could take up to 4294967296 reads.
  EXPECT_LE(ctx.stat_reads, 2);
  ctx.stats.clear();
  // Cleared because the first evaluation has already counted, and the check below expects exactly
  // 0.
  ctx.stat_reads = 0;
  expect_value(evaluate(all, ctx), 0, "no stats");
  EXPECT_EQ(ctx.stat_reads, 0);
}

TEST(MenuExpr, ContextAnswersFirst) {
  FakeContext ctx;
  // The common definition of OP_UIACTIVE gives Int 1, so a String result shows that the context's
  // answer won.
  ctx.answer = ExprValue{std::string("mine")};
  expect_value(evaluate(std::vector<ExprEntry>{O(OP_UIACTIVE), O(OP_RIGHTPAREN)}, ctx), std::string("mine"), "answered");
}

// The list items' highlight test: exactly five entries, the local integer
// "ui_highlight" (any letter case) compared equal to an integer.
TEST(MenuExpr, HighlightNumber) {
  using E = std::vector<ExprEntry>;
  // The operators are written as raw numbers, matching OP_LOCALVARINT, OP_RIGHTPAREN, OP_EQUALS
  // and OP_NOTEQUAL, so renumbering those in the enum makes this test fail.
  const ExprOp call{58}, close{1}, equals{12}, differs{13};
  struct Case {
    const char* what;
    E window;
    std::optional<std::int32_t> n;
  };
  // The rejected windows each break one rule: the comparison, the operand's type, the name, the
  // closing parenthesis or the length. The matcher compares shapes and does not evaluate, so Float
  // 4 is refused although it equals 4.
  const Case cases[] = {
      {"the test", {call, ExprString{"ui_highlight"}, close, equals, ExprInt{4}}, 4},
      {"any letter case", {call, ExprString{"UI_Highlight"}, close, equals, ExprInt{-2}}, -2},
      {"another comparison", {call, ExprString{"ui_highlight"}, close, differs, ExprInt{4}}, std::nullopt},
      {"a float operand", {call, ExprString{"ui_highlight"}, close, equals, ExprFloat{4.0f}}, std::nullopt},
      {"another variable", {call, ExprString{"ui_highlighted"}, close, equals, ExprInt{4}}, std::nullopt},
      {"two arguments", {call, ExprString{"ui_highlight"}, ExprString{"x"}, equals, ExprInt{4}}, std::nullopt},
      {"four entries", {call, ExprString{"ui_highlight"}, close, equals}, std::nullopt},
      {"six entries", {call, ExprString{"ui_highlight"}, close, equals, ExprInt{4}, close}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_action_ui_highlight(c.window), c.n) << c.what;
}

}  // namespace
}  // namespace ui::expr
