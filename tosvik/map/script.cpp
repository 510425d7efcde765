/*
 * Finds the first quoted occurrence of a setting name in a script and parses what follows it, up
 * to the closing parenthesis, as one float.
 */
#include "tosvik/map/script.hpp"

#include <charconv>
#include <string>

namespace tosvik {

namespace {
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
}  // namespace

std::optional<float> sorrel_script_call_arg(std::optional<std::string_view> script, std::string_view setting) {
  if (!script) return std::nullopt;
  std::string quoted = "\"" + std::string(setting) + "\"";
  // Only the first occurrence counts: if its argument is not a number, a later valid call is not
  // tried.
  std::size_t at = script->find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = script->substr(at + quoted.size());
  // Without a closing parenthesis the rest of the text is the argument.
  if (std::size_t close = rest.find(')'); close != std::string_view::npos) rest = rest.substr(0, close);
  rest = trim_blanks(rest);
  while (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
  rest = trim_blanks(rest);
  while (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  float f = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), f);
  // The number must fill the whole remainder, so "0.2, 1" is refused because parsing stops at the
  // comma.
  if (ec != std::errc() || p != rest.data() + rest.size()) return std::nullopt;
  return f;
}

}  // namespace tosvik
