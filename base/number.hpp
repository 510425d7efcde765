#pragma once
// Number parsing and printing with exact rules: parsing accepts an optional
// sign, decimal digits, an optional fraction and exponent, and (for floats)
// "inf", "infinity" and "nan" in any case; nothing else, no white space.
// Printing gives the shortest text that reads back as the same value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::optional<float> parse_f32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Shortest round-trip text; may use exponent form (as std::to_chars does).
std::string format_shortest(float v);
std::string format_shortest(double v);
// Shortest round-trip digits written out in plain positional notation, never
// in exponent form, with no fractional part when the value is whole:
// 5 -> "5", 0.1 -> "0.1", 1e-7 -> "0.0000001", 1e20 -> "100000000000000000000".
std::string format_plain(float v);
std::string format_plain(double v);

}  // namespace base
