#include "base/text_replace.hpp"

#include <algorithm>

namespace base {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string replace_numbered_args(std::string_view text, std::span<const std::string> args,
                                  std::vector<bool>* used) {
  // One pass over the text, each mark read with all of its digits, so "&&10"
  // is the tenth argument (not the first followed by "0") and an argument's
  // own text is never searched for marks.
  if (used) used->assign(args.size(), false);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t mark; (mark = text.find("&&", at)) != std::string_view::npos;) {
    std::size_t end = mark + 2, n = 0;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end)
      n = std::min(10 * n + std::size_t(text[end] - '0'), args.size() + 1);  // past the list stays past it
    if (end > mark + 2 && text[mark + 2] == '0') n = 0;
    out.append(text, at, mark - at);
    if (end == mark + 2) {
      // No number: the first "&" is text, a mark may start at the second.
      out += '&';
      at = mark + 1;
      continue;
    }
    if (n >= 1 && n <= args.size()) {
      out += args[n - 1];
      if (used) (*used)[n - 1] = true;
    } else {
      out.append(text, mark, end - mark);
    }
    at = end;
  }
  out.append(text, at);
  return out;
}

}  // namespace base
