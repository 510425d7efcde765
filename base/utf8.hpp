#pragma once
// UTF-8 decoding and encoding. Invalid sequences decode to U+FFFD, one per
// maximal invalid subpart (the usual "substitution of maximal subparts" rule).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

bool is_valid_utf8(std::string_view s);

// Decodes one code point at `pos`, advancing it; invalid input gives U+FFFD.
char32_t decode_utf8_at(std::string_view s, std::size_t& pos);

std::u32string decode_utf8(std::string_view s);
// Bytes as text, invalid sequences replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
inline std::string utf8_lossy(std::string_view s) {
  return utf8_lossy(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(std::u32string_view cps);

// Unicode case mapping and white space (utf8proc).
std::string utf8_lower(std::string_view s);
std::string utf8_upper(std::string_view s);
bool is_unicode_whitespace(char32_t cp);
// Letters (categories L*) and numbers (Nd, Nl, No).
bool is_unicode_alphanumeric(char32_t cp);
std::string_view trim_unicode(std::string_view s);

// `text` whole when `fits(text)`, else cut at a character and ended with
// "..." as long as `fits` the shortened text ("..." alone when nothing does).
template <class Fits>
std::string fit_with_ellipsis(std::string_view text, Fits fits) {
  if (fits(text)) return std::string(text);
  std::u32string cps = decode_utf8(text);
  while (!cps.empty()) {
    cps.pop_back();
    std::string shown = encode_utf8(cps) + "...";
    if (fits(std::string_view(shown))) return shown;
  }
  return "...";
}

}  // namespace base
