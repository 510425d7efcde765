/*
 * Cuts menu script text into pieces in two ways: a flat token list that keeps punctuation, or
 * commands split at semicolons, each a list of words. Both scan left to right and share the
 * helpers for whitespace and quoted strings. Neither reports errors; malformed text still yields
 * pieces.
 */
#include "game/ui/script.hpp"

#include "base/utf8.hpp"

namespace ui {
namespace {

// The code point at `pos` without moving it; `next` gets the position after.
char32_t peek(std::string_view s, std::size_t pos, std::size_t& next) {
  next = pos;
  return base::decode_utf8_at(s, next);
}

// Sets `next` even when the answer is no; the word loops below rely on that to step over a whole
// code point.
bool is_space_at(std::string_view s, std::size_t pos, std::size_t& next) {
  return base::is_unicode_whitespace(peek(s, pos, next));
}

// Reads a quoted string starting at the quote at `pos`; returns the position after it.
std::size_t read_quoted(std::string_view s, std::size_t pos, std::string& out) {
  ++pos;  // the opening quote
  while (pos < s.size()) {
    char c = s[pos];
    // A backslash escapes only a quote: \" gives ", while \n stays as two characters.
    if (c == '\\') {
      if (pos + 1 < s.size() && s[pos + 1] == '"') {
        out.push_back('"');
        pos += 2;
      } else {
        out.push_back('\\');
        ++pos;
      }
      continue;
    }
    if (c == '"') return pos + 1;
    out.push_back(c);
    ++pos;
  }
  // With no closing quote, the rest of the text becomes the string.
  return pos;
}

bool is_sign(char c) { return c == '(' || c == ')' || c == ',' || c == ';'; }

}  // namespace

std::vector<ScriptToken> menu_script_tokenize(std::string_view s) {
  std::vector<ScriptToken> tokens;
  std::size_t pos = 0, next = 0;
  while (pos < s.size()) {
    if (is_space_at(s, pos, next)) {
      pos = next;
    } else if (is_sign(s[pos])) {
      tokens.push_back(ScriptPunct{s[pos]});
      ++pos;
    } else if (s[pos] == '"') {
      ScriptText t;
      pos = read_quoted(s, pos, t.text);
      tokens.push_back(std::move(t));
    } else {
      std::size_t start = pos;
      while (pos < s.size() && s[pos] != '"' && !is_sign(s[pos]) && !is_space_at(s, pos, next)) pos = next;
      tokens.push_back(ScriptText{std::string(s.substr(start, pos - start))});
    }
  }
  return tokens;
}

std::vector<ScriptCommand> menu_script_split_commands(std::string_view s) {
  std::vector<ScriptCommand> commands;
  ScriptCommand current;
  std::size_t pos = 0, next = 0;
  while (pos < s.size()) {
    if (is_space_at(s, pos, next)) {
      pos = next;
    } else if (s[pos] == ';') {
      if (!current.empty()) commands.push_back(std::move(current));
      // A moved-from vector has unspecified contents, so it is cleared before reuse.
      current.clear();
      ++pos;
    } else if (s[pos] == '"') {
      std::string word;
      pos = read_quoted(s, pos, word);
      current.push_back(std::move(word));
    } else {
      // Parentheses and commas stay inside words here: f(1,2) is one word, but six tokens in
      // menu_script_tokenize.
      std::size_t start = pos;
      while (pos < s.size() && s[pos] != '"' && s[pos] != ';' && !is_space_at(s, pos, next)) pos = next;
      current.emplace_back(s.substr(start, pos - start));
    }
  }
  // The last command needs no semicolon.
  if (!current.empty()) commands.push_back(std::move(current));
  return commands;
}

}  // namespace ui
