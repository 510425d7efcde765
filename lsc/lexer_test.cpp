/*
 * Feeds short sources to tokenize and compares the outcome as text, so that one table row covers a
 * source and its whole result. Successful tokens go through token_debug, which is thereby tested
 * too, and errors come back in the same string with a prefix. Lines and the final Eof are left out
 * of that text and have a test of their own.
 */
#include "lsc/lexer.hpp"

#include <gtest/gtest.h>

namespace lsc {
namespace {

// Tokens rendered and joined by spaces, without the final Eof.
std::string lex(std::string_view src) {
  auto r = tokenize(src);
  if (!r) return "error: " + r.error().to_string();
  std::string s;
  // Stops one short of the end to drop the Eof. The bound is written as i + 1 so that it cannot
  // wrap below zero, and an empty source gives an empty string.
  for (std::size_t i = 0; i + 1 < r->size(); ++i) {
    if (i) s += ' ';
    s += token_debug((*r)[i]);
  }
  return s;
}

TEST(Lexer, TokenForms) {
  // Many rows sit where one more character decides: "1e" splits but "1.5e3" does not, "5." is a
  // float, and "0x10" is no hex number but 0 and a name.
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"Foo::Bar", "Ident(\"foo\") Punct(\"::\") Ident(\"bar\")"},
      {"Common\\Lib\\_Setup::main", "Ident(\"common\\\\lib\\\\_setup\") Punct(\"::\") Ident(\"main\")"},
      {"a\\1b", "Ident(\"a\") Punct(\"\\\\\") Int(1) Ident(\"b\")"},
      {"x<<=2", "Ident(\"x\") Punct(\"<<=\") Int(2)"},
      {"a<-b", "Ident(\"a\") Punct(\"<\") Punct(\"-\") Ident(\"b\")"},
      {"&&\"x\"", "Punct(\"&&\") Str(\"x\")"},
      {"&\"x\"", "IStr(\"x\")"},
      {"1.5e3", "Float(1500.0)"},
      {"1e", "Int(1) Ident(\"e\")"},
      {".5", "Float(0.5)"},
      {"5.", "Float(5.0)"},
      {"0x10", "Int(0) Ident(\"x10\")"},
      {"4294967297", "Int(1)"},
      {"1e20", "Float(1e20)"},
      {"a /# developer only #/ b", "Ident(\"a\") Ident(\"b\")"},
      {"a /* x */ b // c", "Ident(\"a\") Ident(\"b\")"},
      {"a /* unclosed", "Ident(\"a\")"},
      {"\"a\\qb\"", "Str(\"aqb\")"},
      {"\"tab\\there\"", "Str(\"tab\\there\")"},
      {"\"q\\\"\\\\\"", "Str(\"q\\\"\\\\\")"},
      {"#Include #using_animtree", "Directive(\"include\") Directive(\"using_animtree\")"},
      {"[[ f ]]", "Punct(\"[\") Punct(\"[\") Ident(\"f\") Punct(\"]\") Punct(\"]\")"},
      {"? ~ ^", "Punct(\"?\") Punct(\"~\") Punct(\"^\")"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.src), c.want) << c.src;
}

TEST(Lexer, Errors) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"1.2.3", "error: line 1: bad number 1.2.3"},
      {"\n1e+", "error: line 2: bad number 1e+"},
      {"99999999999999999999", "error: line 1: bad number 99999999999999999999"},
      {"# x", "error: line 1: stray #"},
      {"#", "error: line 1: stray #"},
      // The one lexer error without a line.
      {"\"abc", "error: unterminated string"},
      {"a\n\"x\ny", "error: unterminated string"},
      {"\n\n&\"x\\", "error: unterminated string"},
      {"a $", "error: line 1: unexpected character '$'"},
      {"\v", "error: line 1: unexpected character '\\u{b}'"},
      {"\xEF\xBB\xBF" "main", "error: line 1: unexpected character '\xC3\xAF'"},
  };
  // The last row starts with a byte order mark: it is not skipped, and its first byte, 0xEF, is
  // reported as the character U+00EF.
  for (const Case& c : cases) EXPECT_EQ(lex(c.src), c.want) << c.src;
}

TEST(Lexer, Lines) {
  auto r = tokenize("a\n\n\n\"x\ny\nz\" b\r\n/* \n */ c");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 5u);
  EXPECT_EQ((*r)[0].line, 1u);
  EXPECT_EQ((*r)[1].line, 4u);  // the string starts on line 4
  EXPECT_EQ((*r)[2].line, 6u);  // after its closing quote
  EXPECT_EQ((*r)[3].line, 8u);
  EXPECT_EQ((*r)[4].kind, TokenKind::Eof);
  EXPECT_EQ((*r)[4].line, 8u);

  auto empty = tokenize("");
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->size(), 1u);
  EXPECT_EQ(empty->front().line, 1u);
}

TEST(Lexer, InvalidUtf8InStringBecomesReplacement) {
  // 0xFF cannot occur in UTF-8, so this one byte becomes the three bytes of U+FFFD and the string
  // is still accepted.
  auto r = tokenize("\"a\xFF\"");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].text, "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lsc
