#pragma once
// Replacing pieces of a text: every occurrence of a piece, and the numbered
// argument marks ("&&1", "&&2", ...) of the localised texts.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Every `from` in `text` replaced by `to`, left to right; the search goes on
// after each replacement, so `to` is never searched. An empty `from` leaves
// the text as it is.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// Every "&&" followed by a number i (all its digits, no leading zero) in
// `text` becomes the i-th argument; a mark without its argument, or without
// a number, stays as it is. With `used`, it is given one flag an argument,
// set for those the text marks.
std::string replace_numbered_args(std::string_view text, std::span<const std::string> args,
                                  std::vector<bool>* used = nullptr);

}  // namespace base
