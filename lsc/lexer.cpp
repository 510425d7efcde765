/*
 * Turns script text into a flat list of tokens in one pass, and renders single tokens for
 * messages. The loop in tokenize shares one position and one line counter with its string reader;
 * each round skips blanks or a comment, appends one token, or gives up with an error and no
 * tokens. The order of the branches matters: comments, numbers such as .5 and &"..." strings have
 * to be tried before the punctuation table, which would otherwise take their first character.
 * Names and directives are folded to lower case, strings keep theirs.
 */
#include "lsc/lexer.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "base/utf8.hpp"
#include "lsc/value.hpp"

namespace lsc {
namespace {

// The first entry that matches wins, so a longer mark has to stand before its own beginnings:
// "<<=" before "<<" before "<". The size must equal the number of entries, since a spare slot
// would be an empty view, which matches everywhere and moves the position nowhere. Tokens keep
// views of these literals, which outlive the source text.
constexpr std::array<std::string_view, 46> kPunct = {
    "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "++", "--", "+=", "-=", "*=", "/=",
    "%=",  "|=",  "&=", "^=", "::", "(",  ")",  "{",  "}",  "[",  "]",  ";",  ",",  ".",  "=",  "<",
    ">",   "+",   "-",  "*",  "/",  "%",  "!",  "~",  "&",  "|",  "^",  ":",  "?",  "\\"};

// Plain ASCII ranges, independent of the locale: a byte of a multi-byte character is no letter and
// cannot be part of a name.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A byte shown as the Latin-1 character it would be, in single quotes.
std::string char_debug(unsigned char b) {
  char buf[16];
  switch (b) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case 0: return "'\\0'";
    default: break;
  }
  if (b < 0x20 || (b >= 0x7f && b < 0xa0) || b == 0xad) {
    std::snprintf(buf, sizeof buf, "'\\u{%x}'", b);
    return buf;
  }
  std::string s = "'";
  // From 0x80 up this appends two bytes: 0xef becomes C3 AF.
  base::append_utf8(s, b);
  s += '\'';
  return s;
}

}  // namespace

std::string token_debug(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident: return "Ident(" + debug_quote(t.text) + ")";
    case TokenKind::Int: return "Int(" + std::to_string(t.int_value) + ")";
    case TokenKind::Float: return "Float(" + float_debug(t.float_value) + ")";
    case TokenKind::Str: return "Str(" + debug_quote(t.text) + ")";
    case TokenKind::IStr: return "IStr(" + debug_quote(t.text) + ")";
    case TokenKind::Directive: return "Directive(" + debug_quote(t.text) + ")";
    case TokenKind::Punct: return "Punct(" + debug_quote(t.punct) + ")";
    case TokenKind::Eof: return "Eof";
  }
  return "Eof";
}

