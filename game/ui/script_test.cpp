/*
 * Two table-driven tests run menu scripts through the flat tokenizer and through the command
 * splitter. The tokenizer must give parentheses, commas and semicolons as tokens of their own. The
 * splitter ends a command at a semicolon and leaves the other signs inside words.
 */
#include "game/ui/script.hpp"

#include <gtest/gtest.h>

namespace ui {
namespace {

ScriptToken T(std::string s) { return ScriptText{std::move(s)}; }
ScriptToken P(char c) { return ScriptPunct{c}; }

TEST(MenuScript, Tokenize) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<ScriptToken> tokens;
  };
  // A backslash joins with a quote directly after it and is plain text elsewhere. In the double
  // backslash row the first backslash stays, the second turns the quote into text, and the token
  // runs on to the last quote.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"blanks only", " \t\u3000 ", {}},
      {"quoted name with a blank", "open \"two words\"; close self",
       {T("open"), T("two words"), P(';'), T("close"), T("self")}},
      {"signs split words", "statsetusingtable(201, tablelookup(\"mp/x.csv\",0,1,2))",
       {T("statsetusingtable"), P('('), T("201"), P(','), T("tablelookup"), P('('), T("mp/x.csv"), P(','), T("0"),
        P(','), T("1"), P(','), T("2"), P(')'), P(')')}},
      {"empty quotes", "\"\"", {T("")}},
      {"separators twice", ";;", {P(';'), P(';')}},
      {"escaped quotes", R"("say \"hi\" now")", {T("say \"hi\" now")}},
      {"path keeps backslashes", R"("C:\games\x")", {T(R"(C:\games\x)")}},
      {"double backslash then quote", "\"\\\\\"x\"", {T("\\\"x")}},
      {"trailing backslash", "\"a\\", {T("a\\")}},
      {"unterminated quote", "a \"b ; c", {T("a"), T("b ; c")}},
      {"quote after word", "ab\"cd\"ef", {T("ab"), T("cd"), T("ef")}},
      {"backslash and letters in words", "a\\b caf\u00e9", {T("a\\b"), T("caf\u00e9")}},
      {"ideographic and no-break spaces", "a\u3000b\u00a0c", {T("a"), T("b"), T("c")}},
      {"case kept", "OPEN Main", {T("OPEN"), T("Main")}},
  };
  // A mismatch doesn't stop the loop, so one run names each failing row.
  for (const auto& c : cases) EXPECT_EQ(menu_script_tokenize(c.text), c.tokens) << c.what;
}

TEST(MenuScript, SplitCommands) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<ScriptCommand> commands;
  };
  // The signs row holds the same script as above: fifteen tokens there, one command of four words
  // here. The quoted path still ends the word before it and starts a new one after it.
  const std::vector<Case> cases = {
      {"two commands", "open \"two words\"; close self", {{"open", "two words"}, {"close", "self"}}},
      {"signs are word characters", "statsetusingtable(201, tablelookup(\"mp/x.csv\",0,1,2))",
       {{"statsetusingtable(201,", "tablelookup(", "mp/x.csv", ",0,1,2))"}}},
      {"empty commands dropped", ";; a ;; b;", {{"a"}, {"b"}}},
      {"no words", " ; ", {}},
      {"empty quoted word", "set x \"\"", {{"set", "x", ""}}},
      {"unterminated quote takes the rest", "exec \"a; b", {{"exec", "a; b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_script_split_commands(c.text), c.commands) << c.what;
}

}  // namespace
}  // namespace ui
