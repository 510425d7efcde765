/*
 * Converts between text and numbers; the templates do the work and the public functions at the end
 * pick the type. Parsing strips the sign and checks the characters itself before std::from_chars
 * runs, because from_chars takes no leading plus and may stop before the end of the text. Printing
 * takes the shortest digits from std::to_chars, which plain then lays out again without an
 * exponent.
 */
#include "base/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"

namespace base {
namespace {

// Accepts the decimal grammar: [+-] (digits [. digits?] | . digits) ([eE] [+-] digits)?
bool is_decimal_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

template <class T>
std::optional<T> parse_float(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (iequals(body, "inf") || iequals(body, "infinity"))
    return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  if (iequals(body, "nan")) return negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
  // Checks text with its sign, not body: for "+-5" body is "-5", which from_chars would accept,
  // while the grammar allows one sign only.
  if (!is_decimal_float(text)) return std::nullopt;
  T value{};
  auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as zero: decided by the exponent's sign.
    auto epos = body.find_first_of("eE");
    bool huge = epos == std::string_view::npos || (epos + 1 < body.size() && body[epos + 1] != '-');
    value = huge ? std::numeric_limits<T>::infinity() : T(0);
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // The sign was removed before from_chars, so it is put back here; "-0" gives negative zero.
  return negative ? -value : value;
}

template <class T>
std::optional<T> parse_int(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign is not a number.
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  using U = std::make_unsigned_t<T>;
  U mag = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), mag);
  // A magnitude too large even for U ends here; the limits of a signed T are checked next.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    // The negative side reaches one further. For 32 bits "-2147483648" has mag 2147483648, equal
    // to its limit, and U(0) - mag converts to the lowest value without a signed overflow;
    // "2147483648" is over its limit of 2147483647 and is refused.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    if (mag > limit) return std::nullopt;
    return negative ? static_cast<T>(U(0) - mag) : static_cast<T>(mag);
  } else {
    // An unsigned type still accepts "-0" as 0, but "-1" is refused.
    if (negative && mag != 0) return std::nullopt;
    return mag;
  }
}

template <class T>
std::string shortest(T v) {
  char buf[64];
  // With no precision given, to_chars writes the fewest digits that read back as v; for float and
  // double these fit in buf, so r.ec is not looked at.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
std::string plain(T v) {
  // NaN and infinity must leave before the split below: their text has no exponent, and std::stoi
  // would throw on it.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);  // d.ddddde[+-]xx
  std::string sign;
  std::size_t i = 0;
  if (sci[0] == '-') {
    sign = "-";
    i = 1;
  }
  auto epos = sci.find('e');
  std::string mant = sci.substr(i, epos - i);
  int exp = std::stoi(sci.substr(epos + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  // value = 0.digits * 10^(exp+1)
  int point = exp + 1;
  // point counts the digits before the decimal point. 1234.5 comes as "1.2345e+03", so digits is
  // "12345" and point is 4, giving "1234.5"; 1e-7 has point -6, giving "0.", six zeros and "1";
  // 1e20 has point 21 and one digit, so twenty zeros follow it.
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  // Strip trailing zeros of a fraction.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // Zero comes as "0e+00", so digits is "0" and point is 1; negative zero keeps its sign.
  if (out == "0") return v == 0 && std::signbit(v) ? "-0" : "0";
  return sign + out;
}

}  // namespace

std::optional<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse_float<double>(text); }
std::optional<std::int32_t> parse_i32(std::string_view text) { return parse_int<std::int32_t>(text); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_int<std::int64_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_int<std::uint64_t>(text); }
std::string format_shortest(float v) { return shortest(v); }
std::string format_shortest(double v) { return shortest(v); }
std::string format_plain(float v) { return plain(v); }
std::string format_plain(double v) { return plain(v); }

}  // namespace base
