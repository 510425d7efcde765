/*
 * Parses map entity text in one forward pass and reads typed values out of the result. The parser
 * holds at most one open entity and one waiting key, and malformed text costs pairs or entities
 * but raises no error. Lookups scan backwards so that a repeated key yields its last value, and
 * the vector and angle readers build on them.
 */
#include "drelk/entity/entity.hpp"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace drelk {

std::vector<MapEntity> parse_entity_string(std::string_view text) {
  std::vector<MapEntity> out;
  std::optional<MapEntity> open;
  std::optional<std::string> key;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '{') {
      // A brace inside an open entity drops the pairs collected so far. A waiting key is kept, so
      // "k" { "v" } still yields a pair.
      open.emplace();
      ++i;
    } else if (c == '"') {
      std::size_t end = text.find('"', i + 1);
      // An unterminated string runs to the end of the text, so an entity open at that point never
      // closes and is not returned.
      std::string quoted(text.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
      i = end == std::string_view::npos ? text.size() : end + 1;
      if (!key) {
        key = std::move(quoted);
      } else {
        if (open) open->add(std::move(*key), std::move(quoted));
        key.reset();
      }
    } else if (c == '}') {
      if (open) {
        out.push_back(std::move(*open));
        open.reset();
      }
      // A key left without a value must not pair with the first string of the next entity.
      key.reset();
      ++i;
    } else {
      // Any other character, including the bytes of multi-byte ones, is skipped.
      ++i;
    }
  }
  return out;
}

std::vector<MapEntity::Pair>::const_iterator MapEntity::find(std::string_view key) const {
  // A reverse iterator's base() points one past its element, hence the step back.
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
    if (it->first == key) return std::prev(it.base());
  return pairs_.end();
}

const std::string& MapEntity::at(std::string_view key) const {
  if (auto it = find(key); it != end()) return it->second;
  throw std::out_of_range("map entity key");
}

std::string& MapEntity::operator[](std::string_view key) {
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
    if (it->first == key) return it->second;
  // The reference holds only until the next added pair, since growth may move the strings.
  return pairs_.emplace_back(std::string(key), std::string()).second;
}

std::optional<std::string> ent_get(const MapEntity& e, std::string_view key) {
  if (auto it = e.find(key); it != e.end()) return it->second;
  return std::nullopt;
}

std::optional<float> parse_f32_word(std::string_view w) {
  if (w.empty()) return std::nullopt;
  std::string_view body = w;
  bool neg = false;
  if (body.front() == '+' || body.front() == '-') {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  std::string lower = base::to_ascii_lower(body);
  if (lower == "inf" || lower == "infinity") return neg ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (lower == "nan") return std::numeric_limits<float>::quiet_NaN();
  // Digits, an optional fraction and an optional exponent; nothing else.
  std::size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not.
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  // strtof needs a terminated string, which a view does not promise.
  std::string s(w);
  return std::strtof(s.c_str(), nullptr);
}

std::optional<EntVec3> ent_vec3(const MapEntity& e, std::string_view key) {
  auto v = ent_get(e, key);
  if (!v) return std::nullopt;
  EntVec3 out{};
  std::string_view rest = *v;
  for (int k = 0; k < 3; ++k) {
    // Skip Unicode white space, then take one word.
    std::size_t i = 0;
    while (i < rest.size()) {
      std::size_t at = i;
      if (!base::is_unicode_whitespace(base::decode_utf8_at(rest, at))) break;
      i = at;
    }
    rest.remove_prefix(i);
    if (rest.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < rest.size()) {
      std::size_t at = end;
      if (base::is_unicode_whitespace(base::decode_utf8_at(rest, at))) break;
      end = at;
    }
    auto f = parse_f32_word(rest.substr(0, end));
    if (!f) return std::nullopt;
    out[k] = *f;
    rest.remove_prefix(end);
  }
  // Text after the third word is not looked at: "1 2 3 4" gives 1, 2, 3.
  return out;
}

std::optional<EntVec3> ent_origin(const MapEntity& e) { return ent_vec3(e, "origin"); }

EntVec3 ent_angles(const MapEntity& e) {
  if (auto v = ent_vec3(e, "angles")) return *v;
  // Also reached when "angles" is present but malformed: "1 2" with an angle of 45 gives (0, 45,
  // 0). The word parser accepts no blanks, so " 90" gives 0.
  if (auto a = ent_get(e, "angle")) return {0.0f, parse_f32_word(*a).value_or(0.0f), 0.0f};
  return {0.0f, 0.0f, 0.0f};
}

std::string ent_classname(const MapEntity& e) { return ent_get(e, "classname").value_or(std::string()); }

}  // namespace drelk