base::Result<std::vector<Token>> tokenize(std::string_view src) {
  std::vector<Token> out;
  std::size_t pos = 0, n = src.size();
  std::uint32_t line = 1;
  auto err_at = [](std::uint32_t at, std::string msg) { return base::fail("line " + std::to_string(at) + ": " + msg); };
  auto line_err = [&](std::string msg) { return err_at(line, std::move(msg)); };

  // Reads a string literal whose opening quote is at `pos`; leaves pos after
  // the closing quote.
  auto read_string = [&](std::string& text) -> bool {
    ++pos;
    std::string bytes;
    while (true) {
      if (pos >= n) return false;
      char c = src[pos];
      if (c == '"') { ++pos; break; }
      if (c == '\\') {
        if (pos + 1 >= n) return false;
        char e = src[pos + 1];
        // The escape steps over two bytes at once, so a newline behind a backslash has to be
        // counted here or later tokens would carry too low a line.
        if (e == '\n') ++line;
        // Only t and n have a meaning of their own; another escaped byte stands for itself, so \"
        // gives a quote and \q gives q.
        bytes += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        pos += 2;
        continue;
      }
      if (c == '\n') ++line;
      bytes += c;
      ++pos;
    }
    // Converted once the whole literal is collected, so that a multi-byte character is seen
    // complete; bytes that are not UTF-8 become U+FFFD.
    text = base::utf8_lossy(bytes);
    return true;
  };

  while (pos < n) {
    char c = src[pos];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\r') { ++pos; continue; }
    if (c == '\n') { ++pos; ++line; continue; }
    if (c == '/' && pos + 1 < n && src[pos + 1] == '/') {
      while (pos < n && src[pos] != '\n') ++pos;
      // The newline is left in place for the branch above, which counts it.
      continue;
    }
    if (c == '/' && pos + 1 < n && (src[pos + 1] == '*' || src[pos + 1] == '#')) {
      char closer = src[pos + 1];
      pos += 2;
      while (pos < n) {
        if (src[pos] == closer && pos + 1 < n && src[pos + 1] == '/') { pos += 2; break; }
        if (src[pos] == '\n') ++line;
        ++pos;
      }
      continue;
    }
    Token t;
    // Taken before the token is read, so a string over several lines carries the line of its
    // opening quote.
    t.line = line;
    if (is_alpha(c) || c == '_') {
      std::string name;
      while (true) {
        while (pos < n && is_name_char(src[pos])) name += lower(src[pos++]);
        // A backslash joins two parts of a path into one name only when a letter or underscore
        // follows: common\lib is one token, but a\1b gives a, the backslash, 1 and b.
        if (pos + 1 < n && src[pos] == '\\' && (is_alpha(src[pos + 1]) || src[pos + 1] == '_')) {
          name += '\\';
          ++pos;
          continue;
        }
        break;
      }
      t.kind = TokenKind::Ident;
      t.text = std::move(name);
      out.push_back(std::move(t));
      continue;
    }
    if (c == '#') {
      std::size_t start = ++pos;
      while (pos < n && is_name_char(src[pos])) ++pos;
      // The word has to follow the # directly, so "# x" fails as well.
      if (pos == start) return line_err("stray #");
      t.kind = TokenKind::Directive;
      for (std::size_t i = start; i < pos; ++i) t.text += lower(src[i]);
      out.push_back(std::move(t));
      continue;
    }
    if (is_digit(c) || (c == '.' && pos + 1 < n && is_digit(src[pos + 1]))) {
      std::size_t start = pos;
      bool is_float = false;
      // Takes every dot, so 1.2.3 is read as one piece and turned down below instead of splitting
      // into two numbers. A minus sign is never part of a number.
      while (pos < n && (is_digit(src[pos]) || src[pos] == '.')) {
        if (src[pos] == '.') is_float = true;
        ++pos;
      }
      // An e belongs to the number only if a sign or digit follows: 1e is 1 and the name e, while
      // 1e+ is taken whole and then fails.
      if (pos + 1 < n && (src[pos] == 'e' || src[pos] == 'E') &&
          (src[pos + 1] == '+' || src[pos + 1] == '-' || is_digit(src[pos + 1]))) {
        is_float = true;
        pos += 2;
        while (pos < n && is_digit(src[pos])) ++pos;
      }
      std::string_view text = src.substr(start, pos - start);
      if (is_float) {
        // strtof gives infinity on overflow and zero on underflow, as decimal
        // reading should; the text holds only digits, dots and an exponent.
        std::string copy(text);
        char* end_ptr = nullptr;
        float f = std::strtof(copy.c_str(), &end_ptr);
        // strtof stops at the first character it cannot use; anything left over makes the number
        // bad.
        bool ok = end_ptr == copy.c_str() + copy.size();
        if (!ok) return line_err("bad number " + std::string(text));
        t.kind = TokenKind::Float;
        t.float_value = f;
      } else {
        std::int64_t v = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
          return line_err("bad number " + std::string(text));
        t.kind = TokenKind::Int;
        // Keeps the low 32 bits, so 4294967297 (2^32 + 1) becomes 1 and 2147483648 becomes
        // -2147483648. Only a value beyond 64 bits is an error.
        t.int_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
      }
      out.push_back(std::move(t));
      continue;
    }
    if (c == '"') {
      if (!read_string(t.text)) return base::fail("unterminated string");
      t.kind = TokenKind::Str;
      out.push_back(std::move(t));
      continue;
    }
    // The quote has to follow the & directly. In &&"x" the first & is followed by another, so the
    // table takes && and a plain string comes next.
    if (c == '&' && pos + 1 < n && src[pos + 1] == '"') {
      ++pos;
      if (!read_string(t.text)) return base::fail("unterminated string");
      t.kind = TokenKind::IStr;
      out.push_back(std::move(t));
      continue;
    }
    bool matched = false;
    for (std::string_view p : kPunct) {
      // substr shortens itself at the end of the text, so a long mark simply fails to match there.
      if (src.substr(pos, p.size()) == p) {
        t.kind = TokenKind::Punct;
        t.punct = p;
        pos += p.size();
        matched = true;
        break;
      }
    }
    if (!matched) return line_err("unexpected character " + char_debug(static_cast<unsigned char>(c)));
    out.push_back(std::move(t));
  }
  // A new token is already of kind Eof, so only its line is set. Even an empty source yields this
  // one token.
  Token eof;
  eof.line = line;
  out.push_back(std::move(eof));
  return out;
}

}  // namespace lsc
