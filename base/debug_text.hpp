#pragma once
// Texts in the debug form the program's messages show: a quoted string with
// quotes, backslashes and control characters escaped ("a\"b\n").
#include <chrono>
#include <string>
#include <string_view>

namespace base {

// `s` (UTF-8, invalid sequences as U+FFFD) in double quotes; \" \\ \n \r \t
// \0 by name, other control characters, DEL, C1 controls and the soft
// hyphen as \u{hex}, everything else as it is.
std::string debug_quote(std::string_view s);

// A duration in the largest unit that fits (s, ms, µs, ns) with every
// significant digit and no trailing zeros: "2.41s", "640.5ms", "12µs", "0ns".
std::string debug_duration(std::chrono::nanoseconds d);
// The same unit with exactly two decimals, the third rounding half up:
// "1.25s", "830.40ms", "12.00µs", "0.00ns".
std::string debug_duration_2(std::chrono::nanoseconds d);

}  // namespace base
