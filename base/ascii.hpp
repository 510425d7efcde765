#pragma once
// ASCII-only case rules: bytes outside A-Z / a-z are left as they are.
#include <string>
#include <string_view>

namespace base {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string to_ascii_lower(std::string_view s);
std::string to_ascii_upper(std::string_view s);
void make_ascii_lower(std::string& s);
bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view s, std::string_view prefix);
bool iends_with(std::string_view s, std::string_view suffix);
// Position of `needle` in `hay` ignoring ASCII case, or npos.
std::size_t ifind(std::string_view hay, std::string_view needle);
// ASCII white space (space, \t, \n, \v, \f, \r) trimmed from both ends.
std::string_view trim_ascii(std::string_view s);

}  // namespace base
