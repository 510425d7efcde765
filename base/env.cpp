/*
 * Copies environment variables out of the C library's storage into strings the caller owns, and
 * separately turns decimal text into a range-checked number.
 */
#include "base/env.hpp"

#include <cstdlib>

#include "base/utf8.hpp"

extern char** environ;

namespace base {

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

std::vector<std::pair<std::string, std::string>> env_all() {
  std::vector<std::pair<std::string, std::string>> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) {
      out.emplace_back(std::string(entry), std::string());
    } else {
      // Splits at the first '=' only, so "A=b=c" gives "A" and "b=c".
      out.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
  }
  return out;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit sum from wrapping, however long the input:
    // "4294967296" is refused at its last digit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace base
