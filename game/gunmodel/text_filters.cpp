/*
 * Keeps only the allowed ASCII characters of UTF-8 text, decoding whole characters so that a
 * multi-byte one is dropped as a unit.
 */
#include "game/gunmodel/text_filters.hpp"

#include "base/utf8.hpp"

namespace gunmodel {

namespace {
bool alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
}  // namespace

std::string camo_name_filter(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0, pos = 0;
  while (pos < text.size() && kept < limit) {
    const char32_t c = base::decode_utf8_at(text, pos);
    if (alnum(c) || c == ' ' || c == '-' || c == '.' || c == '_') {
      // The narrowing loses nothing, since only ASCII passes the test.
      out.push_back(static_cast<char>(c));
      ++kept;
    }
  }
  return out;
}

std::string weapon_spec_filter(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t seen = 0, pos = 0;
  while (pos < text.size() && seen < limit) {
    const char32_t c = base::decode_utf8_at(text, pos);
    // Dropped characters count too: "a#b+" with a limit of 3 gives "ab".
    ++seen;
    if (alnum(c) || c == '+' || c == ':' || c == '_') out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace gunmodel
