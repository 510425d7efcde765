/*
 * Turns UTF-8 bytes into code points and back, and builds validation, case mapping and trimming on
 * that pair. The loops share one pattern: a byte position that decode_utf8_at moves forward by at
 * least one on each call, which is what makes them end. Malformed input raises no error but comes
 * out as U+FFFD; is_valid_utf8 is the one that reports it. No state is kept between calls.
 */
#include "base/utf8.hpp"

#include <cstring>

#include <utf8proc.h>

namespace base {

// `pos` must be below s.size(), as the first byte is read without a check. For E2 82 AC the lead
// gives 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = U+20AC.
char32_t decode_utf8_at(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  unsigned char b0 = p[pos];
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  // Bounds of the second byte alone. The leads below narrow them: E0 and F0 to refuse overlong
  // forms, ED to refuse the surrogates D800-DFFF, F4 to refuse values above 10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or F5-FF cannot start a sequence, so it is consumed alone.
    ++pos;
    return kReplacementChar;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < len; ++k, ++i) {
    // The text ends inside the sequence: the bytes that were there give one replacement together.
    if (i >= n) {
      pos = i;
      return kReplacementChar;
    }
    unsigned char b = p[i];
    unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
    if (b < l || b > h) {
      pos = i;  // the offending byte starts the next sequence
      return kReplacementChar;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t pos = 0;
  while (pos < n) {
    // ASCII runs, 8 bytes at a time.
    while (n - pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + pos, 8);
      // A set top bit in any of the eight bytes means non-ASCII. The steps below then take one
      // character before the word test is tried again.
      if (word & 0x8080808080808080ull) break;
      pos += 8;
    }
    if (pos == n) break;
    if (p[pos] < 0x80) {
      ++pos;
      continue;
    }
    std::size_t start = pos;
    char32_t cp = decode_utf8_at(s, pos);
    // The decoder returns U+FFFD both for an error and for that character itself. The length and
    // lead tell them apart, since a failed sequence led by EF consumes at most two bytes.
    if (cp == kReplacementChar) {
      // A literal U+FFFD is three bytes EF BF BD.
      if (!(pos - start == 3 && static_cast<unsigned char>(s[start]) == 0xEF)) return false;
    }
  }
  return true;
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough room for the result.
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(decode_utf8_at(s, pos));
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no UTF-8 form; replacing them keeps the
  // appended bytes valid.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A single bad byte grows to the three bytes of U+FFFD, so the result can be longer than the
  // input.
  out.reserve(s.size() + 8);
  std::size_t pos = 0;
  while (pos < s.size()) append_utf8(out, decode_utf8_at(s, pos));
  return out;
}

// Maps one code point to one, without regard to its neighbours; the byte length may still change.
std::string utf8_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(decode_utf8_at(s, pos)))));
  return out;
}

std::string utf8_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(decode_utf8_at(s, pos)))));
  return out;
}

bool is_unicode_whitespace(char32_t cp) {
  // The White_Space property: category Zs/Zl/Zp plus the control characters 9-13 and 0x85.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool is_unicode_alphanumeric(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

// Returns a view into `s`, so it lives no longer than those bytes. For " a b " begin is 1 and end
// moves to 2, then 4, giving "a b"; blank text gives an empty view.
std::string_view trim_unicode(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t p = begin;
    if (!is_unicode_whitespace(decode_utf8_at(s, p))) break;
    begin = p;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    char32_t cp = decode_utf8_at(s, pos);
    // White space moves `pos` but not `end`, so inner gaps are kept and a trailing run is dropped.
    if (!is_unicode_whitespace(cp)) end = pos;
  }
  return s.substr(begin, end - begin);
}

}  // namespace base
