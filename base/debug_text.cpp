/*
 * Formats text and durations for people to read. debug_quote decodes one code point at a time and
 * escapes quotes, backslashes and control characters. The two duration functions pick the largest
 * unit that the value reaches and treat a negative duration as zero; one prints the exact
 * fraction, the other two rounded decimals.
 */
#include "base/debug_text.hpp"

#include <cstdint>
#include <cstdio>

#include "base/utf8.hpp"

namespace base {

std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Moves pos past what it decoded, which is the loop's only advance. Malformed bytes arrive as
    // U+FFFD.
    char32_t c = decode_utf8_at(s, pos);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        // Covers both control ranges and the soft hyphen, which would be invisible in the output.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xad) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string debug_duration(std::chrono::nanoseconds d) {
  const auto ns = static_cast<std::uint64_t>(d.count() < 0 ? 0 : d.count());
  // Whole units and the fraction below them in nanoseconds.
  std::uint64_t whole = ns, frac = 0, frac_digits = 0;
  const char* unit = "ns";
  if (ns >= 1'000'000'000u) {
    whole = ns / 1'000'000'000u, frac = ns % 1'000'000'000u, frac_digits = 9, unit = "s";
  } else if (ns >= 1'000'000u) {
    whole = ns / 1'000'000u, frac = ns % 1'000'000u, frac_digits = 6, unit = "ms";
  } else if (ns >= 1'000u) {
    whole = ns / 1'000u, frac = ns % 1'000u, frac_digits = 3, unit = "\u00b5s";
  }
  std::string out = std::to_string(whole);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // to_string loses leading zeros: 3'000'000'001 ns leaves 1, which must become 000000001.
    f.insert(0, frac_digits - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += '.';
    out += f;
  }
  return out + unit;
}

std::string debug_duration_2(std::chrono::nanoseconds d) {
  const auto ns = static_cast<std::uint64_t>(d.count() < 0 ? 0 : d.count());
  std::uint64_t div = 1;
  const char* unit = "ns";
  if (ns >= 1'000'000'000u) div = 1'000'000'000u, unit = "s";
  else if (ns >= 1'000'000u) div = 1'000'000u, unit = "ms";
  else if (ns >= 1'000u) div = 1'000u, unit = "\u00b5s";
  std::uint64_t whole = ns / div;
  // Thousandths of the unit, then hundredths rounded from them.
  const std::uint64_t thousandths = (ns % div) * 1000 / div;
  // 12'505 ns has 505 thousandths, which round to 51 hundredths.
  std::uint64_t hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
  // 1'999'999'999 ns rounds to 100 hundredths, which carry to give 2.00s.
  if (hundredths == 100) ++whole, hundredths = 0;
  std::string frac = std::to_string(hundredths);
  if (frac.size() < 2) frac.insert(0, 1, '0');
  return std::to_string(whole) + "." + frac + unit;
}

}  // namespace base
