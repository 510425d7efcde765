/*
 * Builds case-insensitive comparison and search on a per-byte fold, so bytes that are not ASCII
 * letters must match exactly. The prefix, suffix and substring tests cut a view of the right
 * length and hand it to iequals.
 */
#include "base/ascii.hpp"

namespace base {

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  make_ascii_lower(out);
  return out;
}

std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

void make_ascii_lower(std::string& s) {
  for (char& c : s) c = ascii_lower(c);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iends_with(std::string_view s, std::string_view suffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap round and
  // substr would throw.
  return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

// An empty needle is found at 0, even in an empty hay.
std::size_t ifind(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (iequals(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string_view trim_ascii(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  // The result points into the caller's text.
  return s;
}

}  // namespace base
