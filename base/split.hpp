#pragma once
// Splitting a text on one separator into views of it.
#include <string_view>
#include <vector>

namespace base {

// The pieces of `text` between separators, empty ones included: "a,,b" gives
// "a", "", "b" and "" gives one empty piece.
inline std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = text.find(sep);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

// The words of `text` between runs of ASCII white space (blank, tab, line
// feed, carriage return, vertical tab, form feed); none for a blank text.
inline std::vector<std::string_view> split_ascii_blanks(std::string_view text) {
  std::vector<std::string_view> out;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace base
