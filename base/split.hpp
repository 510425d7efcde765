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

}  // namespace base
